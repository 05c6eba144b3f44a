// The trend's decoding: a slot's two registers to a value in each of the module's formats (the
// same four bytes as the IEEE 754 calculator gives the same number), the module's scaling, the
// slot's reply and the HART command 3 reply.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "diag/ieee754_input.h"
#include "support/hart_frames.h"
#include "trend/value_decoding.h"

namespace kt730::trend {
namespace {

using kt730::testing::hartFrame;

using Bytes4 = std::array<std::uint8_t, 4>;

Bytes4 cdab(const Bytes4& b) { return {b[2], b[3], b[0], b[1]}; }

struct FloatCase {
    const char* typed;  // as typed into the calculator: FF4 FF3 FF2 FF1
    double value;
};

// Rows of the calculator's own table, with the number each stands for.
const FloatCase kFloats[] = {
    {"41 20 00 00", 10.0},
    {"C2 C8 00 00", -100.0},
    {"3D CC CC CD", static_cast<double>(0.1F)},
    {"42 F6 E9 79", static_cast<double>(123.456F)},
    {"38 D1 B7 17", static_cast<double>(1e-4F)},
    {"7F 7F FF FF", static_cast<double>(std::numeric_limits<float>::max())},
    {"50 15 02 F9", 1e10},
    {"FF FF FF FF", std::numeric_limits<double>::quiet_NaN()},
    {"7F 80 00 00", std::numeric_limits<double>::infinity()},
    {"80 00 00 00", -0.0},
};

Bytes4 floatBytes(double value) {
    const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(value));
    return {static_cast<std::uint8_t>(bits >> 24), static_cast<std::uint8_t>(bits >> 16),
            static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
}

bool sameNumber(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

TEST(TrendDecoding, FloatFormatsGiveTheCalculatorsNumber) {
    for (const FloatCase& c : kFloats) {
        SCOPED_TRACE(c.typed);
        const Ieee754Input typed = readIeee754Input(c.typed);
        ASSERT_TRUE(typed.message.empty());
        const std::string shown = calculatorText(typed.bytes);
        // Format 0 carries the bytes in the typed order, format 1 with the two registers swapped;
        // the absolute value's format is read as format 1 (the module put |value| in it).
        const auto swapped = cdab(typed.bytes);
        const double decoded[] = {decodeValue(ValueFormat::FloatAbcd, typed.bytes),
                                  decodeValue(ValueFormat::FloatCdab, swapped),
                                  decodeValue(ValueFormat::AbsFloatCdab, swapped)};
        for (const double value : decoded) {
            EXPECT_TRUE(sameNumber(value, c.value)) << value;
            EXPECT_EQ(calculatorText(floatBytes(value)), shown);
        }
    }
}

TEST(TrendDecoding, WholeNumberFormats) {
    struct Case {
        ValueFormat format;
        Bytes4 registers;  // as they stand in the reply, first register first
        double value;
    };
    const Case cases[] = {
        {ValueFormat::Uint32Abcd, {0x00, 0x01, 0x86, 0xA0}, 100000},
        {ValueFormat::Uint32Cdab, {0x86, 0xA0, 0x00, 0x01}, 100000},
        {ValueFormat::Uint32Abcd, {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295.0},  // never negative
        {ValueFormat::Uint32Cdab, {0x00, 0x0C, 0x00, 0x00}, 12},
        {ValueFormat::Uint32Abcd, {0x41, 0x20, 0x00, 0x00}, 1092616192},  // a float's bits, as is
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeValue(c.format, c.registers), c.value) << static_cast<int>(c.format);
    }
}

TEST(TrendDecoding, EachValueOffersOnlyItsListsFormats) {
    EXPECT_TRUE(valueFormat(Variable::Current, 1));
    EXPECT_FALSE(valueFormat(Variable::Current, 2));  // the loop current: floats only
    EXPECT_EQ(valueFormat(Variable::PV, 3), ValueFormat::Uint32Cdab);
    EXPECT_FALSE(valueFormat(Variable::PV, 4));  // variable 1 has no absolute value
    EXPECT_EQ(valueFormat(Variable::QV, 4), ValueFormat::AbsFloatCdab);
    EXPECT_FALSE(valueFormat(Variable::SV, 5));
    EXPECT_FALSE(valueFormat(Variable::SV, -1));
}

TEST(TrendDecoding, TheModulesScaling) {
    Scaling s;
    s.coefficients = {0.5, 2.0, 0.001, 10.0};
    const double modes[] = {1.0, 3600.0, 0.5, 50.0};  // off, m3/s to m3/h, ×k, ×k×100
    for (int mode = 0; mode < 4; ++mode) {
        s.variable1Mode = mode;
        EXPECT_EQ(scaleFactor(s, Variable::PV), modes[mode]) << mode;
    }
    EXPECT_EQ(scaleFactor(s, Variable::SV), 2.0);
    EXPECT_EQ(scaleFactor(s, Variable::TV), 0.001);
    EXPECT_EQ(scaleFactor(s, Variable::Current), 1.0);  // never scaled
}

TEST(TrendDecoding, CoefficientTexts) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"0.001", 0.001},        {"1.000", 1.0},           {"12.45", 12.45},
        {".0731", 0.0731},       {"9120.", 9120},          {"00415", 415},
        {"1.00", std::nullopt},  {"1.0000", std::nullopt}, {"1,000", std::nullopt},
        {"1..00", std::nullopt}, {".....", std::nullopt},  {"-1.00", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(coefficientValue(c.text), c.value) << c.text;
}

TEST(TrendDecoding, ReadsTheSlotsFormatsAndScalingFromItsReply) {
    std::string error;
    const auto slot = readSlotValues(
        "QQ2:FMW:2,0.500;FMU:2.000,1.000,.0731;HART2:1,1,01,5,060;DFO2:13204;"
        "ZDY2:8,0000,0000,0000,0000;MD:0;CAMD21:0<00,;CAMD22:0<00,",
        error);
    ASSERT_TRUE(slot) << error;
    EXPECT_EQ(slot->formats[0], ValueFormat::FloatCdab);
    EXPECT_EQ(slot->formats[1], ValueFormat::Uint32Cdab);
    EXPECT_EQ(slot->formats[2], ValueFormat::Uint32Abcd);
    EXPECT_EQ(slot->formats[3], ValueFormat::FloatAbcd);
    EXPECT_EQ(slot->formats[4], ValueFormat::AbsFloatCdab);
    EXPECT_EQ(slot->scaling.variable1Mode, 2);
    EXPECT_EQ(slot->scaling.coefficients, (std::array<double, 4>{0.5, 2.0, 1.0, 0.0731}));

    // A format the value's list does not offer, a missing section, a bad coefficient.
    const char* bad[] = {
        "QQ0:FMW:0,0.001;FMU:1.000,1.000,1.000;HART0:1,1,01,5,060;DFO0:20000",
        "QQ0:FMW:0,0.001;FMU:1.000,1.000,1.000;HART0:1,1,01,5,060",
        "QQ0:FMW:0,0.001;FMU:1.000,1,000,1.000;HART0:1,1,01,5,060;DFO0:00000",
        "QQ0:FMW:x,0.001;FMU:1.000,1.000,1.000;HART0:1,1,01,5,060;DFO0:00000",
        "",
    };
    for (const char* reply : bad) {
        error.clear();
        EXPECT_FALSE(readSlotValues(reply, error)) << reply;
        EXPECT_FALSE(error.empty()) << reply;
    }
}

std::vector<std::uint8_t> modbusReply(std::vector<std::uint8_t> data) {
    std::vector<std::uint8_t> reply = {0x01, 0x03, static_cast<std::uint8_t>(data.size())};
    reply.insert(reply.end(), data.begin(), data.end());
    reply.push_back(0);  // the CRC: the client has checked it
    reply.push_back(0);
    return reply;
}

TEST(TrendDecoding, ASlotsTenRegisters) {
    SlotValues slot;
    slot.formats = {ValueFormat::FloatAbcd, ValueFormat::Uint32Cdab, ValueFormat::FloatCdab,
                    ValueFormat::FloatAbcd, ValueFormat::AbsFloatCdab};
    std::string error;
    const auto values =
        decodeSlotReply(modbusReply({0x41, 0x40, 0x00, 0x00,    // 12 mA
                                     0x00, 0x0D, 0x00, 0x00,    // 13, low register first
                                     0x00, 0x00, 0x41, 0xA8,    // 21, low register first
                                     0x3F, 0xC0, 0x00, 0x00,    // 1.5
                                     0x00, 0x00, 0x42, 0x48}),  // |50|
                        slot, error);
    ASSERT_TRUE(values) << error;
    EXPECT_EQ(*values, (std::array<double, 5>{12, 13, 21, 1.5, 50}));

    const std::vector<std::uint8_t> notTen[] = {
        {0x01, 0x83, 0x02, 0xC0, 0xF1},  // exception 2
        modbusReply({0x00, 0x01}),       // one register
        {0x01, 0x03, 0x14, 0x00},        // cut short
        {},
    };
    for (const auto& reply : notTen) {
        error.clear();
        EXPECT_FALSE(decodeSlotReply(reply, slot, error));
        EXPECT_FALSE(error.empty());
    }
}

// A long command 3 reply from the instrument 26 06 01 02 03 with `count` data bytes after the
// byte count (status, loop current, unit/value groups), five preambles, the check byte.
std::vector<std::uint8_t> variablesReply(std::uint8_t response, std::vector<std::uint8_t> data,
                                         std::uint8_t command = 3) {
    std::vector<std::uint8_t> body = {
        0x86,     0xA6, 0x06, 0x01, 0x02, 0x03, command, static_cast<std::uint8_t>(data.size() + 2),
        response, 0x00};
    body.insert(body.end(), data.begin(), data.end());
    return hartFrame(body);
}

TEST(TrendDecoding, TheInstrumentsCommand3Reply) {
    std::string error;
    const auto full = decodeHartVariables(
        variablesReply(0, {0x41, 0x40, 0x00, 0x00, 19,   0x41, 0x48, 0x00, 0x00, 32,   0x41, 0xA8,
                           0x00, 0x00, 7,    0x3F, 0xC0, 0x00, 0x00, 57,   0xC2, 0xC8, 0x00, 0x00}),
        error);
    ASSERT_TRUE(full) << error;
    EXPECT_EQ(full->current, 12);
    EXPECT_EQ(full->variables[0], 12.5);
    EXPECT_EQ(full->variables[3], -100);
    EXPECT_EQ(full->units, (std::array<std::uint8_t, 4>{19, 32, 7, 57}));

    // Two groups only: variables 3 and 4 are absent, not read past the frame.
    const auto two = decodeHartVariables(
        variablesReply(0, {0x41, 0x40, 0, 0, 19, 0x41, 0x48, 0, 0, 32, 0x41, 0xA8, 0, 0}), error);
    ASSERT_TRUE(two) << error;
    EXPECT_TRUE(two->variables[1]);
    EXPECT_FALSE(two->variables[2]);
    EXPECT_FALSE(two->variables[3]);

    const std::vector<std::uint8_t> none[] = {
        variablesReply(0x80 | 0x02, {0x41, 0x40, 0, 0}),  // a communication error
        variablesReply(64, {}),                           // command not implemented, no data
        variablesReply(0, {0x41, 0x40, 0, 0}, 13),        // another command's reply
        {0xFF, 0xFF, 0x06, 0x80, 0x03, 0x00},             // a short frame
    };
    for (const auto& reply : none) {
        error.clear();
        EXPECT_FALSE(decodeHartVariables(reply, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(TrendDecoding, AGroupTheByteCountCutsShortIsAbsent) {
    // Byte count 10: status, loop current and a unit with three of its value bytes; the check
    // byte follows and must not be taken for the fourth.
    std::string error;
    const auto cut =
        decodeHartVariables(variablesReply(0, {0x41, 0x40, 0, 0, 19, 0x41, 0x48, 0}), error);
    ASSERT_TRUE(cut) << error;
    EXPECT_EQ(cut->current, 12);
    EXPECT_FALSE(cut->variables[0]);

    const auto one = decodeHartVariables(
        variablesReply(0, {0x41, 0x40, 0, 0, 19, 0x41, 0x48, 0, 0, 32, 0x41, 0xA8}), error);
    ASSERT_TRUE(one) << error;
    EXPECT_EQ(one->variables[0], 12.5);
    EXPECT_EQ(one->units[0], 19);
    EXPECT_FALSE(one->variables[1]);
}

TEST(TrendDecoding, UnitSymbols) {
    EXPECT_EQ(unitSymbol(19), "m3/h");
    EXPECT_EQ(unitSymbol(32), "°C");
    EXPECT_EQ(unitSymbol(7), "bar");
    EXPECT_EQ(unitSymbol(57), "%");
    EXPECT_EQ(unitSymbol(237), "MPa");
    EXPECT_EQ(unitSymbol(165), "Btu");
    EXPECT_EQ(unitSymbol(250), "unit 250");  // "other" in the unit list
}

}  // namespace
}  // namespace kt730::trend
