#include "monitor/monitor_commands.h"

#include <algorithm>
#include <stdexcept>

#include "link/hex_input.h"

namespace kt730::monitor {

namespace {

constexpr std::string_view kSetPrefix = "QQS#WCAD0";
constexpr std::string_view kQueryPrefix = "QQQ#RCAD0";
constexpr char kRowEnd = ':';
constexpr char kEnabled = '1';
constexpr char kDisabled = '0';
constexpr char kCountStart = '<';
constexpr char kCountEnd = ',';
constexpr char kQueryEnd = '#';
constexpr std::size_t kSetHeaderLength = 16;  // everything before the raw bytes

char rowDigit(int row) {
    if (row < kFirstRow || row > kLastRow) {
        throw std::logic_error("monitoring command row out of range: " + std::to_string(row));
    }
    return static_cast<char>('0' + row);
}

}  // namespace

SetCommand setCommand(int row, bool enabled, std::string_view typed) {
    HexInput input = parseHexBytes(typed, kCommandByteLimit);
    if (!input.message.empty()) return {{}, input.message};
    return {setCommandOf(row, enabled, input.bytes), {}};
}

std::vector<std::uint8_t> setCommandOf(int row, bool enabled, std::span<const std::uint8_t> bytes) {
    const char digit = rowDigit(row);
    bytes = bytes.first(std::min(bytes.size(), kCommandByteLimit));
    const std::size_t count = bytes.size();
    std::string header(kSetPrefix);
    header += digit;
    header += kRowEnd;
    header += enabled ? kEnabled : kDisabled;
    header += kCountStart;
    header += static_cast<char>('0' + count / 10);
    header += static_cast<char>('0' + count % 10);
    header += kCountEnd;

    std::vector<std::uint8_t> command;
    command.reserve(kSetHeaderLength + count);
    command.assign(header.begin(), header.end());
    command.insert(command.end(), bytes.begin(), bytes.end());
    return command;
}

std::string queryCommand(int row) {
    std::string command(kQueryPrefix);
    command += rowDigit(row);
    command += kQueryEnd;
    return command;
}

}  // namespace kt730::monitor
