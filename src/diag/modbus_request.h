#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kt730 {

inline constexpr std::uint8_t kReadHoldingRegisters = 0x03;
inline constexpr std::size_t kModbusReadFrameLength = 8;

// The fields of the communication test, named as their labels read, for the messages.
inline constexpr std::string_view kSlaveAddressField = "MODBUS Slave Address";
inline constexpr std::string_view kStartAddressField = "MODBUS Data Start Address";
inline constexpr std::string_view kReadLengthField = "Read Data Length";

// One field of the request, which carries a single byte: the text as an integer by the module's
// integer rule ("001" is 1), from 0 to 255. Anything else throws UserError: the conversion message
// for a text that is not an integer, else "<field> must be from 0 to 255, not '<text>'". `text` is
// UTF-8.
std::uint8_t requestByte(std::string_view text, std::string_view field);

// The Modbus RTU request "read holding registers" with one-byte start address and quantity (their
// high bytes are zero), followed by its CRC-16 low-order byte first:
// slave, 03, 00, start, 00, quantity, CRC low, CRC high.
std::array<std::uint8_t, kModbusReadFrameLength> modbusReadFrame(std::uint8_t slave,
                                                                 std::uint8_t start,
                                                                 std::uint8_t quantity);

}  // namespace kt730
