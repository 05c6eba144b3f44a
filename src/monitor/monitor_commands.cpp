#include "monitor/monitor_commands.h"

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
    const char digit = rowDigit(row);
    HexInput input = parseHexBytes(typed, kCommandByteLimit);
    if (!input.message.empty()) return {{}, input.message};

    const std::size_t count = input.bytes.size();
    std::string header(kSetPrefix);
    header += digit;
    header += kRowEnd;
    header += enabled ? kEnabled : kDisabled;
    header += kCountStart;
    header += static_cast<char>('0' + count / 10);
    header += static_cast<char>('0' + count % 10);
    header += kCountEnd;

    SetCommand command;
    command.bytes.reserve(kSetHeaderLength + count);
    command.bytes.assign(header.begin(), header.end());
    command.bytes.insert(command.bytes.end(), input.bytes.begin(), input.bytes.end());
    return command;
}

std::string queryCommand(int row) {
    std::string command(kQueryPrefix);
    command += rowDigit(row);
    command += kQueryEnd;
    return command;
}

}  // namespace kt730::monitor
