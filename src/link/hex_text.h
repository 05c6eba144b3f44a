#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kt730 {

// A value 0..255 as two upper-case hexadecimal digits, high digit first; above 255 (or below 0)
// gives ".".
std::string byteToHex(int value);

// Each byte as its byteToHex pair followed by one blank ("02 80 " for {0x02, 0x80}).
std::string hexPairs(std::span<const std::uint8_t> bytes);

// A byte as the session log shows it between its bars: 0x20..0x7E as itself, any other as ".".
inline char barChar(std::uint8_t b) {
    return (b >= 0x20 && b <= 0x7E) ? static_cast<char>(b) : '.';
}

// Bytes as the session log shows them between its bars: barChar of each.
std::string barText(std::span<const std::uint8_t> bytes);

}  // namespace kt730
