/*
 * Builds the Modbus register image from the module settings and the instrument's values. Each
 * enabled slot with an instrument at its polling address publishes five values: the loop current
 * and variables 1-4. The variables are scaled by scaledVariable, multiplied by the skew factor,
 * and then written as two 16-bit registers in the slot's chosen format. outputCurrent separately
 * maps one raw variable onto 4-20 mA.
 */
#include "register_map.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace kt730sim {

namespace {

constexpr int kFormatFloatAbcd = 0;
constexpr int kFormatFloatCdab = 1;
constexpr int kFormatUintAbcd = 2;
constexpr int kFormatUintCdab = 3;
constexpr int kFormatAbsCdab = 4;

constexpr double kSecondsPerHour = 3600.0;

// strtod returns 0 when the text holds no number, so an unparseable coefficient publishes 0.
double coefficientValue(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

std::uint32_t toUint32(float value) {
    // Values are rounded half away from zero, so 2.5F becomes 3. Anything at or above the largest
    // uint32 is held at that maximum.
    if (!(value > 0.0F)) return 0;  // negatives and NaN
    const double rounded = std::round(static_cast<double>(value));
    if (rounded >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(rounded);
}

// For bits 0x12345678 this gives {0x1234, 0x5678}, or {0x5678, 0x1234} when the low word comes
// first.
std::array<std::uint16_t, 2> split(std::uint32_t bits, bool lowWordFirst) {
    const auto high = static_cast<std::uint16_t>(bits >> 16);
    const auto low = static_cast<std::uint16_t>(bits & 0xFFFF);
    return lowWordFirst ? std::array<std::uint16_t, 2>{low, high}
                        : std::array<std::uint16_t, 2>{high, low};
}

}  // namespace

float scaledVariable(const ModuleState& state, const ProcessValues& live, int i) {
    const double raw = live.variables[static_cast<std::size_t>(i)];
    // Only variable 1 has a mode. For example, mode 3 with the coefficient "2.000" and a raw value
    // of 1.5 gives 300. Any mode other than 1-3 publishes the raw value.
    if (i == 0) {
        switch (state.variable1Mode) {
            case 1:
                return static_cast<float>(raw * kSecondsPerHour);
            case 2:
                return static_cast<float>(raw * coefficientValue(state.variable1Coefficient));
            case 3:
                return static_cast<float>(raw * coefficientValue(state.variable1Coefficient) *
                                          100.0);
            default:
                return static_cast<float>(raw);
        }
    }
    // Variables 2-4 (i = 1..3) use coefficients[i - 1] and have no mode.
    return static_cast<float>(
        raw * coefficientValue(state.coefficients[static_cast<std::size_t>(i - 1)]));
}

std::array<std::uint16_t, 2> encodeValue(int format, float value) {
    switch (format) {
        case kFormatFloatCdab:
            return split(std::bit_cast<std::uint32_t>(value), true);
        case kFormatUintAbcd:
            return split(toUint32(value), false);
        case kFormatUintCdab:
            return split(toUint32(value), true);
        case kFormatAbsCdab:
            // The sign is dropped before encoding, so -3.5 is published with the bits of 3.5.
            return split(std::bit_cast<std::uint32_t>(std::fabs(value)), true);
        case kFormatFloatAbcd:
        // A format number that is not known falls back to float ABCD.
        default:
            return split(std::bit_cast<std::uint32_t>(value), false);
    }
}

RegisterMap buildRegisterMap(const ModuleState& state, const ProcessValues& live,
                             const PollingAddresses& instruments, const Skew& skew) {
    // The map starts zeroed, so a slot that is skipped reads back as all zeros.
    RegisterMap map{};
    for (int n = 0; n < kDeviceSlots; ++n) {
        const DeviceSlot& slot = state.slots[static_cast<std::size_t>(n)];
        if (!slot.enabled || !instruments.test(static_cast<std::size_t>(n))) continue;
        // Only the first element takes the loop current. Elements 1-4 start at zero and are filled
        // in below.
        std::array<float, 5> values{live.loopCurrent};
        for (int i = 0; i < 4; ++i)
            values[static_cast<std::size_t>(i) + 1] = scaledVariable(state, live, i);
        for (std::size_t v = 0; v < values.size(); ++v) {
            // A factor of exactly 1.0 publishes the scaled value unchanged, without the
            // multiplication.
            const auto value = skew[v] == 1.0
                                   ? values[v]
                                   : static_cast<float>(static_cast<double>(values[v]) * skew[v]);
            const auto regs = encodeValue(slot.formats[v], value);
            // Each value takes two registers inside its slot's block. Value 3 of slot 2 starts at
            // 2 * kRegistersPerSlot + 6.
            const std::size_t at = static_cast<std::size_t>(n * kRegistersPerSlot) + 2 * v;
            map[at] = regs[0];
            map[at + 1] = regs[1];
        }
    }
    return map;
}

double outputCurrent(const ModuleState& state, const ProcessValues& live, int output) {
    const int channel = state.outputs[static_cast<std::size_t>(output)].channel;
    // Any channel outside 1-4 gives 0.0 rather than a current.
    if (channel < 1 || channel > 4) return 0.0;
    const std::size_t i = static_cast<std::size_t>(channel - 1);
    const Range r = kVariableRanges[i];
    // The raw, unscaled variable is placed within its fixed range. With a range of 0-100 and a
    // value of 25, the fraction is 0.25, which gives 8 mA. Values outside the range are held at 4
    // or 20 mA.
    const double fraction =
        (static_cast<double>(live.variables[i]) - r.low) / (static_cast<double>(r.high) - r.low);
    return 4.0 + 16.0 * std::clamp(fraction, 0.0, 1.0);
}

}  // namespace kt730sim
