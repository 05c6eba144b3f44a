#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kt730::monitor {

// What a reply to a command string query says about one row. A field the reply ends before is
// absent and leaves its control as it is.
struct RowReply {
    int row = 0;                         // 1..6, named by the reply, not by the query sent
    std::optional<bool> enabled;         // the enable flag: "1" is on, any other character off
    std::optional<std::string> command;  // the command string as hexadecimal text, taken as sent
    // The count held a character other than a digit: the integer conversion message. The enable
    // flag before it still applies; the command string stays as it was.
    std::string countError;
};

// Reads the first "RCAD" + one character + ":" standing wholly inside `reply`: the enable flag at
// offset 6 from the "R", the two-digit byte count n at 8 and 9, and 3n - 1 characters of
// hexadecimal pairs from 11 (fewer where the reply ends). Nothing when the marker is missing or
// its row digit is not 1..6.
std::optional<RowReply> parseRowReply(std::string_view reply);

}  // namespace kt730::monitor
