#include "diag/modbus_reply.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "diag/modbus_request.h"
#include "link/hex_text.h"
#include "link/modbus_crc.h"

namespace kt730 {

namespace {

// Positions in a Modbus RTU reply: slave, function, then either the byte count and the register
// bytes, or the exception code; the CRC (low-order byte first) ends the frame.
constexpr std::size_t kSlaveAt = 0;
constexpr std::size_t kFunctionAt = 1;
constexpr std::size_t kByteCountAt = 2;
constexpr std::size_t kExceptionCodeAt = 2;
constexpr std::size_t kRegistersAt = 3;
constexpr std::size_t kCrcLength = 2;
// Slave, function, exception code and CRC: no reply is shorter.
constexpr std::size_t kExceptionReplyLength = 5;
// Slave, function, byte count and CRC around the register bytes.
constexpr std::size_t kReadReplyOverhead = 5;
constexpr std::size_t kRegisterBytes = 2;
// An exception reply carries the request's function code with this bit set.
constexpr std::uint8_t kExceptionFlag = 0x80;

struct ExceptionMeaning {
    std::uint8_t code;
    std::string_view meaning;
};

// The exception codes of the Modbus application protocol.
constexpr std::array kExceptionMeanings{
    ExceptionMeaning{0x01, "illegal function"},
    ExceptionMeaning{0x02, "illegal data address"},
    ExceptionMeaning{0x03, "illegal data value"},
    ExceptionMeaning{0x04, "slave device failure"},
    ExceptionMeaning{0x05, "acknowledge"},
    ExceptionMeaning{0x06, "slave device busy"},
    ExceptionMeaning{0x08, "memory parity error"},
    ExceptionMeaning{0x0A, "gateway path unavailable"},
    ExceptionMeaning{0x0B, "gateway target device failed to respond"},
};

std::string_view exceptionMeaning(std::uint8_t code) {
    for (const ExceptionMeaning& e : kExceptionMeanings) {
        if (e.code == code) return e.meaning;
    }
    return "unknown exception";
}

std::string pairs(std::span<const std::uint8_t> bytes) {
    std::string text = hexPairs(bytes);
    if (!text.empty()) text.pop_back();  // no trailing blank inside a sentence
    return text;
}

std::string head(std::span<const std::uint8_t> reply) {
    return "Slave " + std::to_string(reply[kSlaveAt]) + ", function " +
           byteToHex(reply[kFunctionAt]);
}

// The length a frame with this function code and these first bytes must have, or 0 when the
// function is not one whose reply the test can read.
std::size_t expectedLength(std::span<const std::uint8_t> reply) {
    const std::uint8_t function = reply[kFunctionAt];
    if ((function & kExceptionFlag) != 0) return kExceptionReplyLength;
    if (function == kReadHoldingRegisters) return kReadReplyOverhead + reply[kByteCountAt];
    return 0;
}

// "" when the CRC matches, else the line that says it does not.
std::string crcProblem(std::span<const std::uint8_t> reply) {
    const std::span<const std::uint8_t> covered = reply.first(reply.size() - kCrcLength);
    const std::span<const std::uint8_t> carried = reply.last(kCrcLength);
    const ModbusCrc crc = modbusCrc16(covered);
    if (crc.first == carried[0] && crc.second == carried[1]) return {};
    const std::array<std::uint8_t, kCrcLength> computed{crc.first, crc.second};
    return "CRC error: the reply ends in " + pairs(carried) + ", its bytes give " +
           pairs(computed) + "\n";
}

}  // namespace

std::string describeModbusReply(std::span<const std::uint8_t> reply) {
    if (reply.size() < kExceptionReplyLength) {
        return "Too short for a Modbus reply: " + std::to_string(reply.size()) + " byte" +
               (reply.size() == 1 ? "" : "s");
    }
    const std::size_t expected = expectedLength(reply);
    if (expected == 0) {
        return crcProblem(reply) + head(reply) + ": not a reply to a read of holding registers";
    }
    if (reply.size() != expected) {
        std::string why = (reply[kFunctionAt] & kExceptionFlag) != 0
                              ? "an exception reply has " + std::to_string(expected)
                              : "byte count " + std::to_string(reply[kByteCountAt]) + " makes " +
                                    std::to_string(expected);
        return "Wrong length: " + std::to_string(reply.size()) + " bytes, " + why;
    }
    std::string text = crcProblem(reply) + head(reply);
    if ((reply[kFunctionAt] & kExceptionFlag) != 0) {
        const std::uint8_t code = reply[kExceptionCodeAt];
        return text + ", exception " + byteToHex(code) + " " + std::string(exceptionMeaning(code));
    }
    const std::size_t byteCount = reply[kByteCountAt];
    if (byteCount % kRegisterBytes != 0) {
        return text + ", byte count " + std::to_string(byteCount) +
               " is not a whole number of registers";
    }
    const std::size_t count = byteCount / kRegisterBytes;
    text += " (read holding registers), " + std::to_string(count) + " register" +
            (count == 1 ? "" : "s");
    for (std::size_t i = 0; i < count; ++i) {
        const std::span<const std::uint8_t> word =
            reply.subspan(kRegistersAt + i * kRegisterBytes, kRegisterBytes);
        const unsigned value = (unsigned{word[0]} << 8U) | word[1];
        text += "\n  " + std::to_string(i + 1) + ": " + byteToHex(word[0]) + byteToHex(word[1]) +
                " = " + std::to_string(value);
    }
    return text;
}

}  // namespace kt730
