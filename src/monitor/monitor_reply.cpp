/*
 * Turns the reply to a command string query into a RowReply. findRowMarker locates the marker, and
 * parseRowReply reads the row digit, the enable flag, the two-digit byte count and the hexadecimal
 * pairs at fixed offsets from its "R". A count conversion error is caught and kept in the result,
 * so fields read before it still reach the row.
 */
#include "monitor/monitor_reply.h"

#include "link/reply_fields.h"
#include "link/user_error.h"
#include "monitor/monitor_commands.h"

namespace kt730::monitor {

namespace {

constexpr std::string_view kMarkerHead = "RCAD";
constexpr char kMarkerEnd = ':';
// Offsets from the "R" of the marker.
constexpr std::size_t kRowAt = 4;
constexpr std::size_t kMarkerLength = 6;  // "RCAD", the row digit and ":"
constexpr std::size_t kEnabledAt = 6;
constexpr std::size_t kCountTensAt = 8;
constexpr std::size_t kCountUnitsAt = 9;
constexpr std::size_t kBytesAt = 11;
constexpr std::size_t kCharsPerByte = 3;  // two digits and a blank, none after the last pair

std::optional<std::size_t> findRowMarker(std::string_view reply) {
    // The bound keeps all six marker characters inside the reply, so a marker cut off at the end
    // is never matched; any character may stand in the row position here.
    for (std::size_t at = 0; at + kMarkerLength <= reply.size(); ++at) {
        if (reply.substr(at, kMarkerHead.size()) == kMarkerHead &&
            reply[at + kMarkerLength - 1] == kMarkerEnd) {
            FieldLookupCount::note(true);
            return at;
        }
    }
    FieldLookupCount::note(false);
    return std::nullopt;
}

}  // namespace

std::optional<RowReply> parseRowReply(std::string_view reply) {
    const auto at = findRowMarker(reply);
    if (!at) return std::nullopt;
    const char digit = reply[*at + kRowAt];
    // Only '1'..'6' pass: a '7', a '0' or a letter gives nothing.
    if (digit < '0' + kFirstRow || digit > '0' + kLastRow) return std::nullopt;

    RowReply row;
    row.row = digit - '0';
    if (*at + kEnabledAt < reply.size()) row.enabled = reply[*at + kEnabledAt] == '1';
    try {
        const auto tens = replyDigit(reply, *at + kCountTensAt);
        const auto units = replyDigit(reply, *at + kCountUnitsAt);
        if (tens && units) {
            const std::size_t count = static_cast<std::size_t>(*tens * 10 + *units);
            // Each byte takes two digits and a blank, with no blank after the last pair: a count
            // of 3 gives 3 * 3 - 1 = 8 characters, as in "01 03 0A". A count of 0 takes no
            // characters instead of wrapping below zero.
            const std::size_t length = count == 0 ? 0 : kCharsPerByte * count - 1;
            row.command = std::string(replyChars(reply, *at + kBytesAt, length));
        }
    } catch (const UserError& e) {
        row.countError = e.what();
    }
    return row;
}

}  // namespace kt730::monitor
