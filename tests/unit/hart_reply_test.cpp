/*
 * Checks the HART reply readers against raw receive areas: finding a frame by its last preamble
 * byte and delimiter within a reply length, reading identification and command 3 variable groups,
 * counting variables from the byte count, and turning four float bytes into display text. The
 * helper builders assemble areas byte by byte, so a case can cut the area, shift it with noise or
 * change one byte. Each reader is expected to return nothing rather than read past the span it
 * gets, and the text conversion throws UserError on a signalling NaN led by FF.
 */
#include "hart/hart_reply.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "hart/hart_frame.h"
#include "link/user_error.h"

namespace kt730::hart {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Short names for the two reply delimiters, so the byte tables stay readable.
constexpr std::uint8_t kShort = kShortReplyDelimiter;
constexpr std::uint8_t kLong = kLongReplyDelimiter;

// The scan checks positions 0 through replyLength - 5 for 0xFF followed by the delimiter, and
// returns the first hit. A length of 4 scans nothing; a length of 6 scans only 0 and 1, so a pair
// starting at 2 is missed.
TEST(FindHartReply, FindsTheLastPreambleByteBeforeTheDelimiter) {
    struct Case {
        const char* what;
        Bytes area;
        std::size_t replyLength;
        std::uint8_t delimiter;
        std::optional<std::size_t> position;
    };
    const Case cases[] = {
        {"four bytes are too few", {0xFF, kShort, 0x80, 0x00}, 4, kShort, std::nullopt},
        {"four counted bytes, even with more in the area",
         {0xFF, kShort, 0x80, 0x00, 0x00, 0x00},
         4,
         kShort,
         std::nullopt},
        {"five bytes, match at 0", {0xFF, kShort, 0x80, 0x00, 0x00}, 5, kShort, 0},
        {"preamble run: its last byte",
         {0xFF, 0xFF, 0xFF, kLong, 0x80, 0x00, 0x00, 0x00, 0x00},
         9,
         kLong,
         2},
        {"other delimiter", {0xFF, kLong, 0x80, 0x00, 0x00, 0x00}, 6, kShort, std::nullopt},
        {"first of two matches",
         {0x00, 0xFF, kShort, 0xFF, kShort, 0x00, 0x00, 0x00},
         8,
         kShort,
         1},
        {"last scanned position is length - 5",
         {0x00, 0xFF, kShort, 0x00, 0x00, 0x00},
         6,
         kShort,
         1},
        {"a match at length - 4 is not scanned",
         {0x00, 0x00, 0xFF, kShort, 0x00, 0x00},
         6,
         kShort,
         std::nullopt},
        {"a match beyond the reply length is ignored",
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, kLong, 0x00, 0x00},
         6,
         kLong,
         std::nullopt},
        {"delimiter without preamble byte",
         {kShort, 0xFF, 0x00, 0x00, 0x00},
         5,
         kShort,
         std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findHartReply(c.area, c.replyLength, c.delimiter), c.position) << c.what;
    }
}

// The 6-byte span hides the delimiter at index 6. Even with a reply length of 255, the scan stays
// inside the span it is given, while the full 7-byte array finds 0xFF at 5.
TEST(FindHartReply, ReadsNothingPastTheReceiveArea) {
    // The byte after the area would complete a match; a reply length larger than the area
    // must not reach it.
    const std::array<std::uint8_t, 7> memory = {0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, kLong};
    const std::span<const std::uint8_t> area(memory.data(), 6);
    EXPECT_EQ(findHartReply(area, 255, kLong), std::nullopt);
    EXPECT_EQ(findHartReply(memory, 255, kLong), 5u);
}

// Variable 1 is counted at any byte count, and the count steps up at 12, 17 and 22, then stays at
// four however large the byte count is.
TEST(HartVariableCount, FollowsTheByteCount) {
    struct Case {
        std::uint8_t byteCount;
        int variables;
    };
    constexpr Case kCases[] = {
        {0, 1},  {2, 1},  {11, 1},  // variable 1 is always read
        {12, 2}, {16, 2},           // ... variable 2 from 12
        {17, 3}, {21, 3},           // ... variable 3 from 17
        {22, 4}, {26, 4}, {255, 4},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(hartVariableCount(c.byteCount), c.variables) << "byte count " << +c.byteCount;
    }
}

