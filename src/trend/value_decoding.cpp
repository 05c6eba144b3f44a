/*
 * Turns the module's raw replies into trend values: a device slot's parameter reply into each
 * variable's format and scaling, a Modbus register read into five decoded values, a HART command 3
 * reply into the loop current, variables and units, and unit codes into printable symbols.
 * readSlotValues has to run first, because decodeSlotReply decodes with the SlotValues it returns.
 * scaleFactor and publishedValue then work from those same formats and that scaling. Each reader
 * fails with nullopt and one sentence in `error`, and writes `error` only on failure.
 */
#include "trend/value_decoding.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "hart/hart_frame.h"
#include "hart/hart_reply.h"
#include "hart/hart_units.h"
#include "modbusmap/device_reply.h"

namespace kt730::trend {

namespace {

constexpr double kSecondsPerHour = 3600.0;
constexpr double kPercentFactor = 100.0;
// Coefficient texts must be exactly this many characters, point included, as in "12.50" or
// ".0731".
constexpr std::size_t kCoefficientLength = 5;

// The highest list item each value's format list offers: the loop current the two float
// formats, variable 1 the unsigned ones as well, variables 2..4 the absolute value too.
constexpr std::array<int, kVariableCount> kHighestFormat = {1, 3, 4, 4, 4};

// A Modbus read reply: slave, function, byte count, the registers, CRC.
constexpr std::size_t kFunctionAt = 1;
// Must equal twice the slot's register count, the data bytes of a correct read.
constexpr std::size_t kByteCountAt = 2;
constexpr std::size_t kRegistersAt = 3;
constexpr std::uint8_t kReadHoldingRegisters = 0x03;
constexpr std::uint8_t kExceptionBit = 0x80;
// In an exception reply the function byte has 0x80 set and the exception code takes the byte
// count's place.
constexpr std::size_t kExceptionCodeAt = 2;

// A command 3 reply.
constexpr std::uint8_t kReadVariablesCommand = 3;
// A response code with this bit set is rejected whatever the rest of the frame holds.
constexpr std::uint8_t kCommunicationErrorBit = 0x80;
// The byte count covers the two status bytes, then four bytes of loop current, then five bytes
// (unit and value) per variable.
constexpr std::size_t kStatusBytes = 2;

// Reads the bytes most significant first, so 0x12 0x34 0x56 0x78 give 0x12345678.
std::uint32_t bigEndian(std::span<const std::uint8_t, 4> b) {
    return static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
           static_cast<std::uint32_t>(b[2]) << 8 | b[3];
}

// The two registers swapped back into the value's order FF4 FF3 FF2 FF1.
std::uint32_t wordsSwapped(std::uint32_t bits) { return bits << 16 | bits >> 16; }

// Reinterprets the 32 bits as a single float rather than converting the number; widening to double
// keeps it exactly.
double toFloat(std::uint32_t bits) { return static_cast<double>(std::bit_cast<float>(bits)); }

}  // namespace

// Takes the format list item as the ValueFormat enumerator. A negative code, or one above what the
// variable's list offers, gives nullopt, so the loop current accepts only 0 and 1.
std::optional<ValueFormat> valueFormat(Variable variable, int code) {
    if (code < 0 || code > kHighestFormat[static_cast<std::size_t>(variable)]) return std::nullopt;
    return static_cast<ValueFormat>(code);
}

bool isWholeNumber(ValueFormat format) {
    return format == ValueFormat::Uint32Abcd || format == ValueFormat::Uint32Cdab;
}

// Every format starts from the big-endian reading, and the CDAB ones swap its 16-bit halves,
// turning 0x12345678 into 0x56781234. AbsFloatCdab decodes as a plain CDAB float here; the
// absolute value belongs to publishedValue.
double decodeValue(ValueFormat format, std::span<const std::uint8_t, 4> bytes) {
    const std::uint32_t inOrder = bigEndian(bytes);
    switch (format) {
        case ValueFormat::FloatAbcd:
            return toFloat(inOrder);
        case ValueFormat::FloatCdab:
        case ValueFormat::AbsFloatCdab:
            return toFloat(wordsSwapped(inOrder));
        case ValueFormat::Uint32Abcd:
            return static_cast<double>(inOrder);
        case ValueFormat::Uint32Cdab:
            return static_cast<double>(wordsSwapped(inOrder));
    }
    // Reached only by a format value outside the enumerators.
    return std::numeric_limits<double>::quiet_NaN();
}

// Rounds an exact value to what the module would publish in that format. Float formats narrow to
// single precision, and AbsFloatCdab takes fabs first. The unsigned ones round half away from zero
// (2.5 gives 3) and clamp at the uint32 maximum.
double publishedValue(ValueFormat format, double exact) {
    switch (format) {
        case ValueFormat::FloatAbcd:
        case ValueFormat::FloatCdab:
            return static_cast<double>(static_cast<float>(exact));
        case ValueFormat::AbsFloatCdab:
            return static_cast<double>(static_cast<float>(std::fabs(exact)));
        case ValueFormat::Uint32Abcd:
        case ValueFormat::Uint32Cdab:
            // Written as !(exact > 0) so that NaN lands on 0 along with zero and negatives.
            if (!(exact > 0)) return 0;
            return std::min(std::round(exact),
                            static_cast<double>(std::numeric_limits<std::uint32_t>::max()));
    }
    return exact;
}

// The loop current is never scaled. Variable 1 depends on its mode: 1 gives 3600, 2 gives
// coefficients[0], 3 gives coefficients[0] times 100, and any other mode gives 1.
double scaleFactor(const Scaling& scaling, Variable variable) {
    switch (variable) {
        case Variable::Current:
            return 1.0;
        case Variable::PV:
            switch (scaling.variable1Mode) {
                case 1:
                    return kSecondsPerHour;
                case 2:
                    return scaling.coefficients[0];
                case 3:
                    return scaling.coefficients[0] * kPercentFactor;
                default:
                    return 1.0;
            }
        case Variable::SV:
        case Variable::TV:
        case Variable::QV:
            // Variables 2..4 take the coefficient one below their enumerator value, which leaves
            // coefficients[0] to variable 1.
            return scaling.coefficients[static_cast<std::size_t>(variable) - 1];
    }
    return 1.0;
}

// Accepts exactly five characters of digits with at most one point and at least one digit: "12.50"
// gives 12.5 and "12345" gives 12345. "-1.00", "1.2.3" and "....." give nullopt.
std::optional<double> coefficientValue(std::string_view text) {
    if (text.size() != kCoefficientLength) return std::nullopt;
    int points = 0;
    int digitCount = 0;
    for (const char c : text) {
        if (c == '.') {
            ++points;
        } else if (c >= '0' && c <= '9') {
            ++digitCount;
        } else {
            return std::nullopt;
        }
    }
    if (points > 1 || digitCount == 0) return std::nullopt;
    // A leading zero makes ".0731" a number that from_chars takes; it reads what strtod would.
    const std::string digits = "0" + std::string(text);
    double value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

// Checks the five formats in order, then the mode, then the four coefficients. It stops at the
// first that is missing or out of range, so only that one is named in the error.
std::optional<SlotValues> readSlotValues(std::string_view reply, std::string& error) {
    using modbusmap::DeviceControl;
    // The formats and the coefficients stand before the custom meter gate; an error behind it is
    // none of the trend's business.
    const modbusmap::DeviceParameters parameters = modbusmap::decodeDeviceParameters(reply);
    // Any decode error in the parameters fails the whole read before a single item is looked at.
    if (!parameters.error.empty()) {
        error = "the slot's parameters cannot be read: " + parameters.error;
        return std::nullopt;
    }
    // Steps k items past `first`, which relies on the format items and the coefficient items each
    // standing consecutively in DeviceControl.
    const auto nth = [](DeviceControl first, std::size_t k) {
        return static_cast<DeviceControl>(static_cast<std::size_t>(first) + k);
    };
    std::array<std::optional<int>, kVariableCount> formats;
    for (std::size_t v = 0; v < formats.size(); ++v) {
        formats[v] = parameters.item(nth(DeviceControl::LoopCurrentFormat, v));
    }
    const std::optional<int>& mode = parameters.item(DeviceControl::Variable1Mode);
    std::array<std::optional<std::string>, 4> coefficients;
    for (std::size_t k = 0; k < coefficients.size(); ++k) {
        coefficients[k] = parameters.text(nth(DeviceControl::Variable1Coefficient, k));
    }
    SlotValues slot;
    for (std::size_t v = 0; v < formats.size(); ++v) {
        const auto variable = static_cast<Variable>(v);
        const std::optional<ValueFormat> format =
            formats[v] ? valueFormat(variable, *formats[v]) : std::nullopt;
        if (!format) {
            error = "the slot's reply gives " +
                    (formats[v] ? "the format " + std::to_string(*formats[v])
                                : std::string("no format")) +
                    " for " + std::string(variableName(variable)) + ", which it does not offer";
            return std::nullopt;
        }
        slot.formats[v] = *format;
    }
    // Limits the mode to the four cases scaleFactor tells apart.
    if (!mode || *mode < 0 || *mode > 3) {
        error = "the slot's reply gives no mode (0..3) for variable 1's coefficient";
        return std::nullopt;
    }
    slot.scaling.variable1Mode = *mode;
    for (std::size_t k = 0; k < coefficients.size(); ++k) {
        const auto value = coefficients[k] ? coefficientValue(*coefficients[k]) : std::nullopt;
        if (!value) {
            error = "the slot's reply gives " +
                    (coefficients[k] ? "\"" + *coefficients[k] + "\"" : std::string("nothing")) +
                    " as the coefficient of variable " + std::to_string(k + 1) +
                    ", not five characters of digits with at most one point";
            return std::nullopt;
        }
        slot.scaling.coefficients[k] = *value;
    }
    return slot;
}

// Tests for an exception first because an exception reply is shorter than a register read; the
// size test keeps the code byte inside the reply.
std::optional<std::array<double, kVariableCount>> decodeSlotReply(
    std::span<const std::uint8_t> reply, const SlotValues& slot, std::string& error) {
    if (reply.size() > kExceptionCodeAt && reply[kFunctionAt] & kExceptionBit) {
        error = "the module answered the register read with exception " +
                std::to_string(reply[kExceptionCodeAt]);
        return std::nullopt;
    }
    constexpr std::size_t kDataBytes = kSlotRegisters * 2;
    // Needs function 3, the exact byte count and enough bytes for every register. Bytes after the
    // registers are not read.
    if (reply.size() < kRegistersAt + kDataBytes || reply[kFunctionAt] != kReadHoldingRegisters ||
        reply[kByteCountAt] != kDataBytes) {
        error = "the register read's reply is not ten registers (" + std::to_string(reply.size()) +
                " bytes)";
        return std::nullopt;
    }
    std::array<double, kVariableCount> values{};
    // Each value takes kValueBytes (two registers) in variable order, so the loop current is bytes
    // 3..6 and variable 1 bytes 7..10.
    for (std::size_t v = 0; v < values.size(); ++v) {
        values[v] = decodeValue(
            slot.formats[v],
            reply.subspan(kRegistersAt + v * kValueBytes).template first<kValueBytes>());
    }
    return values;
}

std::optional<HartReading> decodeHartVariables(std::span<const std::uint8_t> reply,
                                               std::string& error) {
    // Finds the long reply frame anywhere in the buffer. If no frame is found, or it lacks the
    // loop current, the reply fails.
    const auto m = hart::findHartReply(reply, reply.size(), hart::kLongReplyDelimiter);
    const auto frame = m ? hart::variablesReplyAt(reply, *m) : std::nullopt;
    if (!frame || !frame->current) {
        error = "the instrument's reply to command 3 is no long reply frame with the loop current";
        return std::nullopt;
    }
    if (frame->command != kReadVariablesCommand) {
        error = "the instrument answered command " + std::to_string(frame->command) +
                " instead of command 3";
        return std::nullopt;
    }
    // The byte count must at least cover the two status bytes and the loop current's four.
    if (frame->responseCode & kCommunicationErrorBit ||
        frame->byteCount < kStatusBytes + kValueBytes) {
        error = "the instrument answered command 3 with response code " +
                std::to_string(frame->responseCode) + " and " + std::to_string(frame->byteCount) +
                " bytes";
        return std::nullopt;
    }
    HartReading reading;
    reading.current = hart::hartFloat(*frame->current);
    // A variable counts where the byte count covers its group and the frame holds it.
    for (std::size_t k = 0; k < frame->groupsInByteCount(); ++k) {
        if (!frame->variables[k]) break;
        reading.units[k] = frame->variables[k]->unit;
        reading.variables[k] = frame->variables[k]->number();
    }
    return reading;
}

// Maps a unit code through its list item to a symbol. The symbol table holds one entry fewer than
// the unit list.
std::string unitSymbol(std::uint8_t unitCode) {
    // The unit list's items, in its order, as a reader of a table or a plot writes them.
    static constexpr std::array<std::string_view, hart::kUnitItemCount - 1> kSymbols = {
        "inH2O",  "inHg",  "ftH2O",  "mmH2O",   "mmHg",   "psi",    "bar",   "mbar",    "Pa",
        "kPa",    "atm",   "MPa",    "°C",      "°F",     "°R",     "K",     "ft3/min", "gal/min",
        "l/min",  "m3/h",  "l/s",    "ft3/s",   "m3/s",   "m3/min", "gal/h", "l/h",     "ft/s",
        "m/s",    "in/s",  "in/min", "ft/min",  "m/h",    "gal",    "l",     "m3",      "bbl",
        "yd3",    "ft3",   "in3",    "bbl liq", "ft",     "m",      "in",    "cm",      "mm",
        "g",      "kg",    "t",      "lb",      "oz",     "g/s",    "g/min", "g/h",     "kg/s",
        "kg/min", "t/min", "t/h",    "lb/s",    "lb/min", "lb/h",   "g/cm3", "kg/m3",   "lb/gal",
        "lb/ft3", "g/ml",  "kg/l",   "g/l",     "cSt",    "cP",     "N·m",   "Dth",     "ft·lbf",
        "kWh",    "MJ",    "Btu",    "%"};
    const int item = hart::hartUnitItem(unitCode);
    // A negative item, or one past the table, gives "unit " and the decimal code instead of a
    // symbol.
    if (item < 0 || item >= static_cast<int>(kSymbols.size())) {
        return "unit " + std::to_string(unitCode);
    }
    return std::string(kSymbols[static_cast<std::size_t>(item)]);
}

}  // namespace kt730::trend
