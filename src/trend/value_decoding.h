#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "trend/trend_series.h"

namespace kt730::trend {

// How the module lays one value into its two holding registers (the value format lists of the
// Modbus tab). The value's four bytes are FF4 (most significant) .. FF1; "ABCD" puts them in that
// order, the high register first, "CDAB" the low register first.
enum class ValueFormat {
    FloatAbcd = 0,     // "0 IEE754 (FF4 FF3 FF2 FF1)"
    FloatCdab = 1,     // "1 IEE754 (FF2 FF1 FF4 FF3)"
    Uint32Abcd = 2,    // "2 Uint32 (FF4 FF3 FF2 FF1)": the value as an unsigned whole number
    Uint32Cdab = 3,    // "3 Uint32 (FF2 FF1 FF4 FF3)"
    AbsFloatCdab = 4,  // "4 ... absolute value (FF2 FF1 FF4 FF3)": IEEE 754 of |value|
};

// The format of list item `code`, or nothing for a code the value's list does not offer (the
// loop current offers 0..1, variable 1 0..3, variables 2..4 0..4).
std::optional<ValueFormat> valueFormat(Variable variable, int code);

// Whether the format carries a whole number (one count is the smallest step it shows).
bool isWholeNumber(ValueFormat format);

// The value of four register bytes as they stand in the reply (first register's high byte first).
double decodeValue(ValueFormat format, std::span<const std::uint8_t, 4> bytes);

// The value the module publishes for `exact` in `format`: the float it holds (the absolute value
// for AbsFloatCdab) or, for the whole-number formats, the value rounded with negatives as 0.
double publishedValue(ValueFormat format, double exact);

// How the module scales a variable before it publishes it. Variable 1 by its mode: 0 not at all,
// 1 m3/s to m3/h (× 3600), 2 × its coefficient, 3 × its coefficient × 100; variables 2..4 by
// their coefficients. The loop current is never scaled.
struct Scaling {
    int variable1Mode = 0;
    std::array<double, 4> coefficients{0.001, 1.0, 1.0, 1.0};  // of variables 1..4
};

// The factor the module applies to `variable`.
double scaleFactor(const Scaling& scaling, Variable variable);

// A coefficient text as the module keeps it (five characters of digits and at most one point:
// "0.001", "12.45", ".0731", "9120.", "00415"), or nothing for another text.
std::optional<double> coefficientValue(std::string_view text);

// What a trend needs of a device slot: the formats of its five values and their scaling.
struct SlotValues {
    std::array<ValueFormat, kVariableCount> formats{};
    Scaling scaling;
};

// Reads the device slot reply ("QQQ#QQn#") into the slot's formats and scaling, or gives what is
// missing or wrong in it as a message (`error`).
std::optional<SlotValues> readSlotValues(std::string_view reply, std::string& error);

// The register offsets of a slot's values: each takes two registers, the loop current first.
inline constexpr std::size_t kSlotRegisters = 10;
inline constexpr std::size_t kValueBytes = 4;

// The five values of a Modbus reply to a read of the slot's ten registers, decoded in the slot's
// formats, or nothing (and `error` says why) when the reply is not such a read's reply (an
// exception, another function, a byte count other than 20).
std::optional<std::array<double, kVariableCount>> decodeSlotReply(
    std::span<const std::uint8_t> reply, const SlotValues& slot, std::string& error);

// The HART command 3 reply: the loop current and up to four variables with their unit codes.
struct HartReading {
    double current = 0;
    std::array<std::optional<double>, 4> variables{};  // absent where the reply is too short
    std::array<std::uint8_t, 4> units{};
};

// Reads a command 3 reply frame, or nothing (and `error` says why) when it is none: no long reply
// frame, another command, an error response code, too few bytes for the loop current.
std::optional<HartReading> decodeHartVariables(std::span<const std::uint8_t> reply,
                                               std::string& error);

// The short symbol of a HART unit code for headers and axes ("m3/h", "°C", "bar", "%"); a code
// the unit table does not name gives "unit <code>".
std::string unitSymbol(std::uint8_t unitCode);

}  // namespace kt730::trend
