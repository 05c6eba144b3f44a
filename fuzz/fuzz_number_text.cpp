// Number text of any four bytes: a bounded text or the floating-point error, nothing else; and the
// cut to a field's width, on those texts and on any other, drops fraction digits only.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "hart/hart_reply.h"
#include "link/number_text.h"
#include "link/user_error.h"

namespace {

constexpr std::size_t kValueBytes = 4;
constexpr std::size_t kLongestNumberText = 24;
constexpr std::size_t kWidthChoices = 32;

// The cut gives the whole text, or its first `width` characters where those hold the decimal
// point and the text has no exponent.
void checkCut(std::string_view text, std::size_t width) {
    const std::string cut = kt730::cutNumberText(text, width);
    if (cut == text) return;
    const std::string_view kept = text.substr(0, width);
    if (cut != kept || kept.find('.') == std::string_view::npos ||
        text.find('E') != std::string_view::npos) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kValueBytes + 1) return 0;
    const std::size_t width = data[kValueBytes] % kWidthChoices;
    try {
        const std::string text = kt730::singleToText(data[0], data[1], data[2], data[3]);
        if (text.empty() || text.size() > kLongestNumberText) __builtin_trap();
        checkCut(text, width);
        const std::span<const std::uint8_t, kValueBytes> value(data, kValueBytes);
        if (kt730::hart::showHartVariable(value).size() > kLongestNumberText) __builtin_trap();
    } catch (const kt730::UserError&) {
    }
    checkCut(std::string_view(reinterpret_cast<const char*>(data + kValueBytes + 1),
                              size - kValueBytes - 1),
             width);
    return 0;
}
