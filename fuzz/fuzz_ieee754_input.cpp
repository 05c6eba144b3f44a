// The IEEE 754 calculator's typed input, any text: either one of its two messages, or four bytes
// whose shown value is a bounded number text (or the floating-point error of a signalling NaN).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "diag/ieee754_input.h"
#include "link/user_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kLongestNumberText = 24;  // "-1.17549435082229E-38" and its kind
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const kt730::Ieee754Input input = kt730::readIeee754Input(text);
    if (!input.message.empty()) {
        if (input.message != kt730::kWithoutSpacesMessage &&
            input.message != kt730::kInvalidCharactersMessage) {
            __builtin_trap();
        }
        return 0;
    }
    try {
        const std::string shown = kt730::calculatorText(input.bytes);
        if (shown.empty() || shown.size() > kLongestNumberText) __builtin_trap();
    } catch (const kt730::UserError&) {
    }
    return 0;
}
