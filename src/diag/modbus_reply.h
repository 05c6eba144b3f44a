#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kt730 {

// What the engineer reads off a reply to the Modbus communication test, one finding a line:
//   "Slave 1, function 03 (read holding registers), 2 registers"
//   "  1: 4143 = 16707"            (each register: its place, hexadecimal word, decimal number)
// or for an exception reply
//   "Slave 1, function 03, exception 02 illegal data address"
// A reply too short for any Modbus frame, one whose length does not match its byte count, or one
// whose CRC does not match its bytes says so; a register list is shown only for a whole frame.
// Reads nothing outside `reply`.
std::string describeModbusReply(std::span<const std::uint8_t> reply);

}  // namespace kt730
