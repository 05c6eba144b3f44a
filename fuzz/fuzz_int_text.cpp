// The integer text rule on any text, against a second reading of the rule written from its
// description: both must agree on every text, and a refusal carries the conversion message.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "link/int_text.h"
#include "link/user_error.h"

namespace {

// Leading blanks; an optional "-" or "+"; decimal digits, or hexadecimal digits after "$", "x",
// "X", "0x" or "0X"; the value within a signed 32-bit integer.
std::optional<std::int64_t> referenceValue(std::string_view text) {
    constexpr std::int64_t kLowest = -2147483648LL;
    constexpr std::int64_t kHighest = 2147483647LL;
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string_view::npos) return std::nullopt;
    bool negative = false;
    if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
    std::string_view digits = text.substr(i);
    int base = 10;
    for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (digits.starts_with(prefix)) {
            digits.remove_prefix(prefix.size());
            base = 16;
            break;
        }
    }
    if (digits.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : digits) {
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0) return std::nullopt;
        value = value * base + d;
        if (value > kHighest + 1) return std::nullopt;  // beyond any 32-bit magnitude
    }
    if (negative) value = -value;
    if (value < kLowest || value > kHighest) return std::nullopt;
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int64_t> expected = referenceValue(text);
    try {
        const std::int32_t value = kt730::textToInt(text);
        if (!expected || *expected != value) __builtin_trap();
    } catch (const kt730::UserError& e) {
        // The message as a C string: a zero byte in the text (a reply character) ends it there.
        const std::string message = kt730::notAnIntegerMessage(text);
        if (expected || std::string_view(e.what()) != std::string_view(message.c_str())) {
            __builtin_trap();
        }
    }
    return 0;
}
