/*
 * Builds the monitoring commands of one row. The set command enables or disables the row and
 * carries up to kCommandByteLimit raw bytes after a text header; the query asks for the row. A row
 * outside kFirstRow..kLastRow throws std::logic_error. Badly typed hex comes back as a message
 * with no command.
 */
#include "monitor/monitor_commands.h"

#include <algorithm>
#include <stdexcept>

#include "link/command_language.h"
#include "link/hex_input.h"

namespace kt730::monitor {

namespace {

// The keywords after "QQS#" and "QQQ#"; the row digit follows.
constexpr std::string_view kSetKeyword = "WCAD0";
constexpr std::string_view kQueryKeyword = "RCAD0";
constexpr char kEnabled = '1';
constexpr char kDisabled = '0';
constexpr std::size_t kSetHeaderLength = 16;  // everything before the raw bytes

char rowDigit(int row) {
    if (row < kFirstRow || row > kLastRow) {
        throw std::logic_error("monitoring command row out of range: " + std::to_string(row));
    }
    // Gives a single character, so the row is a digit only while kLastRow stays at 9 or below.
    return static_cast<char>('0' + row);
}

}  // namespace

SetCommand setCommand(int row, bool enabled, std::string_view typed) {
    HexInput input = parseHexBytes(typed, kCommandByteLimit);
    // On a parse message the command is empty, so a caller tests the message before sending.
    if (!input.message.empty()) return {{}, input.message};
    return {setCommandOf(row, enabled, input.bytes), {}};
}

std::vector<std::uint8_t> setCommandOf(int row, bool enabled, std::span<const std::uint8_t> bytes) {
    const char digit = rowDigit(row);
    // Bytes past kCommandByteLimit are dropped, so the count written below stays within the limit.
    bytes = bytes.first(std::min(bytes.size(), kCommandByteLimit));
    const std::size_t count = bytes.size();
    std::string header(kSetHead);
    header += kSetKeyword;
    header += digit;
    header += kKeywordEnd;
    header += enabled ? kEnabled : kDisabled;
    header += kCountOpen;
    // The count goes out as two decimal digits: 13 bytes give '1' then '3', and a count above 99
    // would not fit.
    header += static_cast<char>('0' + count / 10);
    header += static_cast<char>('0' + count % 10);
    header += kParameterSeparator;

    std::vector<std::uint8_t> command;
    command.reserve(kSetHeaderLength + count);
    command.assign(header.begin(), header.end());
    command.insert(command.end(), bytes.begin(), bytes.end());
    return command;
}

std::string queryCommand(int row) { return queryText(std::string(kQueryKeyword) + rowDigit(row)); }

}  // namespace kt730::monitor
