// The module client's pace against the simulator on a pseudo-terminal: ROUNDS exchanges of each
// kind in a row (the identification and the system query as the read job asks them, HART command
// 3 through the module, a Modbus read), each timed from handing the request to the client to its
// result, next to the floor the module and the line set for it. Then the trend's round (HART
// command 3 and a read of a slot's ten registers) with the client at 9600 and at 115200 baud, next
// to its floor on the simulator and on a real line. Then the configuration jobs on it: a whole
// read, a whole write (every setting differs) and a write of one changed setting, each next to the
// sum of its exchanges' floors.
//   client_bench [ROUNDS]     (default 50)
//
// The floor of one exchange: the simulator answers once the request has been quiet for its gap
// (20 ms); a frame ends at its last byte, and so does a text reply whose reader can tell that it
// holds everything it reads; a text whose end cannot be known (the identification, a set
// command's answer) ends after the module's 100 ms of quiet, and a set command goes out only on a
// line that has been quiet that long. A pseudo-terminal carries bytes with no baud-rate time, so
// the bytes' time on a real line at 9600 baud is shown beside it and is not part of this floor.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "config/config_read_job.h"
#include "config/config_write_job.h"
#include "link/hex_text.h"
#include "link/modbus_crc.h"
#include "link/module_client.h"
#include "link/qt_clock.h"
#include "link/qt_serial_port.h"
#include "link/reply_shape.h"
#include "support/hart_frames.h"
#include "support/sim_process.h"

