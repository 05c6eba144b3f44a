#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kt730 {

inline constexpr std::string_view kWithoutSpacesMessage = "Input Data Without Spaces";
inline constexpr std::string_view kInvalidCharactersMessage =
    "Invalid characters, please re-enter!";

// The characters the calculator's result field shows of the number text.
inline constexpr std::size_t kCalculatorWidth = 10;

struct Ieee754Input {
    std::array<std::uint8_t, 4> bytes{};  // most significant first; missing groups are zero
    std::string_view message;             // one of the two messages above on failure
};

// The calculator's input: groups of two upper-case hexadecimal digits, each but the last followed
// by one blank ("41 20 00 00"). Every third character must be a blank, else kWithoutSpacesMessage.
// Then the groups up to and including the one that starts after the last blank are read: a digit
// outside 0-9 and A-F, or one missing because the text ended, gives kInvalidCharactersMessage. The
// first four groups are the bytes; later groups are only checked. One character per byte: a
// character outside ASCII must arrive as a byte that is neither a digit nor a blank.
Ieee754Input readIeee754Input(std::string_view text);

// The value of the four bytes as the calculator shows it: the number text, cut to its field only
// where that drops fraction digits alone. A signalling NaN throws UserError.
std::string calculatorText(const std::array<std::uint8_t, 4>& bytes);

}  // namespace kt730
