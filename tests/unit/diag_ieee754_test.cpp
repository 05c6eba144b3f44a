// The IEEE 754 calculator: reading the typed bytes and the value text it shows.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "diag/ieee754_input.h"
#include "link/user_error.h"

namespace kt730 {
namespace {

using Bytes = std::array<std::uint8_t, 4>;

TEST(ReadIeee754Input, ReadsUpToFourGroups) {
    struct Case {
        std::string_view text;
        Bytes bytes;
    };
    constexpr Case kCases[] = {
        {"41 20 00 00", {0x41, 0x20, 0x00, 0x00}},
        {"3D CC CC CD", {0x3D, 0xCC, 0xCC, 0xCD}},
        {"41 20", {0x41, 0x20, 0x00, 0x00}},  // missing low-order bytes are zero
        {"FF", {0xFF, 0x00, 0x00, 0x00}},
        {"41 20 00 00 12 34", {0x41, 0x20, 0x00, 0x00}},  // later groups are only checked
        {"09 AF 7B 0E", {0x09, 0xAF, 0x7B, 0x0E}},
    };
    for (const Case& c : kCases) {
        const Ieee754Input input = readIeee754Input(c.text);
        EXPECT_EQ(input.message, "") << c.text;
        EXPECT_EQ(input.bytes, c.bytes) << c.text;
    }
}

TEST(ReadIeee754Input, RefusesBadSpacingAndDigits) {
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    constexpr Case kCases[] = {
        {"41200000", kWithoutSpacesMessage},
        {"41-20-00-00", kWithoutSpacesMessage},
        {"41 20 00 00 1G", kInvalidCharactersMessage},  // every group is checked
        {"41  20 00", kWithoutSpacesMessage},           // a blank too many shifts the groups
        {"41 2g 00 00", kInvalidCharactersMessage},
        {"3f 80 00 00", kInvalidCharactersMessage},   // lower case is not a digit here
        {"41 20 00 00 ", kInvalidCharactersMessage},  // the group after the blank is empty
        {"41 20 00 0", kInvalidCharactersMessage},
        {"", kInvalidCharactersMessage},
        {"4", kInvalidCharactersMessage},
        {"4G 1", kInvalidCharactersMessage},
        {"41 20 00 \x7F"
         "0",
         kInvalidCharactersMessage},  // a character outside ASCII
        // The spacing is checked before any digit.
        {"ZZ-ZZ", kWithoutSpacesMessage},
    };
    for (const Case& c : kCases) {
        const Ieee754Input input = readIeee754Input(c.text);
        EXPECT_EQ(input.message, c.message) << "'" << c.text << "'";
        EXPECT_EQ(input.bytes, (Bytes{})) << "'" << c.text << "'";
    }
}

TEST(CalculatorText, ShowsTenCharactersUnlessThatChangesTheValue) {
    struct Case {
        Bytes bytes;
        std::string_view text;
    };
    constexpr Case kCases[] = {
        {{0x41, 0x20, 0x00, 0x00}, "10"},
        {{0xC2, 0xC8, 0x00, 0x00}, "-100"},
        {{0x3D, 0xCC, 0xCC, 0xCD}, "0.10000000"},  // 0.100000001490116
        {{0x42, 0xF6, 0xE9, 0x79}, "123.456001"},  // 123.456001281738
        {{0xC0, 0x49, 0x0F, 0xDB}, "-3.1415927"},  // -3.14159274101257
        {{0xFF, 0xFF, 0xFF, 0xFF}, "NAN"},
        {{0x7F, 0x80, 0x00, 0x00}, "INF"},
        {{0x80, 0x00, 0x00, 0x00}, "0"},
        // Cutting would drop the exponent or integer digits: the whole text.
        {{0x38, 0xD1, 0xB7, 0x17}, "9.99999974737875E-5"},
        {{0x7F, 0x7F, 0xFF, 0xFF}, "3.40282346638529E38"},
        {{0x50, 0x15, 0x02, 0xF9}, "10000000000"},  // 10^10
        {{0x00, 0x00, 0x00, 0x01}, "1.40129846432482E-45"},
        {{0xFF, 0x00, 0x00, 0x00}, "-1.70141183460469E38"},  // "FF" alone
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(calculatorText(c.bytes), c.text);
    }
}

TEST(CalculatorText, SignallingNanFails) {
    EXPECT_THROW((void)calculatorText({0x7F, 0x80, 0x00, 0x01}), UserError);
    EXPECT_THROW((void)calculatorText({0xFF, 0xBF, 0xFF, 0xFF}), UserError);
}

}  // namespace
}  // namespace kt730
