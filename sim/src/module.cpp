/*
 * Turns one block read from the line into at most one reply. classify picks the protocol, and
 * handle then sends it on. Command texts go to the command language using the values at the
 * request time. HART frames are answered by the instruments, and only in transparent mode. Modbus
 * frames are answered from a register map built from the values at publishedAt. Every call shares
 * state_, motion_ and the instrument list, so a command that changes a setting affects the
 * requests that follow it.
 */
#include "module.hpp"

#include <cmath>

#include "crc16.hpp"
#include "modbus_slave.hpp"
#include "register_map.hpp"

namespace kt730sim {

namespace {

constexpr int kTransparentMode = 0;
constexpr std::uint8_t kHartPreamble = 0xFF;
constexpr std::uint8_t kHartShortRequest = 0x02;
constexpr std::uint8_t kHartLongRequest = 0x82;
constexpr double kPollingStepSeconds = 0.02;  // the unit of the polling interval (JTM)

}  // namespace

// Unknown falls out of the switch, and so does any value outside the enumerators, so both give
// "unknown".
const char* requestKindName(RequestKind kind) {
    switch (kind) {
        case RequestKind::Command:
            return "command";
        case RequestKind::Hart:
            return "HART";
        case RequestKind::Modbus:
            return "Modbus";
        case RequestKind::Unknown:
            break;
    }
    return "unknown";
}

// The order of the tests decides overlaps. A valid Modbus frame whose first byte is 0xFF is taken
// as HART. A block with a valid CRC is taken as Modbus before its first byte is checked against
// the HART delimiters.
RequestKind Module::classify(ByteView request) const {
    if (request.empty()) return RequestKind::Unknown;
    if (isCommandText(request)) return RequestKind::Command;
    if (request[0] == kHartPreamble) return RequestKind::Hart;
    if (hasValidModbusCrc(request) && request.size() >= 4) return RequestKind::Modbus;
    if (request[0] == kHartShortRequest || request[0] == kHartLongRequest) return RequestKind::Hart;
    return RequestKind::Unknown;
}

// The first instrument that replies, in list order, supplies the bytes. Any later reply only marks
// a collision, and an empty result means no instrument answered.
std::optional<Bytes> Module::hartReply(ByteView frame, double seconds) {
    std::optional<Bytes> first;
    bool collided = false;
    for (HartInstrument& instrument : instruments_) {
        auto reply = instrument.handleFrame(frame, seconds, motion_);
        if (!reply) continue;
        if (first) {
            collided = true;
        } else {
            first = std::move(reply);
        }
    }
    if (collided) {
        // Wrong whatever the first instrument sent: the right check byte inverted.
        std::uint8_t check = 0;
        // The XOR runs from the first byte after the reply's kReplyPreambles preamble bytes up to
        // the byte before the last. If it comes to 0x3C, the last byte becomes 0xC3.
        for (std::size_t i = kReplyPreambles; i + 1 < first->size(); ++i) check ^= (*first)[i];
        first->back() = static_cast<std::uint8_t>(~check);
    }
    return first;
}

double Module::publishedAt(double seconds) const {
    const double interval = state_.pollingInterval * kPollingStepSeconds;
    if (!republishing_ || interval <= 0) return seconds;
    // The time is floored to the start of its polling interval. With a pollingInterval of 50 the
    // interval is 1.0 s, so a request at 2.7 s publishes the values of 2.0 s.
    return std::floor(seconds / interval) * interval;
}

// When nothing answers, reply stays empty: in every other mode for HART, and always for Unknown.
Exchange Module::handle(ByteView request, double seconds) {
    Exchange ex;
    ex.kind = classify(request);
    const ProcessValues live = processValuesAt(seconds, motion_);
    switch (ex.kind) {
        case RequestKind::Command: {
            const std::string reply = runCommand(request, state_, live, refused_);
            ex.reply = toBytes(reply);
            break;
        }
        case RequestKind::Hart:
            // Only the transparent mode passes frames through to the HART loop.
            if (state_.operationMode == kTransparentMode) ex.reply = hartReply(request, seconds);
            break;
        case RequestKind::Modbus: {
            PollingAddresses present;
            // Bit n is set when an instrument sits at polling address n. buildRegisterMap
            // publishes slot n only when that bit is set.
            for (const HartInstrument& instrument : instruments_)
                present.set(instrument.pollingAddress());
            const RegisterMap map = buildRegisterMap(
                state_, processValuesAt(publishedAt(seconds), motion_), present, skew_);
            ex.reply =
                handleModbusFrame(request, static_cast<std::uint8_t>(state_.slaveAddress), map);
            break;
        }
        case RequestKind::Unknown:
            break;
    }
    return ex;
}

}  // namespace kt730sim
