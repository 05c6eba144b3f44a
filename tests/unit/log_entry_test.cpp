// The text form of a session log entry: time stamp, direction mark, byte count, hexadecimal pairs
// and printable characters; event lines kept to one line.
#include "log/log_entry.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace kt730::sessionlog {
namespace {

const LocalTime kTime{2024, 8, 20, 14, 3, 7, 123};

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

struct BlockCase {
    const char* name;
    EntryKind kind;
    std::vector<std::uint8_t> bytes;
    std::string expected;
};

// Test names show the case's name rather than its bytes.
void PrintTo(const BlockCase& c, std::ostream* out) { *out << c.name; }

class BlockEntryText : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockEntryText, ShowsCountPairsAndPrintableCharacters) {
    const BlockCase& c = GetParam();
    EXPECT_EQ(entryText(bytesEntry(kTime, c.kind, c.bytes)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, BlockEntryText,
    ::testing::Values(
        BlockCase{"empty", EntryKind::Received, {}, "2024-08-20 14:03:07.123 RX 0 bytes"},
        BlockCase{
            "one_byte", EntryKind::Received, {0x06}, "2024-08-20 14:03:07.123 RX 1 byte: 06 |.|"},
        // The connection check as the tool sends it: "QQQ#QV#".
        BlockCase{"printable_query", EntryKind::Sent, bytesOf("QQQ#QV#"),
                  "2024-08-20 14:03:07.123 TX 7 bytes: 51 51 51 23 51 56 23 |QQQ#QV#|"},
        // A blank is printable and keeps its place between the bars.
        BlockCase{"blank_kept", EntryKind::Received, bytesOf("OK MD"),
                  "2024-08-20 14:03:07.123 RX 5 bytes: 4F 4B 20 4D 44 |OK MD|"},
        // A HART reply: preamble, delimiter, address, command; control and high bytes as ".".
        BlockCase{"binary",
                  EntryKind::Received,
                  {0xFF, 0xFF, 0x06, 0x80, 0x00, 0x0E, 0x7E, 0x7F, 0x1F, 0x20, 0x0A, 0x0D},
                  "2024-08-20 14:03:07.123 RX 12 bytes: FF FF 06 80 00 0E 7E 7F 1F 20 0A 0D "
                  "|......~.. ..|"},
        BlockCase{"not_sent", EntryKind::NotSent, bytesOf("QQQ#QX#"),
                  "2024-08-20 14:03:07.123 -- not sent, port closed: 7 bytes: 51 51 51 23 51 58 "
                  "23 |QQQ#QX#|"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(BlockEntryText, LargestBlockIsOneLineWithEveryByte) {
    // 2048 bytes, the most the serial component delivers at once: 0x00..0xFF eight times.
    std::vector<std::uint8_t> block(2048);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i % 256);
    const std::string line = entryText(bytesEntry(kTime, EntryKind::Received, block));

    const std::string head = "2024-08-20 14:03:07.123 RX 2048 bytes: 00 01 02";
    ASSERT_EQ(line.substr(0, head.size()), head);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    // The head "2024-08-20 14:03:07.123 RX 2048 bytes:" is 38 characters, then " XX" per byte,
    // " |", 2048 characters and "|".
    const std::size_t hexEnd = 38 + 2048 * 3;
    ASSERT_EQ(line.size(), hexEnd + 2 + 2048 + 1);
    EXPECT_EQ(line.substr(hexEnd - 6, 8), " FE FF |");
    const std::string chars = line.substr(hexEnd + 2, 2048);
    EXPECT_EQ(chars.substr(0, 32), std::string(32, '.'));       // 0x00..0x1F
    EXPECT_EQ(chars.substr(0x20, 4), " !\"#");                  // 0x20..0x23
    EXPECT_EQ(chars.substr(0x41, 3), "ABC");                    // 0x41..0x43
    EXPECT_EQ(chars.substr(0x7E, 2), "~.");                     // 0x7E, 0x7F
    EXPECT_EQ(chars.substr(0x80, 128), std::string(128, '.'));  // 0x80..0xFF
    EXPECT_EQ(chars.substr(7 * 256 + 0x30, 3), "012");          // the last round alike
    EXPECT_EQ(line.back(), '|');
}

struct EventCase {
    const char* name;
    std::string text;
    std::string expected;
};

void PrintTo(const EventCase& c, std::ostream* out) { *out << c.name; }

class EventEntryText : public ::testing::TestWithParam<EventCase> {};

TEST_P(EventEntryText, StaysOneLine) {
    const EventCase& c = GetParam();
    EXPECT_EQ(entryText(eventEntry(kTime, c.text)), "2024-08-20 14:03:07.123 -- " + c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Events, EventEntryText,
    ::testing::Values(
        EventCase{"plain", "message: Connection Timeout!", "message: Connection Timeout!"},
        EventCase{"trailing_blank", "message: File handle is not a comm handle ",
                  "message: File handle is not a comm handle "},
        EventCase{"line_breaks", "message: Error opening serial port\n\nCOM1: Permission denied",
                  "message: Error opening serial port\\n\\nCOM1: Permission denied"},
        EventCase{"controls",
                  std::string("a\tb\rc\x07"
                              "d\x7F",
                              8),
                  "a\\tb\\rc\\x07d\\x7F"},
        EventCase{"zero_byte", std::string("a\0b", 3), "a\\x00b"},
        EventCase{"backslash", "C:\\COM3", "C:\\\\COM3"},
        EventCase{"utf8_kept", "port opened: /dev/ttyUSB0 \u00B7 9600 8E1",
                  "port opened: /dev/ttyUSB0 \u00B7 9600 8E1"},
        EventCase{"utf8_of_every_length", "\u00E9 \u20AC \U0001F600", "\u00E9 \u20AC \U0001F600"},
        // A reply's bytes in a message are not always text: each byte that is no part of a
        // well-formed UTF-8 character is an escape, so the log file stays valid UTF-8.
        EventCase{"bytes_not_text", "reply: QV:\xFF\xFE\x80", "reply: QV:\\xFF\\xFE\\x80"},
        EventCase{"cut_character", "ab\xE2\x82", "ab\\xE2\\x82"},
        EventCase{"overlong_slash", "\xC0\xAF", "\\xC0\\xAF"},
        EventCase{"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        EventCase{"above_unicode", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        EventCase{"c1_control",
                  "a\xC2\x85"
                  "b",
                  "a\\xC2\\x85b"}),
    [](const auto& param) { return std::string(param.param.name); });

// The pane sizes its column from entryTextSize() without making every line's text.
TEST(EntryTextSize, IsTheTextsSizeForEveryCountKindAndStamp) {
    const LocalTime stamps[] = {kTime, LocalTime{12345, 1, 2, 3, 4, 5, 6},
                                LocalTime{2024, -1, 100, 0, 0, 0, 1000}};
    const EntryKind kinds[] = {EntryKind::Sent, EntryKind::Received, EntryKind::NotSent};
    for (const LocalTime& stamp : stamps) {
        for (const EntryKind kind : kinds) {
            for (const std::size_t count :
                 std::initializer_list<std::size_t>{0, 1, 2, 9, 10, 99, 100, 999, 1000, 2048}) {
                const LogEntry entry =
                    bytesEntry(stamp, kind, std::vector<std::uint8_t>(count, 0x41));
                EXPECT_EQ(entryTextSize(entry), entryText(entry).size())
                    << "count " << count << ", year " << stamp.year;
            }
        }
        const LogEntry event = eventEntry(stamp, "message: a\nb\x01 \u00B7");
        EXPECT_EQ(entryTextSize(event), entryText(event).size());
    }
}

TEST(EntryTime, FieldsArePaddedToFixedWidth) {
    const LocalTime early{2025, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(entryText(eventEntry(early, "x")), "2025-01-02 03:04:05.006 -- x");
    EXPECT_EQ(timeOfDayText(early), "03:04:05.006");
    EXPECT_EQ(timeOfDayText(LocalTime{2024, 12, 31, 23, 59, 59, 999}), "23:59:59.999");
}

TEST(EntryTime, NowIsAValidLocalTime) {
    const LocalTime now = localTimeNow();
    EXPECT_GE(now.year, 2024);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12);
    EXPECT_TRUE(now.day >= 1 && now.day <= 31);
    EXPECT_TRUE(now.hour >= 0 && now.hour <= 23);
    EXPECT_TRUE(now.minute >= 0 && now.minute <= 59);
    EXPECT_TRUE(now.second >= 0 && now.second <= 60);
    EXPECT_TRUE(now.millisecond >= 0 && now.millisecond <= 999);
}

TEST(PortSettingsText, NameBaudAndFrame) {
    struct Case {
        PortSettings settings;
        std::string expected;
    };
    const Case cases[] = {
        {{"/dev/ttyUSB0", 9600, Parity::Even}, "/dev/ttyUSB0 \u00B7 9600 8E1"},
        {{"COM3", 19200, Parity::None}, "COM3 \u00B7 19200 8N1"},
        {{"/dev/pts/7", 115200, Parity::Odd}, "/dev/pts/7 \u00B7 115200 8O1"},
    };
    for (const Case& c : cases) EXPECT_EQ(portSettingsText(c.settings), c.expected);
}

}  // namespace
}  // namespace kt730::sessionlog
