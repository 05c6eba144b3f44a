/*
 * Turns bytes into display text: hexadecimal pairs, each followed by a blank, for the send and
 * reply fields, and printable characters or dots for the session log.
 */
#include "link/hex_text.h"

#include <string_view>

namespace kt730 {

namespace {
constexpr std::string_view kHexDigits = "0123456789ABCDEF";
}

std::string byteToHex(int value) {
    if (value < 0 || value > 255) {
        return ".";
    }
    // 171 gives kHexDigits[10] and kHexDigits[11], which is "AB".
    return {kHexDigits[static_cast<std::size_t>(value / 16)],
            kHexDigits[static_cast<std::size_t>(value % 16)]};
}

std::string hexPairs(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size() * 3);
    for (const std::uint8_t b : bytes) {
        text += byteToHex(b);
        text += ' ';
    }
    return text;
}

std::string barText(std::span<const std::uint8_t> bytes) {
    std::string text(bytes.size(), '.');
    for (std::size_t k = 0; k < bytes.size(); ++k) text[k] = barChar(bytes[k]);
    return text;
}

}  // namespace kt730
