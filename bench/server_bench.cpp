// The module client through a serial device server against the same client on the simulator's
// pseudo-terminal directly: ser2net on loopback with the pseudo-terminal behind it, over raw TCP
// and over RFC 2217. ROUNDS exchanges of each kind on each path (a system query, HART command 0
// with its 0xFF preambles), their medians and the server's overhead; then a whole configuration
// read through the server next to its floor (each request's floor: the simulator's 20 ms gap; the
// identification's, whose end only quiet tells, the client's quiet time besides) and next to the
// same read on the pseudo-terminal.
//   server_bench [ROUNDS]     (default 50)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "config/config_read_job.h"
#include "link/line_port.h"
#include "link/module_client.h"
#include "link/qt_clock.h"
#include "support/ser2net_process.h"
#include "support/sim_process.h"

namespace {

using kt730::ExchangeResult;
using kt730::ModuleClient;
using kt730::ModuleRequest;
using kt730::RequestKind;

constexpr double kSimulatorGapMs = 20;
constexpr std::int32_t kBaud = 9600;
// ser2net lets go of the device a moment after a connection ends; the next one may find it
// still held.
constexpr int kOpenTries = 30;
constexpr unsigned long kOpenRetryMs = 100;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::pair<ExchangeResult, double> exchange(ModuleClient& client, const ModuleRequest& request) {
    QEventLoop loop;
    ExchangeResult result;
    QElapsedTimer timer;
    timer.start();
    qint64 ns = 0;
    client.submit(request, [&](const ExchangeResult& r) {
        ns = timer.nsecsElapsed();
        result = r;
        loop.quit();
    });
    loop.exec();
    return {result, static_cast<double>(ns) / 1e6};
}

bool openPort(kt730::LinePort& port, const QString& name) {
    kt730::PortSettings settings;
    settings.name = name.toStdString();
    settings.baudRate = kBaud;
    for (int i = 0; i < kOpenTries; ++i) {
        const auto error = port.open(settings);
        if (!error) {
            // A server that found its device held says so and closes: wait a moment and see.
            QElapsedTimer settle;
            settle.start();
            while (settle.elapsed() < 50)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (port.isOpen()) return true;
        } else if (i + 1 == kOpenTries) {
            std::fprintf(stderr, "server_bench: %s\n", error->c_str());
        }
        QThread::msleep(kOpenRetryMs);
    }
    return false;
}

struct Path {
    const char* name;
    QString port;
};

struct Kind {
    const char* name;
    ModuleRequest request;
};

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    kt730::testing::SimProcess sim({"--frozen"});
    if (sim.device().isEmpty()) {
        std::fprintf(stderr, "server_bench: the simulator did not start\n");
        return 1;
    }
    kt730::testing::Ser2netProcess server(sim.device());
    if (!server.installed()) {
        std::fprintf(stderr, "server_bench: ser2net is not installed (scripts/setup.sh)\n");
        return 1;
    }
    if (!server.ready()) {
        std::fprintf(stderr, "server_bench: ser2net did not start: %s\n",
                     qPrintable(server.output()));
        return 1;
    }
    const Path paths[] = {{"pseudo-terminal", sim.device()},
                          {"ser2net, raw TCP", server.raw()},
                          {"ser2net, RFC 2217", server.rfc2217()}};
    const std::vector<std::uint8_t> identify = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                0x02, 0x80, 0x00, 0x00, 0x82};
    const Kind kinds[] = {
        {"system query (text)", ModuleRequest::text("QQQ#QX#")},
        {"HART command 0", ModuleRequest::frame(identify, RequestKind::HartPassThrough)},
    };
    kt730::QtClock clock;
    std::printf("%-22s %-20s %9s %9s %9s\n", "exchange", "path", "median", "worst", "overhead");
    for (const Kind& kind : kinds) {
        double direct = 0;
        for (const Path& path : paths) {
            kt730::LinePort port;
            if (!openPort(port, path.port)) return 1;
            ModuleClient client(clock, port, nullptr, kBaud);
            std::vector<double> times;
            for (int i = 0; i < rounds; ++i) {
                const auto [result, ms] = exchange(client, kind.request);
                if (result.ok()) times.push_back(ms);
            }
            port.close();
            if (times.empty()) {
                std::printf("%-22s %-20s no exchange succeeded\n", kind.name, path.name);
                return 1;
            }
            const double m = median(times);
            if (&path == &paths[0]) direct = m;
            std::printf("%-22s %-20s %6.1f ms %6.1f ms %6.1f ms\n", kind.name, path.name, m,
                        *std::max_element(times.begin(), times.end()), m - direct);
        }
    }

    std::printf("\n%-36s %9s %9s %6s\n", "configuration read", "floor", "took", "ratio");
    for (const Path& path : {paths[0], paths[2]}) {
        kt730::LinePort port;
        if (!openPort(port, path.port)) return 1;
        ModuleClient client(clock, port, nullptr, kBaud);
        kt730::config::ReadConfigurationJob read("bench", nullptr);
        QEventLoop loop;
        QElapsedTimer timer;
        timer.start();
        qint64 ns = 0;
        kt730::JobEnd end{};
        read.start(client, nullptr, [&](kt730::JobEnd e, const std::string& message) {
            ns = timer.nsecsElapsed();
            end = e;
            if (e != kt730::JobEnd::Done)
                std::fprintf(stderr, "server_bench: %s\n", message.c_str());
            loop.quit();
        });
        loop.exec();
        if (end != kt730::JobEnd::Done) return 1;
        const int requests = kt730::config::ReadConfigurationJob::requestCount();
        // Every reply but the identification ends at its last byte, as its reader knows; the
        // identification's end is only known by the quiet time (through a server: and its
        // packet gathering). What the server itself takes to hand a reply on is not in it.
        const double floorMs =
            requests * kSimulatorGapMs + static_cast<double>(client.quietTime().count());
        const double tookMs = static_cast<double>(ns) / 1e6;
        std::printf(
            "%-36s %6.2f s %6.2f s %6.3f\n",
            (std::string(path.name) + ", " + std::to_string(requests) + " requests").c_str(),
            floorMs / 1000, tookMs / 1000, tookMs / floorMs);
    }
    return 0;
}
