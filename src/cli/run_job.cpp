#include "cli/run_job.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <csignal>
#include <cstdio>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace kt730::cli {

namespace {

constexpr int kBarWidth = 24;

volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int) { interrupted = 1; }

bool stderrIsTerminal() {
#ifdef _WIN32
    return false;
#else
    return ::isatty(STDERR_FILENO) == 1;
#endif
}

}  // namespace

JobOutcome runJob(const QString& command, Job& job, ModuleClient& client) {
    const bool terminal = stderrIsTerminal();
    JobOutcome outcome;
    QEventLoop loop;
    bool ended = false;
    bool barShown = false;
    interrupted = 0;
    const auto previous = std::signal(SIGINT, onInterrupt);
    // A signal handler may only set a flag; the loop looks at it a few times a second.
    QTimer watch;
    watch.setInterval(100);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (interrupted == 1 && !ended) {
            interrupted = 2;
            std::fprintf(stderr, "%skt730-config %s: cancelling after the exchange in flight\n",
                         barShown ? "\n" : "", qPrintable(command));
            barShown = false;
            client.cancel();
            job.cancel();
        }
    });
    watch.start();
    job.start(
        client,
        [&](const JobProgress& p) {
            if (terminal) {
                const int filled = p.total > 0 ? kBarWidth * p.done / p.total : 0;
                std::fprintf(stderr, "\r[%-*s] %d/%d %-50.50s", kBarWidth,
                             std::string(static_cast<std::size_t>(filled), '#').c_str(), p.done,
                             p.total, p.step.c_str());
                barShown = true;
            } else {
                std::fprintf(stderr, "%s\n", p.step.c_str());
            }
            std::fflush(stderr);
        },
        [&](JobEnd end, const std::string& message) {
            outcome = {end, message};
            ended = true;
            loop.quit();
        });
    if (!ended) loop.exec();
    if (barShown) std::fputc('\n', stderr);
    std::signal(SIGINT, previous);
    return outcome;
}

}  // namespace kt730::cli
