/*
 * Checks the hex text helpers. byteToHex turns an int into two upper-case hex digits, or "." when
 * the int lies outside 0..255. hexPairs writes each byte as a pair followed by one blank. barText
 * keeps printable ASCII 0x20..0x7E as it is and puts "." for any other byte. Empty input gives
 * empty text.
 */
#include "link/hex_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace kt730 {
namespace {

TEST(ByteToHex, TwoUpperCaseDigitsOrAPointOutOfRange) {
    struct Case {
        int value;
        std::string_view text;
    };
    // 256 and -1 sit just past each end of the byte range, so both give ".".
    constexpr Case kCases[] = {{0, "00"},   {9, "09"},  {10, "0A"}, {16, "10"}, {171, "AB"},
                               {255, "FF"}, {256, "."}, {-1, "."},  {1000, "."}};
    for (const Case& c : kCases) {
        EXPECT_EQ(byteToHex(c.value), c.text) << "value " << c.value;
    }
}

TEST(HexPairs, EachPairIsFollowedByOneBlank) {
    constexpr std::array<std::uint8_t, 2> kTwo = {0x02, 0x80};
    EXPECT_EQ(hexPairs(kTwo), "02 80 ");

    constexpr std::array<std::uint8_t, 5> kFrameEnd = {0xFF, 0x02, 0x00, 0xAB, 0x0F};
    EXPECT_EQ(hexPairs(kFrameEnd), "FF 02 00 AB 0F ");

    EXPECT_EQ(hexPairs({}), "");
}

TEST(BarText, PrintableAsciiStandsOtherBytesAreDots) {
    constexpr std::array<std::uint8_t, 8> kMixed = {0x1F, 0x20, 'Q', 0x7E, 0x7F, 0x80, 0xFF, 0x00};
    EXPECT_EQ(barText(kMixed), ". Q~....");
    EXPECT_EQ(barText({}), "");
}

}  // namespace
}  // namespace kt730