// The four bytes are a big-endian IEEE single: 41 20 00 00 is 1.25 × 2^3 = 10. Fraction digits are
// cut to nine characters, so 0.100000001490116 becomes "0.1000000". The whole text is kept when
// cutting would lose exponent or integer digits. Infinities and NaNs led by 7F show as "00000000".
TEST(ShowHartVariable, CutsFractionDigitsToNineCharacters) {
    struct Case {
        std::array<std::uint8_t, 4> value;
        std::string_view text;
    };
    constexpr Case kCases[] = {
        {{0x41, 0x20, 0x00, 0x00}, "10"},         // short texts are not padded
        {{0x3D, 0xCC, 0xCC, 0xCD}, "0.1000000"},  // 0.100000001490116
        {{0x46, 0x40, 0xE6, 0xB6}, "12345.677"},  // 12345.677734375
        {{0xC2, 0xC8, 0x00, 0x00}, "-100"},       // the sign stays
        // Cutting would drop the exponent or integer digits: the whole text.
        {{0x60, 0xAD, 0x78, 0xEC}, "1.00000002004088E20"},
        {{0x38, 0xD1, 0xB7, 0x17}, "9.99999974737875E-5"},
        {{0x50, 0x15, 0x02, 0xF9}, "10000000000"},
        {{0xBD, 0xCC, 0xCC, 0xCD}, "-0.100000"},  // the sign takes one of the nine
        {{0x7F, 0xA0, 0x00, 0x00}, "00000000"},   // HART "not a number"
        {{0x7F, 0x80, 0x00, 0x00}, "00000000"},   // +INF, not converted
        {{0x7F, 0x80, 0x00, 0x01}, "00000000"},   // signalling, but led by 7F: not converted
        {{0xFF, 0xC0, 0x00, 0x00}, "NAN"},        // quiet NaN led by FF is converted
        {{0xFF, 0x80, 0x00, 0x00}, "-INF"},       // negative infinity
        {{0x80, 0x00, 0x00, 0x00}, "0"},          // negative zero
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(showHartVariable(c.value), c.text) << "expected " << c.text;
    }
}

// Both ends of the signalling range led by FF, from FF 80 00 01 to FF BF FF FF, throw instead of
// producing text.
TEST(ShowHartVariable, SignallingNanLedByFFFails) {
    constexpr std::array<std::uint8_t, 4> kFirst = {0xFF, 0x80, 0x00, 0x01};
    constexpr std::array<std::uint8_t, 4> kLast = {0xFF, 0xBF, 0xFF, 0xFF};
    EXPECT_THROW(showHartVariable(kFirst), UserError);
    EXPECT_THROW(showHartVariable(kLast), UserError);
}

// A short identification reply after `lead` bytes of noise: two preambles, the frame through the
// third device id byte (manufacturer 0x26, device type 0x06, 5 preambles, id 01 02 03), the
// check byte left off.
Bytes identificationReply(std::size_t lead = 0) {
    // `lead` zero bytes come first, so the frame, and its last preamble byte, shift right by
    // `lead`.
    Bytes area(lead, 0x00);
    const Bytes frame = {0xFF, 0xFF, kShort, 0x80, 0x00, 0x0E, 0x00, 0x00, 0xFE, 0x26,
                         0x06, 0x05, 0x05,   0x01, 0x01, 0x00, 0x00, 0x01, 0x02, 0x03};
    area.insert(area.end(), frame.begin(), frame.end());
    return area;
}

