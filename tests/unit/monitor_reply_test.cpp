// The reply to a command string query: "RCAD", the row digit, ":", the enable flag at 6, the
// two-digit count at 8 and 9 and 3n - 1 characters of hexadecimal pairs from 11.
#include "monitor/monitor_reply.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kt730::monitor {
namespace {

using namespace std::string_literals;

// Checks parseRowReply, which finds the reply marker in received text and reads the row digit,
// enable flag, byte count and hexadecimal text at fixed offsets from it. A reply with no usable
// marker or row gives no value, so nothing on the tab changes; a reply cut short leaves its later
// fields empty instead. Each case pairs a label, the reply and the expected RowReply, built with
// the row helper. A count that is not two digits keeps the flag and carries an error text in place
// of the command.
struct ReplyCase {
    const char* what;
    std::string reply;
    std::optional<RowReply> expected;
};

// Fields go in declaration order: row, flag, command text, count error; the error defaults to
// empty, meaning the count was read.
RowReply row(int digit, std::optional<bool> enabled, std::optional<std::string> command,
             std::string countError = {}) {
    return {digit, enabled, std::move(command), std::move(countError)};
}

TEST(MonitorRowReply, FillsTheRowTheReplyNames) {
    // Offsets count from the R of the marker, so count 01 takes 3 * 1 - 1 = 2 characters and
    // leaves the CR LF behind, while count 03 asks for eight but stops where the reply ends.
    const ReplyCase cases[] = {
        {"row 2, checked, three bytes", "RCAD2:1<03,01 02 03", row(2, true, "01 02 03")},
        {"the module's own form", "RCAD1:1<08,01 03 00 00 00 0A C5 CD",
         row(1, true, "01 03 00 00 00 0A C5 CD")},
        {"hidden row 5, unchecked", "RCAD5:0<02,AA BB", row(5, false, "AA BB")},
        {"row 6 after other text, CR LF not taken", "OK\r\nRCAD6:1<01,7F\r\n", row(6, true, "7F")},
        {"flag other than 1 is unchecked", "RCAD3:Y<01,AB", row(3, false, "AB")},
        {"separators are not read", "RCAD4:1x01yCD", row(4, true, "CD")},
        {"count 00 empties the text", "RCAD1:1<00,", row(1, true, "")},
        {"count 00 with bytes after it", "RCAD1:0<00,01 02", row(1, false, "")},
        {"characters taken as they are", "RCAD2:1<02,zz-qq", row(2, true, "zz-qq")},
        {"fewer characters than the count", "RCAD1:1<03,01 02", row(1, true, "01 02")},
        {"reply ends at the bytes", "RCAD1:1<03,", row(1, true, "")},
        {"reply ends before the count", "RCAD1:1<0", row(1, true, std::nullopt)},
        {"reply ends before the flag", "xRCAD1:", row(1, std::nullopt, std::nullopt)},
        {"two markers: the first is used", "RCAD3:1<01,AB;RCAD4:0<01,CD", row(3, true, "AB")},
        {"a zero byte before the marker", "\0RCAD2:1<01,EE"s, row(2, true, "EE")},
        {"the two-digit echo is passed over", "RCAD01:RCAD1:1<01,AB", row(1, true, "AB")},
    };
    for (const ReplyCase& c : cases) {
        const auto actual = parseRowReply(c.reply);
        // ASSERT ends the whole test at the first case that gives no value, so the cases after it
        // are not reached.
        ASSERT_TRUE(actual.has_value()) << c.what;
        EXPECT_EQ(actual->row, c.expected->row) << c.what;
        EXPECT_EQ(actual->enabled, c.expected->enabled) << c.what;
        EXPECT_EQ(actual->command, c.expected->command) << c.what;
        EXPECT_EQ(actual->countError, c.expected->countError) << c.what;
    }
}

TEST(MonitorRowReply, NoMarkerOrNoRowChangesNothing) {
    // The two-digit form alone yields nothing, though the earlier table shows it passed over when
    // a valid marker follows; a marker with a bad row ends the search instead.
    const ReplyCase cases[] = {
        {"the query repeated in two-digit form", "RCAD01:1<01,AB", std::nullopt},
        {"no reply", "", std::nullopt},
        {"marker not wholly inside", "xxRCAD1", std::nullopt},
        {"row digit 7", "RCAD7:1<01,AB", std::nullopt},
        {"row digit 0", "RCAD0:1<01,AB", std::nullopt},
        {"a bad first marker stops the search", "RCAD9:1<01,AB RCAD1:1<01,CD", std::nullopt},
        {"an acknowledgement", "OK WCAD", std::nullopt},
    };
    for (const ReplyCase& c : cases) {
        EXPECT_FALSE(parseRowReply(c.reply).has_value()) << c.what;
    }
}

TEST(MonitorRowReply, CountThatIsNotANumberKeepsTheFlagAndReportsTheCharacter) {
    // Only the first bad count character is reported: in RCAD2:1<- the tens '-' is named although
    // the units digit is missing as well.
    const ReplyCase cases[] = {
        {"tens digit", "RCAD1:1<x3,01 02 03",
         row(1, true, std::nullopt, "'x' is not a valid integer value")},
        {"units digit", "RCAD6:0<0 ,01",
         row(6, false, std::nullopt, "' ' is not a valid integer value")},
        {"tens wrong, units cut off", "RCAD2:1<-",
         row(2, true, std::nullopt, "'-' is not a valid integer value")},
    };
    for (const ReplyCase& c : cases) {
        const auto actual = parseRowReply(c.reply);
        ASSERT_TRUE(actual.has_value()) << c.what;
        EXPECT_EQ(actual->row, c.expected->row) << c.what;
        EXPECT_EQ(actual->enabled, c.expected->enabled) << c.what;
        EXPECT_EQ(actual->command, std::nullopt) << c.what;
        EXPECT_EQ(actual->countError, c.expected->countError) << c.what;
    }
}

}  // namespace
}  // namespace kt730::monitor
