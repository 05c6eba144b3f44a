#include "log/log_entry.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace kt730::sessionlog {
namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr std::uint8_t kFirstPrintable = 0x20;
constexpr std::uint8_t kLastPrintable = 0x7E;
constexpr int kMillisPerSecond = 1000;
constexpr int kTmBaseYear = 1900;
// Room for a date and time stamp with any int fields, so nothing is ever cut.
constexpr std::size_t kStampBufferSize = 96;

std::string_view mark(EntryKind kind) {
    switch (kind) {
        case EntryKind::Sent:
            return "TX";
        case EntryKind::Received:
            return "RX";
        case EntryKind::NotSent:
        case EntryKind::Event:
            break;
    }
    return "--";
}

// "7 bytes: 51 51 51 23 51 56 23 |QQQ#QV#|", or "0 bytes" for nothing.
void appendBytes(std::string& out, std::span<const std::uint8_t> bytes) {
    out += std::to_string(bytes.size());
    out += bytes.size() == 1 ? " byte" : " bytes";
    if (bytes.empty()) return;
    out += ':';
    // Written in place: " XX" for each byte, " |", a character for each byte, "|".
    const std::size_t start = out.size();
    out.resize(start + bytes.size() * 4 + 3);
    char* at = out.data() + start;
    for (const std::uint8_t b : bytes) {
        *at++ = ' ';
        *at++ = kHexDigits[b >> 4];
        *at++ = kHexDigits[b & 0x0F];
    }
    *at++ = ' ';
    *at++ = '|';
    for (const std::uint8_t b : bytes) *at++ = barChar(b);
    *at = '|';
}

void appendHexEscape(std::string& out, unsigned char u) {
    out += "\\x";
    out += kHexDigits[u >> 4];
    out += kHexDigits[u & 0x0F];
}

// The length of the well-formed UTF-8 character at the start of `text` (no overlong form, no
// surrogate, nothing above U+10FFFF, no C1 control), or 0 when its first byte starts none.
std::size_t utf8CharacterLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto continuation = [&](std::size_t i) {
        return i < text.size() && (byte(i) & 0xC0) == 0x80;
    };
    const unsigned char lead = byte(0);
    if (lead >= 0xC2 && lead <= 0xDF) {
        // U+0080..U+009F are control characters, not text.
        return continuation(1) && !(lead == 0xC2 && byte(1) < 0xA0) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2)) return 0;
        if (lead == 0xE0 && byte(1) < 0xA0) return 0;   // overlong
        if (lead == 0xED && byte(1) >= 0xA0) return 0;  // a surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
        if (lead == 0xF0 && byte(1) < 0x90) return 0;   // overlong
        if (lead == 0xF4 && byte(1) >= 0x90) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

// Text stays text; every byte that is not (a control character, a byte that is no part of a
// well-formed UTF-8 character) is written as an escape, so the line is one line of valid UTF-8.
void appendEscaped(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < kFirstPrintable || u == kLastPrintable + 1) {
            appendHexEscape(out, u);
        } else if (u > kLastPrintable) {
            const std::size_t length = utf8CharacterLength(text.substr(i));
            if (length == 0) {
                appendHexEscape(out, u);
            } else {
                out += text.substr(i, length);
                i += length;
                continue;
            }
        } else {
            out += c;  // printable ASCII
        }
        ++i;
    }
}

}  // namespace

LocalTime localTimeNow() {
    const auto now = std::chrono::system_clock::now();
    const auto sinceEpoch = now.time_since_epoch();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() %
                        kMillisPerSecond;
    return LocalTime{local.tm_year + kTmBaseYear,
                     local.tm_mon + 1,
                     local.tm_mday,
                     local.tm_hour,
                     local.tm_min,
                     local.tm_sec,
                     static_cast<int>(millis)};
}

std::string timeOfDayText(const LocalTime& t) {
    std::array<char, kStampBufferSize> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%02d:%02d:%02d.%03d", t.hour, t.minute, t.second,
                  t.millisecond);
    return buffer.data();
}

LogEntry bytesEntry(const LocalTime& time, EntryKind kind, std::span<const std::uint8_t> bytes) {
    return LogEntry{time, kind, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), {}};
}

LogEntry eventEntry(const LocalTime& time, std::string_view text) {
    return LogEntry{time, EntryKind::Event, {}, std::string(text)};
}

std::string entryText(const LogEntry& entry) {
    const LocalTime& t = entry.time;
    std::string out;
    out.reserve(sizeof "2024-08-20 14:03:07.123 -- not sent, port closed: 2048 bytes: " +
                entry.bytes.size() * 4 + entry.text.size());
    std::array<char, kStampBufferSize> stamp{};
    std::snprintf(stamp.data(), stamp.size(), "%04d-%02d-%02d %02d:%02d:%02d.%03d ", t.year,
                  t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
    out += stamp.data();
    out += mark(entry.kind);
    out += ' ';
    switch (entry.kind) {
        case EntryKind::Sent:
        case EntryKind::Received:
            appendBytes(out, entry.bytes);
            break;
        case EntryKind::NotSent:
            out += "not sent, port closed: ";
            appendBytes(out, entry.bytes);
            break;
        case EntryKind::Event:
            appendEscaped(out, entry.text);
            break;
    }
    return out;
}

std::size_t entryTextSize(const LogEntry& entry) {
    // "2024-08-20 14:03:07.123 RX ": a stamp of normal fields, the mark, a blank.
    constexpr std::size_t kStampAndMark = 27;
    constexpr std::size_t kNotSent = sizeof "not sent, port closed: " - 1;
    const LocalTime& t = entry.time;
    const bool normalStamp = t.year >= 0 && t.year <= 9999 && t.month >= 0 && t.month <= 99 &&
                             t.day >= 0 && t.day <= 99 && t.hour >= 0 && t.hour <= 99 &&
                             t.minute >= 0 && t.minute <= 99 && t.second >= 0 && t.second <= 99 &&
                             t.millisecond >= 0 && t.millisecond <= 999;
    if (entry.kind == EntryKind::Event || !normalStamp) return entryText(entry).size();
    const std::size_t n = entry.bytes.size();
    // "N bytes" or "1 byte"; then ":", " XX" per byte, " |", one character per byte, "|".
    std::size_t size = kStampAndMark + std::to_string(n).size() + (n == 1 ? 5 : 6);
    if (n > 0) size += 1 + 3 * n + 2 + n + 1;
    if (entry.kind == EntryKind::NotSent) size += kNotSent;
    return size;
}

std::string portSettingsText(const PortSettings& settings) {
    const char parity = settings.parity == Parity::Odd    ? 'O'
                        : settings.parity == Parity::Even ? 'E'
                                                          : 'N';
    return settings.name + " \u00B7 " + std::to_string(settings.baudRate) + " 8" + parity + "1";
}

}  // namespace kt730::sessionlog