// With three bytes of noise, the last preamble sits at 4. A reply length of 9 scans positions up
// to 4 and finds it; a length of 8 stops at 3. The fields themselves are read from the area
// whatever the reply length.
TEST(DecodeIdentification, ReadsTheFieldsOrNothingWhereTheyDoNotFit) {
    const Identification expected{0x26, 0x06, 0x05, {0x01, 0x02, 0x03}};
    const Bytes reply = identificationReply(3);
    struct Case {
        const char* what;
        Bytes area;
        std::size_t replyLength;
        std::optional<Identification> id;
    };
    const Case cases[] = {
        {"whole frame", identificationReply(), identificationReply().size(), expected},
        {"after noise", reply, reply.size(), expected},
        {"the reply length bounds the search, not the fields", reply, 4 + 5, expected},
        {"reply length below the frame start", reply, 4 + 4, std::nullopt},
        {"last id byte cut off", Bytes(reply.begin(), reply.end() - 1), reply.size() - 1,
         std::nullopt},
        {"a long frame is no identification",
         [] {
             Bytes b = identificationReply();
             // Index 2 is the delimiter in the frame without noise; a long delimiter there means
             // no short identification is found.
             b[2] = kLong;
             return b;
         }(),
         20, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeIdentification(c.area, c.replyLength), c.id) << c.what;
    }
    // uniqueId joins the three id bytes big-endian.
    EXPECT_EQ(expected.uniqueId(), 0x010203u);
    EXPECT_EQ((Identification{0, 0, 0, {0xFF, 0xFE, 0xFD}}).uniqueId(), 0xFFFEFDu);
}

// Offsets at or past the end, including the largest size_t, where adding the field offset would
// wrap, must give nothing.
TEST(IdentificationAt, ReadsNothingPastTheArea) {
    const Bytes reply = identificationReply();
    // m is the last preamble byte; the third id byte stands 18 bytes after it.
    EXPECT_TRUE(identificationAt(reply, 1));
    // Keeping 19 bytes ends the span one byte before the third id byte at 1 + 18.
    EXPECT_FALSE(identificationAt(std::span(reply).first(1 + 18), 1));
    EXPECT_FALSE(identificationAt(reply, reply.size()));
    EXPECT_FALSE(identificationAt(reply, std::numeric_limits<std::size_t>::max()));
}

// A long command 3 reply: one preamble, the header with `byteCount`, loop current 12.0, then the
// four groups (units 19, 32, 7, 57; values 10, 12.5, 21, `last`); `keep` cuts the area.
Bytes variablesArea(std::uint8_t byteCount, std::size_t keep = 1000,
                    std::array<std::uint8_t, 4> last = {0x3F, 0xC0, 0x00, 0x00}) {
    // Layout: preamble at 0, delimiter at 1, the five-byte address at 2–6, command at 7, byte
    // count at 8, status at 9–10, loop current at 11–14, then four groups of a unit byte and four
    // value bytes at 15, 20, 25 and 30, for 35 bytes in all.
    Bytes area = {0xFF,      kLong,   0xA6,    0x06,    0x01,   0x02, 0x03, 0x03,
                  byteCount, 0x00,    0x00,    0x41,    0x40,   0x00, 0x00,  // loop current 12
                  19,        0x41,    0x20,    0x00,    0x00,                // 10
                  32,        0x41,    0x48,    0x00,    0x00,                // 12.5
                  7,         0x41,    0xA8,    0x00,    0x00,                // 21
                  57,        last[0], last[1], last[2], last[3]};
    // keep only ever shortens the area, so 34 ends inside group 4 and 35 keeps it whole.
    area.resize(std::min(area.size(), keep));
    return area;
}

