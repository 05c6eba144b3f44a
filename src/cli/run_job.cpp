#include "cli/run_job.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdio>

#include "cli/standard_output.h"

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

InterruptCatcher::InterruptCatcher() {
    interrupted = 0;
    previousInterrupt_ = std::signal(SIGINT, onInterrupt);
    previousTerminate_ = std::signal(SIGTERM, onInterrupt);
#ifdef SIGHUP
    previousHangUp_ = std::signal(SIGHUP, onInterrupt);
#else
    previousHangUp_ = nullptr;
#endif
}

InterruptCatcher::~InterruptCatcher() {
    std::signal(SIGINT, previousInterrupt_);
    std::signal(SIGTERM, previousTerminate_);
#ifdef SIGHUP
    std::signal(SIGHUP, previousHangUp_);
#endif
}

bool InterruptCatcher::caught() const { return interrupted != 0; }

JobOutcome runJob(const QString& command, Job& job, ModuleClient& client) {
    const bool terminal = stderrIsTerminal();
    JobOutcome outcome;
    QEventLoop loop;
    bool ended = false;
    bool barShown = false;
    const InterruptCatcher interrupt;
    // A signal handler may only set a flag; the loop looks at it a few times a second.
    QTimer watch;
    watch.setInterval(100);
    bool cancelling = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (ended || cancelling) return;
        if (interrupt.caught()) {
            std::fprintf(stderr, "%skt730-config %s: cancelling after the exchange in flight\n",
                         barShown ? "\n" : "", qPrintable(command));
            barShown = false;
        } else if (!standardOutputBroken()) {
            return;
        }
        // Ctrl+C, or standard output can take no more of what the job prints.
        cancelling = true;
        client.cancel();
        job.cancel();
    });
    watch.start();
    JobProgress last;
    const auto drawBar = [&](const JobProgress& p) {
        const int filled = p.total > 0 ? kBarWidth * std::clamp(p.done, 0, p.total) / p.total : 0;
        std::fprintf(stderr, "\r[%-*s] %d/%d %-50.50s", kBarWidth,
                     std::string(static_cast<std::size_t>(filled), '#').c_str(), p.done, p.total,
                     p.step.c_str());
        barShown = true;
    };
    job.start(
        client,
        [&](const JobProgress& p) {
            last = p;
            if (terminal) {
                drawBar(p);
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
    // A job's progress tells the step it starts, so its last is short of the total: a job that
    // ended done shows the bar full.
    if (barShown && outcome.end == JobEnd::Done && last.total > 0) {
        drawBar({last.total, last.total, "done"});
    }
    if (barShown) std::fputc('\n', stderr);
    return outcome;
}

}  // namespace kt730::cli
