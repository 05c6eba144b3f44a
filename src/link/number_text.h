#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kt730 {

// Four bytes of an IEEE 754 binary32 value, b0 most significant, as the general number text with
// 15 significant digits ("10", "0.100000001490116", "9.99999974737875E-5", "NAN", "-INF", "0").
// A signalling NaN pattern throws UserError("Invalid floating point operation"): the module's
// users have always seen that error for such bytes, and callers stop where it is thrown.
std::string singleToText(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3);

// A number text of singleToText shortened to the `width` characters of the field that shows it,
// where that drops fraction digits alone: the text has no exponent and its decimal point lies
// within the kept characters ("0.100000001490116" to width 10 gives "0.10000000"). Otherwise the
// whole text: cutting an exponent or integer digits would show another value ("1.00000002004088E20"
// would read 1.0000000, 10^10 would read 1000000000).
std::string cutNumberText(std::string_view text, std::size_t width);

}  // namespace kt730