// The byte count chooses how many variables are returned, but all four groups must lie in the
// area. Byte count 11 with 35 bytes gives v1, while 34 bytes give nothing. A short delimiter also
// gives nothing.
TEST(DecodeDynamicVariables, TheByteCountSaysHowManyAndTheAreaMustHoldAllFour) {
    const HartVariable v1{19, {0x41, 0x20, 0x00, 0x00}};
    const HartVariable v2{32, {0x41, 0x48, 0x00, 0x00}};
    const HartVariable v3{7, {0x41, 0xA8, 0x00, 0x00}};
    const HartVariable v4{57, {0x3F, 0xC0, 0x00, 0x00}};
    using Variables = std::vector<HartVariable>;
    struct Case {
        const char* what;
        Bytes area;
        std::optional<Variables> variables;
    };
    const Case cases[] = {
        {"byte count 26: four", variablesArea(26), Variables{v1, v2, v3, v4}},
        {"byte count 0: variable 1 all the same", variablesArea(0), Variables{v1}},
        {"byte count 12: two", variablesArea(12), Variables{v1, v2}},
        {"byte count 17: three", variablesArea(17), Variables{v1, v2, v3}},
        {"area ends inside group 4", variablesArea(11, 34), std::nullopt},
        {"area ends with group 4", variablesArea(11, 35), Variables{v1}},
        {"a short frame",
         [] {
             Bytes b = variablesArea(26);
             b[1] = kShort;
             return b;
         }(),
         std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeDynamicVariables(c.area, c.area.size()), c.variables) << c.what;
    }
}

// Decoding keeps the raw bytes and succeeds; only asking variable 4 for its text throws, while
// variable 3 still reads "21".
TEST(DecodeDynamicVariables, ASignallingNanFailsAtItsOwnVariable) {
    const Bytes area = variablesArea(26, 1000, {0xFF, 0x80, 0x00, 0x01});
    const auto variables = decodeDynamicVariables(area, area.size());
    ASSERT_TRUE(variables);
    ASSERT_EQ(variables->size(), 4u);
    EXPECT_EQ((*variables)[2].text(), "21");
    EXPECT_THROW((void)(*variables)[3].text(), UserError);
}

// A header needs the 10 bytes through the first status byte; the current needs bytes through index
// 14; a group counts only if it is whole. The groupsInByteCount cases fit (byteCount - 6) / 5,
// capped at four: 11 gives 1, 25 gives 3, 10 gives 0.
TEST(VariablesReplyAt, ReadsWhatLiesInsideTheArea) {
    struct Case {
        const char* what;
        std::uint8_t byteCount;
        std::size_t keep;
        bool header;
        bool current;
        std::size_t groupsInFrame;
        std::size_t groupsInByteCount;
    };
    constexpr Case kCases[] = {
        {"whole", 26, 1000, true, true, 4, 4},
        {"header only", 26, 10, true, false, 0, 4},
        {"no response code", 26, 9, false, false, 0, 0},
        {"loop current, half a group", 26, 18, true, true, 0, 4},
        {"two groups in the frame", 26, 25, true, true, 2, 4},
        {"byte count below status and current", 5, 1000, true, true, 4, 0},
        {"byte count 10: a group short by one byte", 10, 1000, true, true, 4, 0},
        {"byte count 11: one group", 11, 1000, true, true, 4, 1},
        {"byte count 25: three groups", 25, 1000, true, true, 4, 3},
        {"byte count 255: never more than four", 255, 1000, true, true, 4, 4},
    };
    for (const Case& c : kCases) {
        const Bytes area = variablesArea(c.byteCount, c.keep);
        const auto reply = variablesReplyAt(area, 0);
        ASSERT_EQ(reply.has_value(), c.header) << c.what;
        // Without a header there are no fields left to check.
        if (!reply) continue;
        EXPECT_EQ(reply->command, 3) << c.what;
        EXPECT_EQ(reply->byteCount, c.byteCount) << c.what;
        EXPECT_EQ(reply->current.has_value(), c.current) << c.what;
        std::size_t groups = 0;
        while (groups < 4 && reply->variables[groups]) ++groups;
        EXPECT_EQ(groups, c.groupsInFrame) << c.what;
        EXPECT_EQ(reply->groupsInByteCount(), c.groupsInByteCount) << c.what;
    }
    // The loop current bytes 41 40 00 00 are 1.5 × 2^3 = 12.0.
    EXPECT_EQ(hartFloat(*variablesReplyAt(variablesArea(26), 0)->current), 12.0);
}

}  // namespace
}  // namespace kt730::hart
