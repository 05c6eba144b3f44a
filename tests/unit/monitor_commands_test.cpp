// The command string set and query commands of the monitoring tab. Expected bytes are worked out
// by hand from the command layout: "QQS#WCAD0", row, ":", enable, "<", two count digits, ",", then
// the raw bytes.
#include "monitor/monitor_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kt730::monitor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks that setCommand turns a row, an enable flag and typed hexadecimal text into the exact
// bytes to send, or into a message with no bytes, and that queryCommand builds the row's query
// text. Expected byte vectors are assembled from a readable header plus raw bytes, so values such
// as 0x00 or 0xAB sit apart from the header text. Each case carries a label that is streamed into
// failure output to name the failing row. Rows outside one to six must throw std::logic_error from
// both builders rather than give a message.
Bytes header(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Takes head by value, so the vector passed in is extended and returned, and a shared tail such as
// eight is only read.
Bytes concat(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST(MonitorSetCommand, HeaderCountAndRawBytes) {
    struct Case {
        const char* what;
        int row;
        bool enabled;
        std::string typed;
        Bytes bytes;
    };
    // Shared by the first two cases: a 16-byte header plus these 8 gives the 24 bytes the first
    // label names.
    const Bytes eight = {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD};
    // The count is the number of byte pairs kept, as two decimal digits: 15 typed pairs keep only
    // 14, so the header reads 14, and ten pairs give the digits 1 and 0.
    const Case cases[] = {
        {"eight bytes, checked: 24 bytes", 1, true, "01 03 00 00 00 0A C5 CD",
         concat(header("QQS#WCAD01:1<08,"), eight)},
        {"the same unchecked differs in byte 11", 1, false, "01 03 00 00 00 0A C5 CD",
         concat(header("QQS#WCAD01:0<08,"), eight)},
        {"one byte AB as Edit8 shows it",
         1,
         true,
         "AB",
         {0x51, 0x51, 0x53, 0x23, 0x57, 0x43, 0x41, 0x44, 0x30, 0x31, 0x3A, 0x31, 0x3C, 0x30, 0x31,
          0x2C, 0xAB}},
        {"15 pairs: the fifteenth is ignored", 2, true,
         "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F",
         concat(header("QQS#WCAD02:1<14,"), {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09,
                                             0x0A, 0x0B, 0x0C, 0x0D, 0x0E})},
        {"ten bytes: tens digit 1", 3, false, "00 11 22 33 44 55 66 77 88 99",
         concat(header("QQS#WCAD03:0<10,"),
                {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99})},
        {"0102: one group, the rest ignored", 4, true, "0102",
         concat(header("QQS#WCAD04:1<01,"), {0x01})},
        {"01 02 0: the single last character ignored", 5, false, "01 02 0",
         concat(header("QQS#WCAD05:0<02,"), {0x01, 0x02})},
        {"trailing blank after the last pair", 6, true, "FF 00 ",
         concat(header("QQS#WCAD06:1<02,"), {0xFF, 0x00})},
        {"a zero byte and '#' go as they are", 6, false, "00 23",
         concat(header("QQS#WCAD06:0<02,"), {0x00, 0x23})},
    };
    for (const Case& c : cases) {
        const SetCommand command = setCommand(c.row, c.enabled, c.typed);
        // An empty message marks success, and every case in this table must give it.
        EXPECT_EQ(command.message, "") << c.what;
        EXPECT_EQ(command.bytes, c.bytes) << c.what;
    }
}

TEST(MonitorSetCommand, BadRowTextGivesItsMessageAndNoBytes) {
    struct Case {
        std::string typed;
        std::string_view message;
    };
    // Every message comes with an empty byte vector, so even 0102 03, whose first group is
    // readable, sends nothing.
    const Case cases[] = {
        {"01  02", "Data eeore!"},                         // the second pair starts with a blank
        {"0a", "Data eeore!"},                             // lower case is not a digit here
        {"01 0G", "Data eeore!"},  {"01-02", "NO SPACK"},  // no blank between the pairs
        {"", "NO SPACK"},          {"0", "NO SPACK"},
        {"0102 03", "NO SPACK"},  // position 2 must be a blank once a second group counts
    };
    for (const Case& c : cases) {
        const SetCommand command = setCommand(1, true, c.typed);
        EXPECT_EQ(command.message, c.message) << '"' << c.typed << '"';
        EXPECT_TRUE(command.bytes.empty()) << '"' << c.typed << '"';
    }
}

// The query is 11 characters: the fixed text, a zero, the row digit and a closing '#'.
TEST(MonitorQueryCommand, RowDigitInTheElevenBytes) {
    EXPECT_EQ(queryCommand(1), "QQQ#RCAD01#");
    EXPECT_EQ(queryCommand(4), "QQQ#RCAD04#");
    EXPECT_EQ(queryCommand(6), "QQQ#RCAD06#");
}

TEST(MonitorCommands, RowOutsideOneToSixIsAProgrammingError) {
    // Both neighbours of the range and a negative row are checked against the set and the query
    // builder alike.
    for (const int row : {0, 7, -1}) {
        EXPECT_THROW(setCommand(row, true, "01"), std::logic_error) << row;
        EXPECT_THROW(queryCommand(row), std::logic_error) << row;
    }
}

}  // namespace
}  // namespace kt730::monitor
