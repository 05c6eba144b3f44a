/*
 * Turns the communication test's fields into single bytes and builds the eight-byte Modbus request
 * "read holding registers" with its CRC.
 */
#include "diag/modbus_request.h"

#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include "link/int_text.h"
#include "link/modbus_crc.h"
#include "link/user_error.h"

namespace kt730 {

namespace {

// Positions in the request frame.
constexpr std::size_t kSlaveAt = 0;
constexpr std::size_t kFunctionAt = 1;
constexpr std::size_t kStartHighAt = 2;
constexpr std::size_t kStartLowAt = 3;
constexpr std::size_t kQuantityHighAt = 4;
constexpr std::size_t kQuantityLowAt = 5;
constexpr std::size_t kCrcAt = 6;  // two bytes, low-order first

constexpr std::int32_t kByteMax = std::numeric_limits<std::uint8_t>::max();

}  // namespace

std::uint8_t requestByte(std::string_view text, std::string_view field) {
    // A text that is not an integer throws from textToInt with its own message, before the range
    // check.
    const std::int32_t value = textToInt(text);
    // Sending only the low eight bits would ask another slave or other registers than typed.
    if (value < 0 || value > kByteMax) {
        // "256" would otherwise go out as 0 and "300" as 44, since only the low eight bits would
        // be sent.
        throw UserError(std::string(field) + " must be from 0 to 255, not '" + std::string(text) +
                        "'");
    }
    return static_cast<std::uint8_t>(value);
}

std::array<std::uint8_t, kModbusReadFrameLength> modbusReadFrame(std::uint8_t slave,
                                                                 std::uint8_t start,
                                                                 std::uint8_t quantity) {
    std::array<std::uint8_t, kModbusReadFrameLength> frame{};
    frame[kSlaveAt] = slave;
    frame[kFunctionAt] = kReadHoldingRegisters;
    // The high bytes are fixed at zero, so the start address and quantity can only be 0 to 255.
    frame[kStartHighAt] = 0x00;
    frame[kStartLowAt] = start;
    frame[kQuantityHighAt] = 0x00;
    frame[kQuantityLowAt] = quantity;
    // The CRC covers the first six bytes only. Its two bytes are stored at positions 6 and 7 in
    // the order modbusCrc16 returns them.
    const ModbusCrc crc = modbusCrc16(std::span(frame).first(kCrcAt));
    frame[kCrcAt] = crc.first;
    frame[kCrcAt + 1] = crc.second;
    return frame;
}

}  // namespace kt730
