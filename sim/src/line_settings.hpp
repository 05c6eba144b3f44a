// The module's RS485 line as the tool's side of it must match: baud rate and
// parity, and what a byte stream sent at one setting becomes when it is read
// at another.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "bytes.hpp"
#include "module_state.hpp"

namespace kt730sim {

enum class Parity { None, Odd, Even };

struct LineSettings {
    int baud = 9600;
    Parity parity = Parity::None;
    bool operator==(const LineSettings&) const = default;
};

// "BAUD[PARITY]" as --line takes it: one of the module's baud rates
// (1200-115200), then N, O or E (default N). Nothing when the text is no such
// setting; `error` then says what is wrong.
std::optional<LineSettings> parseLineSettings(std::string_view text, std::string& error);

// "19200E" and the like.
std::string lineText(const LineSettings& line);

// The settings of a port as the module keeps them, and back (the baud code of
// a baud rate, -1 for a rate that has none).
LineSettings lineOfPort(const SerialPortSettings& port);
int baudCodeOfRate(int baud);

// What the peer's terminal settings show of its parity. A line that drops the
// parity enable bit (a Linux pseudo-terminal does) still shows the odd bit, so
// odd can be told from the others but none not from even.
enum class SeenParity { None, Odd, Even, NoneOrEven };
SeenParity seenParity(bool parityEnable, bool parityOdd, bool lineKeepsParityEnable);

struct SeenLine {
    int baud = 0;  // 0: a rate the module cannot run at
    SeenParity parity = SeenParity::NoneOrEven;
};

enum class LineMatch { Same, WrongBaud, WrongParity };

// How the peer's settings compare with the module's: the baud rate first,
// then the parity as far as it can be seen.
LineMatch compareLine(const LineSettings& module, const SeenLine& peer);

// What a UART at `receiver` reads of `bytes` sent back to back at `sender`:
// 8 data bits, least significant first, the parity bit if any and one stop
// bit each. The receiver samples each bit in its middle from a falling edge
// on; a byte whose stop bit reads as 0 is lost, and after it the receiver
// waits for the line to go high again. The receiver's parity bit is not
// checked. At the same settings the bytes come through unchanged.
Bytes readAtOtherSettings(ByteView bytes, const LineSettings& sender, const LineSettings& receiver);

}  // namespace kt730sim