namespace {

using kt730::ExchangeResult;
using kt730::ModuleClient;
using kt730::ModuleRequest;
using kt730::RequestKind;
using kt730::testing::hartFrame;

constexpr double kSimulatorGapMs = 20;
constexpr std::int32_t kBaud = 9600;

// Runs one exchange to its end and gives its result and the time it took, in milliseconds.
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

struct Kind {
    const char* name;
    ModuleRequest request;
    double floorMs;
};

// A Modbus request with its CRC, low byte first.
std::vector<std::uint8_t> withCrc(std::vector<std::uint8_t> request) {
    const kt730::ModbusCrc crc = kt730::modbusCrc16(request);
    request.push_back(crc.first);
    request.push_back(crc.second);
    return request;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[at];
}

// Runs `job` to its end and gives the milliseconds it took.
double runJob(ModuleClient& client, kt730::Job& job, kt730::JobEnd& end) {
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    qint64 ns = 0;
    job.start(client, nullptr, [&](kt730::JobEnd e, const std::string& message) {
        ns = timer.nsecsElapsed();
        end = e;
        if (e != kt730::JobEnd::Done) std::fprintf(stderr, "client_bench: %s\n", message.c_str());
        loop.quit();
    });
    loop.exec();
    return static_cast<double>(ns) / 1e6;
}

// The configuration jobs against two simulators: one preset, one with its factory settings.
int configurationJobs(double quietMs) {
    kt730::testing::SimProcess preset({"--preset", "7"});
    kt730::testing::SimProcess fresh;
    kt730::QtClock clock;
    auto open = [](const QString& device, kt730::QtSerialPort& port) {
        kt730::PortSettings settings;
        settings.name = device.toStdString();
        settings.baudRate = kBaud;
        return !port.open(settings).has_value();
    };
    kt730::QtSerialPort portA;
    kt730::QtSerialPort portB;
    if (!open(preset.device(), portA) || !open(fresh.device(), portB)) return 1;
    kt730::JobEnd end{};
    // A simulator just started may take its first request late while it finishes starting: one
    // exchange with each before the timing, so that the figures are the jobs' own.
    for (kt730::QtSerialPort* port : {&portA, &portB}) {
        ModuleClient warm(clock, *port, nullptr, kBaud);
        exchange(warm, kt730::config::findConfigurationQuery("QQQ#QX2#")->request());
    }

    // On a machine shared with other work one run can be held up by the scheduler: the read and
    // the one-setting write run kRuns times, and their median and worst are shown.
    constexpr int kRuns = 7;
    kt730::config::ReadConfigurationJob read("bench", nullptr);
    std::vector<double> readMs;
    {
        ModuleClient client(clock, portA, nullptr, kBaud);
        for (int i = 0; i < kRuns; ++i) {
            readMs.push_back(runJob(client, read, end));
            if (end != kt730::JobEnd::Done) return 1;
        }
    }
    const int reads = kt730::config::ReadConfigurationJob::requestCount();
    // Every reply's end is known by its reader but the identification's.
    const double readFloor = reads * kSimulatorGapMs + quietMs;
    // Each set command's answer ends in quiet, and the first waits for a quiet line after the
    // read before it.
    const double setFloor = kSimulatorGapMs + quietMs;

    kt730::config::WriteConfigurationJob::Options options;
    options.write.includeCalibration = true;
    options.line.baudRate = kBaud;
    ModuleClient client(clock, portB, nullptr, kBaud);
    kt730::config::WriteConfigurationJob whole(read.configuration(), options, "bench");
    const double wholeMs = runJob(client, whole, end);
    if (end != kt730::JobEnd::Done) return 1;
    const double wholeFloor =
        2 * readFloor + quietMs + static_cast<double>(whole.plan().size()) * setFloor;

    kt730::config::Configuration one = read.configuration();
    std::vector<double> singleMs;
    for (int i = 0; i < kRuns; ++i) {
        one.system.pollingInterval = (one.system.pollingInterval + 1) % 1000;
        kt730::config::WriteConfigurationJob single(one, options, "bench");
        singleMs.push_back(runJob(client, single, end));
        if (end != kt730::JobEnd::Done || single.plan().size() != 1) return 1;
    }
    const double singleFloor = 2 * readFloor + quietMs + setFloor;

    std::printf("\n%-58s %9s %9s %6s %9s %6s\n", "configuration job", "floor", "median", "ratio",
                "worst", "ratio");
    const auto row = [](const std::string& name, double floor, const std::vector<double>& took) {
        const double median = percentile(took, 0.5);
        const double worst = *std::max_element(took.begin(), took.end());
        std::printf("%-58s %6.2f s %6.2f s %6.3f %6.2f s %6.3f\n", name.c_str(), floor / 1000,
                    median / 1000, median / floor, worst / 1000, worst / floor);
    };
    row("read, " + std::to_string(reads) + " requests (" + std::to_string(kRuns) + " runs)",
        readFloor, readMs);
    row("write, " + std::to_string(whole.plan().size()) +
            " settings, read before and after (1 run)",
        wholeFloor, {wholeMs});
    row("write, 1 setting, read before and after (" + std::to_string(kRuns) + " runs)", singleFloor,
        singleMs);
    return 0;
}

// One round of the trend, as its job polls: HART command 3 with the window's seven preamble bytes
// and a Modbus read of the slot's ten registers, back to back, ROUNDS times, with the client at
// each baud rate. On the simulator each exchange's floor is its 20 ms gap; on a real line the
// round's bytes take their time at the baud rate and, for the HART request, on the module's HART
// loop at 1200 baud (the trend's least interval is that time rounded up to 0.1 s).
int trendRounds(const QString& device, const std::vector<std::uint8_t>& longAddress, int rounds) {
    kt730::QtClock clock;
    kt730::QtSerialPort port;
    kt730::PortSettings settings;
    settings.name = device.toStdString();
    settings.baudRate = kBaud;
    if (port.open(settings)) return 1;
    std::vector<std::uint8_t> body = longAddress;
    body.push_back(0x03);
    body.push_back(0x00);
    const std::vector<std::uint8_t> variables = hartFrame(body, 7);
    const std::vector<std::uint8_t> modbus = withCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x0A});
    constexpr std::size_t kHartReply = 5 + 1 + 5 + 1 + 1 + 26 + 1;  // command 3's whole reply
    constexpr std::size_t kModbusReply = 3 + 20 + 2;

    std::printf("\n%-24s %9s %9s %9s %9s %11s %11s\n", "trend round", "sim floor", "median", "p90",
                "worst", "line floor", "least int.");
    for (const std::int32_t baud : {9600, 115200}) {
        ModuleClient client(clock, port, nullptr, baud);
        auto hart = ModuleRequest::frame(variables, RequestKind::HartPassThrough);
        hart.retries = 0;
        auto read = ModuleRequest::frame(modbus, RequestKind::ModbusRead);
        read.retries = 0;
        std::vector<double> times;
        for (int i = 0; i < rounds; ++i) {
            const auto [h, hartMs] = exchange(client, hart);
            const auto [r, readMs] = exchange(client, read);
            if (h.ok() && r.ok()) times.push_back(hartMs + readMs);
        }
        if (times.empty()) {
            std::printf("at %d baud no round succeeded\n", baud);
            return 1;
        }
        const std::size_t hartBytes = variables.size() + kHartReply;
        const auto line = kt730::charactersTime(hartBytes, baud) +
                          kt730::charactersTime(modbus.size() + kModbusReply, baud) +
                          kt730::charactersTime(hartBytes, 1200);
        const auto least = (line.count() + 99) / 100 * 100;
        std::printf("%-24s %6.1f ms %6.1f ms %6.1f ms %6.1f ms %8lld ms %8lld ms\n",
                    (std::to_string(baud) + " baud").c_str(), 2 * kSimulatorGapMs,
                    percentile(times, 0.5), percentile(times, 0.9),
                    *std::max_element(times.begin(), times.end()),
                    static_cast<long long>(line.count()), static_cast<long long>(least));
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;

    kt730::testing::SimProcess sim({"--frozen"});
    if (sim.device().isEmpty()) {
        std::fprintf(stderr, "client_bench: the simulator did not start\n");
        return 1;
    }
    kt730::QtClock clock;
    kt730::QtSerialPort port;
    kt730::PortSettings settings;
    settings.name = sim.device().toStdString();
    settings.baudRate = kBaud;
    if (const auto error = port.open(settings)) {
        std::fprintf(stderr, "client_bench: %s\n", error->c_str());
        return 1;
    }
    ModuleClient client(clock, port, nullptr, kBaud);

    // The instrument's unique address from command 0 (polling address 0), for command 3's long
    // frame: delimiter 82, master bit with the manufacturer ID, device type, device ID.
    const std::vector<std::uint8_t> identify = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                0x02, 0x80, 0x00, 0x00, 0x82};
    const auto [id, idMs] =
        exchange(client, ModuleRequest::frame(identify, RequestKind::HartPassThrough));
    const auto at = std::search_n(id.reply.begin(), id.reply.end(), 1, 0xFF);
    const auto delimiter = std::find_if(at, id.reply.end(), [](auto b) { return b != 0xFF; });
    const auto m = static_cast<std::size_t>(delimiter - id.reply.begin()) - 1;
    if (!id.ok() || id.reply.size() < m + 19) {
        std::fprintf(stderr, "client_bench: no identification from the instrument (%s)\n",
                     std::string(kt730::outcomeName(id.outcome)).c_str());
        return 1;
    }
    const std::vector<std::uint8_t> variables =
        hartFrame({0x82, static_cast<std::uint8_t>(0x80 | id.reply[m + 8]), id.reply[m + 9],
                   id.reply[m + 16], id.reply[m + 17], id.reply[m + 18], 0x03, 0x00});
    const std::vector<std::uint8_t> modbus = withCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x02});

    const double quietMs = static_cast<double>(client.quietTime().count());
    const Kind kinds[] = {
        {"identification (text, quiet)",
         kt730::config::findConfigurationQuery("QQQ#QV#")->request(), kSimulatorGapMs + quietMs},
        {"system query (text, reader)", kt730::config::findConfigurationQuery("QQQ#QX#")->request(),
         kSimulatorGapMs},
        {"HART command 3", ModuleRequest::frame(variables, RequestKind::HartPassThrough),
         kSimulatorGapMs},
        {"Modbus read (2 registers)", ModuleRequest::frame(modbus, RequestKind::ModbusRead),
         kSimulatorGapMs},
    };

    std::printf("%-28s %8s %8s %8s %8s %10s %8s\n", "exchange", "floor", "median", "p90", "worst",
                "over floor", "bytes@9600");
    for (const Kind& kind : kinds) {
        std::vector<double> times;
        std::size_t replyBytes = 0;
        int failed = 0;
        for (int i = 0; i < rounds; ++i) {
            const auto [result, ms] = exchange(client, kind.request);
            if (!result.ok()) {
                ++failed;
                continue;
            }
            replyBytes = result.reply.size();
            times.push_back(ms);
        }
        if (times.empty()) {
            std::printf("%-28s no exchange succeeded\n", kind.name);
            return 1;
        }
        const double median = percentile(times, 0.5);
        const auto lineMs = kt730::charactersTime(kind.request.bytes.size() + replyBytes, kBaud);
        std::printf("%-28s %6.1f ms %5.1f ms %5.1f ms %5.1f ms %7.1f ms %5lld ms%s\n", kind.name,
                    kind.floorMs, median, percentile(times, 0.9),
                    *std::max_element(times.begin(), times.end()), median - kind.floorMs,
                    static_cast<long long>(lineMs.count()),
                    failed > 0 ? (" (" + std::to_string(failed) + " failed)").c_str() : "");
    }
    port.close();
    const std::vector<std::uint8_t> longAddress(variables.begin() + 5, variables.begin() + 11);
    if (trendRounds(sim.device(), longAddress, rounds) != 0) return 1;
    return configurationJobs(quietMs);
}
