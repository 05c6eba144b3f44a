#include "link/reply_shape.h"

#include <algorithm>
#include <optional>

#include "link/modbus_crc.h"

namespace kt730 {

namespace {

using State = ReplyScan::State;

constexpr std::uint8_t kPreamble = 0xFF;
constexpr std::uint8_t kLongAddressBit = 0x80;
constexpr std::uint8_t kFrameTypeMask = 0x07;
constexpr std::uint8_t kAcknowledgeType = 0x06;    // slave to master
constexpr std::uint8_t kBurstType = 0x01;          // a burst-mode frame
constexpr std::uint8_t kPhysicalLayerBits = 0x18;  // 0 on the asynchronous (FSK) layer
constexpr int kExpansionShift = 5;
constexpr std::uint8_t kExpansionMask = 0x03;
constexpr std::size_t kShortAddressLength = 1;
constexpr std::size_t kLongAddressLength = 5;

constexpr std::uint8_t kModbusExceptionBit = 0x80;
constexpr std::size_t kModbusExceptionLength = 5;  // slave, function, code, CRC
constexpr std::size_t kModbusWriteEchoLength = 8;  // slave, function, address, value/count, CRC
constexpr std::size_t kModbusReadHeadLength = 3;   // slave, function, byte count
constexpr std::size_t kModbusCrcLength = 2;

constexpr int kBitsPerCharacter = 11;  // start, eight data, parity, stop
constexpr std::size_t kQuietCharacters = 4;
// The module hands a block over once the line has been quiet for 100 ms, and replies in its own
// blocks: a pause shorter than that can stand inside one reply.
constexpr std::chrono::milliseconds kModuleQuietTime{100};

bool isReplyDelimiter(std::uint8_t d) {
    const std::uint8_t type = d & kFrameTypeMask;
    return (type == kAcknowledgeType || type == kBurstType) && (d & kPhysicalLayerBits) == 0;
}

// A candidate scanned at one start position: the state with its extent.
ReplyScan candidateAt(std::size_t start, std::size_t end, bool intact) {
    return {intact ? State::Complete : State::Garbled, start, end};
}

// Takes the first candidate that completes intact. Others are kept in reserve: noise can look
// like a reply's head (and then claim a length that never arrives, or fail its check) while the
// real reply starts after it.
template <typename TryAt>
ReplyScan firstIntact(std::span<const std::uint8_t> bytes, TryAt tryAt) {
    std::optional<ReplyScan> garbled;
    std::optional<std::size_t> waiting;  // the earliest start that may still complete
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::optional<ReplyScan> scan = tryAt(i);
        if (!scan) continue;
        if (scan->state == State::Complete) return *scan;
        if (scan->state == State::Incomplete) {
            if (!waiting) waiting = i;
        } else if (!garbled) {
            garbled = *scan;
        }
    }
    if (waiting) {
        // Bytes before the earliest open start, or before a garbled frame seen first, are
        // skipped only once the reply is known; until then they stay.
        const std::size_t start = garbled ? std::min(garbled->start, *waiting) : *waiting;
        return {State::Incomplete, start, 0};
    }
    if (garbled) return *garbled;
    return {State::Incomplete, bytes.size(), 0};
}

}  // namespace

ReplyScan scanHartReply(std::span<const std::uint8_t> bytes) {
    // A trailing run of preamble bytes may still be followed by a delimiter.
    auto tryAt = [&](std::size_t i) -> std::optional<ReplyScan> {
        if (bytes[i] != kPreamble || (i > 0 && bytes[i - 1] == kPreamble)) return std::nullopt;
        std::size_t d = i;
        while (d < bytes.size() && bytes[d] == kPreamble) ++d;
        if (d == bytes.size()) return ReplyScan{State::Incomplete, i, 0};
        const std::uint8_t delimiter = bytes[d];
        if (!isReplyDelimiter(delimiter)) return std::nullopt;
        const std::size_t address =
            (delimiter & kLongAddressBit) != 0 ? kLongAddressLength : kShortAddressLength;
        const std::size_t expansion = (delimiter >> kExpansionShift) & kExpansionMask;
        const std::size_t countAt = d + 1 + address + expansion + 1;  // after the command byte
        if (countAt >= bytes.size()) return ReplyScan{State::Incomplete, i, 0};
        const std::size_t checkAt = countAt + 1 + bytes[countAt];
        if (checkAt >= bytes.size()) return ReplyScan{State::Incomplete, i, 0};
        std::uint8_t parity = 0;
        for (std::size_t k = d; k < checkAt; ++k) parity ^= bytes[k];
        return candidateAt(i, checkAt + 1, parity == bytes[checkAt]);
    };
    return firstIntact(bytes, tryAt);
}

ReplyScan scanModbusReply(std::span<const std::uint8_t> bytes, std::uint8_t slave,
                          std::uint8_t function) {
    auto tryAt = [&](std::size_t i) -> std::optional<ReplyScan> {
        if (bytes[i] != slave) return std::nullopt;
        if (i + 1 >= bytes.size()) return ReplyScan{State::Incomplete, i, 0};
        const std::uint8_t f = bytes[i + 1];
        std::size_t length = 0;
        if (f == static_cast<std::uint8_t>(function | kModbusExceptionBit)) {
            length = kModbusExceptionLength;
        } else if (f != function) {
            return std::nullopt;
        } else if (function >= 1 && function <= 4) {
            if (i + 2 >= bytes.size()) return ReplyScan{State::Incomplete, i, 0};
            length = kModbusReadHeadLength + bytes[i + 2] + kModbusCrcLength;
        } else {
            length = kModbusWriteEchoLength;
        }
        if (bytes.size() - i < length) return ReplyScan{State::Incomplete, i, 0};
        const auto frame = bytes.subspan(i, length);
        const ModbusCrc crc = modbusCrc16(frame.first(length - kModbusCrcLength));
        const bool intact = crc.first == frame[length - 2] && crc.second == frame[length - 1];
        return candidateAt(i, i + length, intact);
    };
    return firstIntact(bytes, tryAt);
}

std::chrono::milliseconds charactersTime(std::size_t count, std::int32_t baudRate) {
    if (baudRate <= 0) return std::chrono::milliseconds{0};
    const auto bits = static_cast<std::int64_t>(count) * kBitsPerCharacter * 1000;
    return std::chrono::milliseconds{(bits + baudRate - 1) / baudRate};
}

std::chrono::milliseconds textQuietTime(std::int32_t baudRate) {
    return std::max(kModuleQuietTime, charactersTime(kQuietCharacters, baudRate));
}

}  // namespace kt730
