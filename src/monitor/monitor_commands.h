#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kt730::monitor {

// The module keeps six command strings: rows 1 to 4 are the monitoring commands, rows 5 and 6 the
// cyclic read commands.
inline constexpr int kFirstRow = 1;
inline constexpr int kLastRow = 6;
// At most this many typed bytes go into one command string.
inline constexpr std::size_t kCommandByteLimit = 14;

// The set command of a row, or why it cannot be built.
struct SetCommand {
    std::vector<std::uint8_t> bytes;  // the whole command, when `message` is empty
    std::string_view message;         // "NO SPACK" or "Data eeore!" for a bad row text
};

// "QQS#WCAD0" row ":" enable "<" count(2 digits) "," and the typed bytes themselves, raw: the
// count tells the module where the command ends, so there is no closing "#". `typed` is the row
// text as hexadecimal pairs (UTF-8), of which at most 14 bytes are taken. `row` is 1..6.
SetCommand setCommand(int row, bool enabled, std::string_view typed);

// The same from the command bytes themselves (a job's, not typed): at most 14 of them are taken.
std::vector<std::uint8_t> setCommandOf(int row, bool enabled, std::span<const std::uint8_t> bytes);

// "QQQ#RCAD0" row "#": asks the module for one row's command string.
std::string queryCommand(int row);

}  // namespace kt730::monitor
