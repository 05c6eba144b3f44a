#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kt730 {

// What a complete reply looks like, so that a job's client can hand it over the moment its last
// byte is in rather than after a fixed wait.
enum class ReplyShape {
    Text,         // a command text's answer: it has no end mark; its reader or the quiet ends it
    HartFrame,    // preamble, delimiter, address, command, byte count, data, check byte
    ModbusFrame,  // slave, function, data, CRC-16
};

// Where the reply stands in the bytes gathered so far.
struct ReplyScan {
    enum class State {
        Incomplete,  // more bytes are needed (for a text reply: until the line is quiet)
        Complete,    // [start, end) is the reply, its check byte or CRC correct
        Garbled,     // [start, end) has a reply's length, but its check byte or CRC is wrong
    };
    State state = State::Incomplete;
    std::size_t start = 0;  // the bytes before it cannot start the reply
    std::size_t end = 0;    // one past the reply's last byte, when Complete or Garbled
};

// A HART reply frame (delimiter 0x06, 0x86, or a burst frame's 0x01, 0x81) after at least one
// preamble byte 0xFF; the reply starts at the first byte of its preamble. Where a frame's check
// byte is wrong, a frame that starts later and checks is taken instead; the garbled one is given
// only when no later start can still complete.
ReplyScan scanHartReply(std::span<const std::uint8_t> bytes);

// A Modbus RTU reply from `slave` to `function`: the function itself or its exception (function
// + 0x80). Reads (1 to 4) carry a byte count; single and multiple writes (5, 6, 15, 16) are eight
// bytes; an exception is five. A wrong CRC is handled as a wrong HART check byte is.
ReplyScan scanModbusReply(std::span<const std::uint8_t> bytes, std::uint8_t slave,
                          std::uint8_t function);

// The quiet time that ends a text reply whose end its reader cannot tell, at `baudRate`: the
// module's own 100 ms of quiet, which ends a block on its line (a reply may pause for less), or
// four characters' time (a start bit, eight data bits, a parity bit and a stop bit each) where
// that is longer.
std::chrono::milliseconds textQuietTime(std::int32_t baudRate);

// The time `count` characters take on the line at `baudRate`, rounded up to whole milliseconds.
std::chrono::milliseconds charactersTime(std::size_t count, std::int32_t baudRate);

}  // namespace kt730
