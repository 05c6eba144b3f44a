#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/hex_text.h"
#include "link/serial_port.h"

namespace kt730::sessionlog {

// A moment of the local clock, to the millisecond.
struct LocalTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Now, in the machine's local time zone.
LocalTime localTimeNow();

// "14:03:07.123".
std::string timeOfDayText(const LocalTime& time);

enum class EntryKind {
    Sent,      // bytes written to the port
    Received,  // a block received from the port
    NotSent,   // bytes the tool meant to send while the port was closed
    Event,     // a line of text: port opened or closed, time-out, message shown
};

struct LogEntry {
    LocalTime time;
    EntryKind kind = EntryKind::Event;
    std::vector<std::uint8_t> bytes;  // Sent, Received, NotSent
    std::string text;                 // Event
};

LogEntry bytesEntry(const LocalTime& time, EntryKind kind, std::span<const std::uint8_t> bytes);
LogEntry eventEntry(const LocalTime& time, std::string_view text);

// One line, without its line end:
//   "2024-08-20 14:03:07.123 TX 7 bytes: 51 51 51 23 51 56 23 |QQQ#QV#|"
//   "2024-08-20 14:03:07.456 RX 0 bytes"
//   "2024-08-20 14:03:10.123 -- not sent, port closed: 7 bytes: 51 51 51 23 51 56 23 |QQQ#QV#|"
//   "2024-08-20 14:03:10.123 -- message: Connection Timeout!"
// Bytes 0x20..0x7E stand as themselves between the bars, all others as ".". In an event's text a
// line break or other control character, and each byte that is not part of a well-formed UTF-8
// character, is written as an escape ("\n", "\x07", "\xFF", "\\" for a backslash), so every
// entry stays one line of text.
std::string entryText(const LogEntry& entry);
// The bytes between a line's bars are barText's (link/hex_text.h).

// entryText(entry).size(), found without making the text for the bytes entries.
std::size_t entryTextSize(const LogEntry& entry);

// "/dev/ttyUSB0 · 9600 8E1": the port, its baud rate, 8 data bits, parity (N, O, E), 1 stop bit.
std::string portSettingsText(const PortSettings& settings);

}  // namespace kt730::sessionlog
