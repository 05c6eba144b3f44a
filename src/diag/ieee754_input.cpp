/*
 * Reads the calculator's typed hexadecimal groups into four bytes, checking blanks first and
 * digits second, and turns four bytes into the calculator's shortened number text.
 */
#include "diag/ieee754_input.h"

#include <cstddef>
#include <optional>

#include "link/number_text.h"

namespace kt730 {

namespace {

constexpr std::size_t kGroupWidth = 3;  // two digits and a blank
constexpr std::size_t kBlankInGroup = 2;
constexpr std::size_t kValueBytes = 4;
constexpr int kDigitBase = 16;
constexpr int kLetterDigitBase = 10;

std::optional<int> hexDigit(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return std::nullopt;
    const char c = text[pos];
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + kLetterDigitBase;
    return std::nullopt;
}

}  // namespace

Ieee754Input readIeee754Input(std::string_view text) {
    Ieee754Input input;
    // Counts only whole three-character groups. "41 20 00 00" has 11 characters, which gives 3,
    // and the loop below then reads four groups, the last one starting after the final blank.
    const std::size_t groups = text.size() / kGroupWidth;
    for (std::size_t g = 0; g < groups; ++g) {
        if (text[g * kGroupWidth + kBlankInGroup] != ' ') {
            input.message = kWithoutSpacesMessage;
            return input;
        }
    }
    bool valid = true;
    // This reads one group past the whole ones. An empty text reads position 0, which is missing,
    // and is refused. "41 " leaves group 1 with no digits and is refused too.
    for (std::size_t g = 0; g <= groups; ++g) {
        const auto high = hexDigit(text, g * kGroupWidth);
        const auto low = hexDigit(text, g * kGroupWidth + 1);
        if (!high || !low) {
            valid = false;
        } else if (g < kValueBytes) {
            input.bytes[g] = static_cast<std::uint8_t>(*high * kDigitBase + *low);
        }
    }
    if (!valid) {
        // On failure no partial bytes are kept.
        input.bytes = {};
        input.message = kInvalidCharactersMessage;
    }
    return input;
}

std::string calculatorText(const std::array<std::uint8_t, 4>& bytes) {
    return cutNumberText(singleToText(bytes[0], bytes[1], bytes[2], bytes[3]), kCalculatorWidth);
}

}  // namespace kt730
