// The module client on any bytes from the line: the input's first byte chooses the request's
// shape, the rest arrives in pieces whose sizes and spacing the input also gives. Every result
// must lie within what arrived, and every request must end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/manual_clock.h"
#include "link/module_client.h"
#include "link/reply_shape.h"
#include "support/fake_port.h"

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

void checkScan(const kt730::ReplyScan& scan, std::size_t size) {
    check(scan.start <= size);
    if (scan.state != kt730::ReplyScan::State::Incomplete) {
        check(scan.start < scan.end && scan.end <= size);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);

    // The scanners alone, on the whole input.
    checkScan(kt730::scanHartReply(bytes), bytes.size());
    checkScan(kt730::scanModbusReply(bytes, data[0], 0x03), bytes.size());

    // The client, with the input cut into pieces: each piece's length and the time before it
    // come from its own first byte.
    kt730::ManualClock clock;
    kt730::testing::FakePort port;
    port.opened = true;
    kt730::ModuleClient client(clock, port, nullptr, 9600);
    static const std::vector<std::uint8_t> kHart = {0xFF, 0xFF, 0x02, 0x80, 0x00, 0x00, 0x82};
    static const std::vector<std::uint8_t> kModbus = {0x01, 0x03, 0x00, 0x00,
                                                      0x00, 0x01, 0x84, 0x0A};
    kt730::ModuleRequest request;
    switch (data[0] % 5) {
        case 0:
            request = kt730::ModuleRequest::frame(kHart, kt730::RequestKind::HartPassThrough);
            break;
        case 1:
            request = kt730::ModuleRequest::frame(kModbus, kt730::RequestKind::ModbusRead);
            break;
        case 2:
            request = kt730::ModuleRequest::text("QQQ#QX#", kt730::RequestKind::TextQuery, "QX");
            break;
        case 3:
            // A reader that holds all at a line end and cannot take a reply shorter than eight.
            request = kt730::ModuleRequest::text("QQQ#QQ0#", kt730::RequestKind::TextQuery, "QQ");
            request.reader = [](std::string_view text) {
                kt730::TextReading reading;
                reading.whole = !text.empty() && text.back() == '\n';
                if (text.size() < 8) reading.problem = "cut short";
                return reading;
            };
            break;
        default:
            request = kt730::ModuleRequest::text("QQS#ADR:001#", kt730::RequestKind::SetCommand);
            break;
    }
    std::vector<kt730::ExchangeResult> results;
    for (int i = 0; i < 3; ++i) {
        client.submit(request, [&](const kt730::ExchangeResult& r) { results.push_back(r); });
    }
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::uint8_t head = bytes[at++];
        const std::size_t length = std::min<std::size_t>(head % 32 + 1, bytes.size() - at);
        clock.advance(kt730::Millis{head / 32 * 7});
        port.deliver(bytes.subspan(at, length));
        at += length;
    }
    clock.advance(kt730::Millis{20000});
    check(results.size() == 3);
    check(!client.busy());
    std::size_t total = 0;
    for (const auto& r : results) total += r.reply.size();
    check(total <= bytes.size());
    return 0;
}
