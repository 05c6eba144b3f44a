/*
 * Checks the byte-level helpers that build command text: single digit bytes, fixed-width digit
 * groups, zero-padded numbers, range-checked parsing of typed integers and the largest value a
 * digit count holds. The digit helpers add each digit to '0' using C++'s truncating division and
 * keep only the low 8 bits, so out-of-range input gives the bytes shown rather than an error. Each
 * test walks a table of cases and names the input on failure.
 */
#include "link/command_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "link/user_error.h"

namespace kt730 {
namespace {

// Copies the bytes into a std::string so they compare directly with the expected text.
template <std::size_t N>
std::string asText(const std::array<std::uint8_t, N>& bytes) {
    return {bytes.begin(), bytes.end()};
}

TEST(IndexDigit, IsTheIndexAddedToTheDigitZero) {
    struct Case {
        int index;
        std::uint8_t byte;
    };
    // Worked examples: -1 gives '0' - 1, the byte before '0'; 208 gives 48 + 208 = 256, whose low
    // 8 bits are 0.
    constexpr Case kCases[] = {
        {0, '0'},    {5, '5'}, {9, '9'}, {-1, '/'},  // no selection
        {10, ':'},                                   // past the digits
        {208, 0x00},                                 // 256 kept to its low 8 bits
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(indexDigit(c.index), c.byte) << "index " << c.index;
    }
}

struct DigitsCase {
    std::int32_t value;
    std::string_view text;
};

// The hundreds digit is value / 100 with no further % 10, so 1000 gives 10 + '0', the byte after
// '9'. 25600 / 100 is 256, and 256 + 48 = 304 keeps its low byte, 48, which is '0'. For -5,
// division and remainder truncate toward zero, so the tens digit is 0 and the ones digit is -5.
TEST(ThreeDigits, TruncatingDivisionKeptToEightBits) {
    constexpr DigitsCase kCases[] = {
        {0, "000"},     {5, "005"},   {7, "007"},
        {123, "123"},   {999, "999"}, {1000, ":00"},  // the hundreds digit runs past '9'
        {-5, "00+"},                                  // remainder -5 gives '0' - 5
        {-123, "/.-"},                                // each digit negative
        {25600, "000"},                               // 256 + '0' wraps to '0'
    };
    for (const DigitsCase& c : kCases) {
        EXPECT_EQ(asText(threeDigits(c.value)), c.text) << "value " << c.value;
    }
}

// The same rule over five places: 100000 / 10000 is 10, one past '9'; -1 leaves only the ones
// digit at -1.
TEST(FiveDigits, TruncatingDivisionKeptToEightBits) {
    constexpr DigitsCase kCases[] = {
        {0, "00000"},     {12, "00012"},     {40001, "40001"}, {65535, "65535"},
        {99999, "99999"}, {100000, ":0000"}, {-1, "0000/"},
    };
    for (const DigitsCase& c : kCases) {
        EXPECT_EQ(asText(fiveDigits(c.value)), c.text) << "value " << c.value;
    }
}

// Width counts digits only and the minus sign comes in front, so -123 at width 8 is nine
// characters long. A width smaller than the number never cuts it, and the int32 minimum prints in
// full.
TEST(ZeroPadded, AtLeastWidthDigitsWithTheSignInFront) {
    struct Case {
        std::int32_t value;
        int width;
        std::string_view text;
    };
    constexpr Case kCases[] = {
        {123, 8, "00000123"},
        {0, 8, "00000000"},
        {12345678, 8, "12345678"},
        {123456789, 8, "123456789"},  // a ninth digit is kept
        {-123, 8, "-00000123"},
        {7, 3, "007"},
        {-7, 3, "-007"},
        {104, 3, "104"},
        {5, 0, "5"},
        {std::numeric_limits<std::int32_t>::min(), 8, "-2147483648"},
        {std::numeric_limits<std::int32_t>::max(), 12, "002147483647"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(zeroPadded(c.value, c.width), c.text) << c.value << " width " << c.width;
    }
}

// The text is parsed first, accepting leading blanks and a $ hexadecimal prefix. A text that fails
// parsing gets the integer message without the field name; a parsed value outside low..high gets a
// message naming the field, the range and the text as typed. For example, $3E7 is 999 and
// accepted, while $3E8 is 1000 and refused, quoted as $3E8.
TEST(NumberInRange, TheIntegerRuleThenTheRangeNamingTheField) {
    struct Case {
        std::string_view text;
        std::int32_t low;
        std::int32_t high;
        std::int32_t value;      // when `error` is empty
        std::string_view error;  // the refusal's text
    };
    constexpr Case kCases[] = {
        {"0", 0, 999, 0, ""},
        {"999", 0, 999, 999, ""},
        {"  $3E7", 0, 999, 999, ""},  // blanks and hexadecimal as the integer rule takes them
        {"1000", 0, 999, 0, "Meter Polling Interval must be from 0 to 999, not '1000'"},
        {"-1", 0, 999, 0, "Meter Polling Interval must be from 0 to 999, not '-1'"},
        {"$3E8", 0, 999, 0, "Meter Polling Interval must be from 0 to 999, not '$3E8'"},
        {"2147483647", 0, 999, 0, "Meter Polling Interval must be from 0 to 999, not '2147483647'"},
        {"1e3", 0, 999, 0, "'1e3' is not a valid integer value"},  // not a number at all
        {"", 0, 999, 0, "'' is not a valid integer value"},
    };
    for (const Case& c : kCases) {
        if (c.error.empty()) {
            EXPECT_EQ(numberInRange(c.text, c.low, c.high, "Meter Polling Interval"), c.value)
                << c.text;
            continue;
        }
        // A refusal arrives as a UserError; returning normally for these rows counts as a failure.
        try {
            numberInRange(c.text, c.low, c.high, "Meter Polling Interval");
            ADD_FAILURE() << "'" << c.text << "' was taken";
        } catch (const UserError& e) {
            EXPECT_EQ(std::string_view(e.what()), c.error);
        }
    }
}

// n digits hold at most 10^n - 1.
TEST(LargestOfDigits, AllNines) {
    EXPECT_EQ(largestOfDigits(2), 99);
    EXPECT_EQ(largestOfDigits(3), 999);
    EXPECT_EQ(largestOfDigits(5), 99999);
}

}  // namespace
}  // namespace kt730
