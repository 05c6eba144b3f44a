// The module client's pace against the simulator on a pseudo-terminal: ROUNDS exchanges of each
// kind in a row (a system query, HART command 3 through the module, a Modbus read), each timed
// from handing the request to the client to its result, next to the floor the module and the
// line set for it.
//   client_bench [ROUNDS]     (default 50)
//
// The floor of one exchange: the simulator answers once the request has been quiet for its gap
// (20 ms); a text reply then ends after the client's quiet time (20 ms at 9600 baud); a frame
// ends at its last byte. A pseudo-terminal carries bytes with no baud-rate time, so the bytes'
// time on a real line at 9600 baud is shown beside it and is not part of this floor.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "link/hex_text.h"
#include "link/module_client.h"
#include "link/modbus_crc.h"
#include "link/qt_clock.h"
#include "link/qt_serial_port.h"
#include "link/reply_shape.h"
#include "support/sim_process.h"

namespace {

using kt730::ExchangeResult;
using kt730::ModuleClient;
using kt730::ModuleRequest;
using kt730::RequestKind;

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

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[at];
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
    std::vector<std::uint8_t> variables = {0xFF,
                                           0xFF,
                                           0xFF,
                                           0xFF,
                                           0xFF,
                                           0x82,
                                           static_cast<std::uint8_t>(0x80 | id.reply[m + 8]),
                                           id.reply[m + 9],
                                           id.reply[m + 16],
                                           id.reply[m + 17],
                                           id.reply[m + 18],
                                           0x03,
                                           0x00};
    std::uint8_t check = 0;
    for (std::size_t i = 5; i < variables.size(); ++i) check ^= variables[i];
    variables.push_back(check);

    std::vector<std::uint8_t> modbus = {0x01, 0x03, 0x00, 0x00, 0x00, 0x02};
    const kt730::ModbusCrc crc = kt730::modbusCrc16(modbus);
    modbus.push_back(crc.first);
    modbus.push_back(crc.second);

    const double quietMs = static_cast<double>(client.quietTime().count());
    const Kind kinds[] = {
        {"system query (text)", ModuleRequest::text("QQQ#QX#"), kSimulatorGapMs + quietMs},
        {"HART command 3", ModuleRequest::frame(variables, RequestKind::HartPassThrough),
         kSimulatorGapMs},
        {"Modbus read (2 registers)", ModuleRequest::frame(modbus, RequestKind::ModbusRead),
         kSimulatorGapMs},
    };

    std::printf("%-28s %8s %8s %8s %8s %10s %8s\n", "exchange", "floor", "median", "p90",
                "worst", "over floor", "bytes@9600");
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
    return 0;
}
