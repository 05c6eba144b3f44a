// Where two configurations differ: each value named by its key path, shown as the file shows it,
// in file order, with its section; the scope leaves sections out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/configuration_diff.h"

namespace kt730::config {
namespace {

// Each case changes one field of a default Configuration and expects one difference, with its line
// and section. Lines show values as the file does: baud code 4 reads 19200, polling interval 10
// reads 200 because the file counts in 20 ms steps (10 × 20), and response-time code 0 reads 50.
// Baud, parity and slave address fall in the Line section; response time, base address, mode and
// polling interval fall in System.
TEST(ConfigDiff, EachChangedValueIsOneLineWithItsSection) {
    struct Case {
        std::function<void(Configuration&)> change;
        std::string line;
        Section section;
    };
    // Device sections carry the slot number, so changes in devices[2] and devices[4] fall in
    // different sections.
    const Section device2{SectionKind::Device, 2};
    const Case cases[] = {
        {[](Configuration& c) { c.system.rs485a.baudCode = 4; },
         "system.rs485_a.baud: 9600 → 19200",
         {SectionKind::Line}},
        {[](Configuration& c) { c.system.rs485b.parityCode = 2; },
         "system.rs485_b.parity: none → even",
         {SectionKind::Line}},
        {[](Configuration& c) { c.system.slaveAddress = 17; },
         "system.modbus_slave_address: 1 → 17",
         {SectionKind::Line}},
        {[](Configuration& c) { c.system.rs485a.responseTimeCode = 0; },
         "system.rs485_a.response_time_ms: 300 → 50",
         {SectionKind::System}},
        {[](Configuration& c) { c.system.rs485b.baseAddress = 100; },
         "system.rs485_b.modbus_base_address: 0 → 100",
         {SectionKind::System}},
        {[](Configuration& c) { c.system.operatingMode = 2; },
         "system.operating_mode: transparent → modbus_multi_slave",
         {SectionKind::System}},
        {[](Configuration& c) { c.system.pollingInterval = 10; },
         "system.meter_polling_interval_ms: 1000 → 200",
         {SectionKind::System}},
        {[](Configuration& c) { c.coefficients.variables2to4[0] = "2.500"; },
         "coefficients.variable_2: 1.000 → 2.500",
         {SectionKind::Coefficients}},
        {[](Configuration& c) { c.devices[2].formats[1] = 2; },
         "devices[2].formats.variable_1: float_abcd → uint32_abcd", device2},
        {[](Configuration& c) { c.devices[2].enabled = true; },
         "devices[2].hart.enabled: false → true", device2},
        {[](Configuration& c) {
             // An empty command is shown as "" and a filled one as hexadecimal pairs separated by
             // blanks.
             c.devices[2].readCommands[1].bytes = {0x01, 0x03};
         },
         R"(devices[2].read_commands[1].bytes: "" → 01 03)", device2},
        {[](Configuration& c) { c.devices[4].parse[0].length = 1; },
         "devices[4].parse_format.variables[0].length_bytes: 4 → 8",
         {SectionKind::Device, 4}},
        {[](Configuration& c) {
             // Monitoring commands use the same pair form, under the key command rather than
             // bytes.
             c.monitoring[0].bytes = {0x01, 0x03, 0xC5, 0xCD};
         },
         R"(monitoring[0].command: "" → 01 03 C5 CD)",
         {SectionKind::Monitoring}},
        {[](Configuration& c) { c.outputs[1].channel = 3; },
         "current_outputs.b.channel: off → variable_3",
         {SectionKind::Outputs}},
        {[](Configuration& c) { c.outputs[0].calibration4mA = 812; },
         "calibration.a.at_4_ma: 800 → 812",
         {SectionKind::Calibration}},
        {[](Configuration& c) { c.production.inspector = 7; },
         "production.inspector: 1 → 7",
         {SectionKind::Production}},
        // A value the module cannot hold says why rather than being shown as some other value.
        {[](Configuration& c) { c.system.rs485a.baudCode = 9; },
         "system.rs485_a.baud: 9600 → (code 9 is not in 0..7)",
         {SectionKind::Line}},
    };
    // Only b is changed, and DiffScope::all() is used so that production changes are compared too.
    for (const Case& c : cases) {
        Configuration b;
        c.change(b);
        const auto found = differences(Configuration{}, b, DiffScope::all());
        // ASSERT ends the whole test on a wrong count, so found[0] is never read from an empty
        // result; cases after a failing one do not run.
        ASSERT_EQ(found.size(), 1u) << c.line;
        EXPECT_EQ(differenceLine(found[0]), c.line);
        EXPECT_EQ(found[0].section, c.section) << c.line;
    }
}

// Fields are changed in reverse file order, yet the result must follow file order: system,
// coefficients, devices, monitoring, production.
TEST(ConfigDiff, DifferencesComeInFileOrder) {
    Configuration a;
    Configuration b;
    b.production.serialNumber = 12345678;
    b.monitoring[5].enabled = true;
    b.devices[1].preambles = 7;
    // Baud code 0 reads 1200.
    b.system.rs485b.baudCode = 0;
    b.coefficients.variable1 = "0.010";
    std::vector<std::string> lines;
    for (const Difference& d : differences(a, b, DiffScope::all()))
        lines.push_back(differenceLine(d));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "system.rs485_b.baud: 9600 → 1200",
                         "coefficients.variable_1: 0.001 → 0.010",
                         "devices[1].hart.preambles: 5 → 7",
                         "monitoring[5].enabled: false → true",
                         "production.serial_number: 0 → 12345678",
                     }));
}

// b's header fields differ from a's but never appear. Paths come in file order, so rs485_a's
// parity precedes the slave address even though the slave address was set first. The default scope
// drops production. settingsOnly keeps only the System section, so Line fields go as well. {true,
// false, false}, as the last case shows, drops calibration and production.
TEST(ConfigDiff, TheScopeLeavesSectionsOutAndTheHeaderNeverDiffers) {
    Configuration a;
    Configuration b;
    b.readAt = "2024-08-20T14:03:05Z";
    b.toolVersion = "6.0.0";
    b.identification = "QV:KT730-T-B-2,V1.01";
    b.system.slaveAddress = 2;         // line
    b.system.rs485a.parityCode = 1;    // line
    b.system.operatingMode = 1;        // system
    b.outputs[1].calibration20mA = 1;  // calibration
    b.production.inspector = 2;        // production
    struct Case {
        const char* what;
        DiffScope scope;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {"default: all but production",
         {},
         {"system.rs485_a.parity", "system.modbus_slave_address", "system.operating_mode",
          "calibration.b.at_20_ma"}},
        {"all",
         DiffScope::all(),
         {"system.rs485_a.parity", "system.modbus_slave_address", "system.operating_mode",
          "calibration.b.at_20_ma", "production.inspector"}},
        {"settings only", DiffScope::settingsOnly(), {"system.operating_mode"}},
        {"without calibration",
         {true, false, false},
         {"system.rs485_a.parity", "system.modbus_slave_address", "system.operating_mode"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> paths;
        // Only paths are compared here, since the lines are checked in the first test.
        for (const Difference& d : differences(a, b, c.scope)) paths.push_back(d.path);
        EXPECT_EQ(paths, c.paths) << c.what;
    }
}

// A configuration compared with itself has no difference, even with a non-default read command.
TEST(ConfigDiff, EqualConfigurationsHaveNoDifference) {
    Configuration a;
    a.devices[3].readCommands[0] = {true, {0xFF, 0x00}};
    EXPECT_TRUE(differences(a, a, DiffScope::all()).empty());
}

// An unknown value (production data the module's reply did not give) is nothing to compare: it
// is named apart, on the side or sides where it is unknown.
TEST(ConfigDiff, AnUnknownValueIsNotComparedButNamed) {
    Configuration a;
    Configuration b;
    // reset() makes the value unknown on that side.
    a.production.serialNumber.reset();
    b.production.serialNumber = 12345678;
    b.production.inspector.reset();
    // A value unknown on either side is skipped, so the serial number known only in b is no
    // difference.
    EXPECT_TRUE(differences(a, b, DiffScope::all()).empty());
    const std::vector<UnknownValue> unknown = unknownValues(a, b, DiffScope::all());
    // The two unknowns come in file order, serial number before inspector; inA and inB tell on
    // which side each value is unknown.
    ASSERT_EQ(unknown.size(), 2u);
    EXPECT_EQ(unknown[0].path, "production.serial_number");
    EXPECT_TRUE(unknown[0].inA);
    EXPECT_FALSE(unknown[0].inB);
    EXPECT_EQ(unknown[1].path, "production.inspector");
    EXPECT_FALSE(unknown[1].inA);
    EXPECT_TRUE(unknown[1].inB);
    // unknownValues without a scope uses the default scope.
    EXPECT_TRUE(unknownValues(a, b).empty()) << "production is not in the default scope";
}

// A custom meter's settings that the module's reply did not give: not compared, and named once
// for the slot.
TEST(ConfigDiff, ACustomMetersUnknownSettingsAreNamedOnceAndNotCompared) {
    // Slot 3 of a does not know its custom meter settings, so b's read command and address-bits
    // changes there are neither compared nor listed apart; the slot is named once with both key
    // paths. Slot 4 is known on both sides, and its change is found as usual.
    Configuration a;
    Configuration b;
    a.devices[3].customKnown = false;
    b.devices[3].readCommands[1] = {true, {0x01}};
    b.devices[3].addressBits = 5;
    b.devices[4].addressBits = 4;
    const std::vector<Difference> found = differences(a, b);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, "devices[4].parse_format.address_bits");
    const std::vector<UnknownValue> unknown = unknownValues(a, b);
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(unknown[0].path, "devices[3].read_commands, devices[3].parse_format");
    EXPECT_TRUE(unknown[0].inA);
    EXPECT_FALSE(unknown[0].inB);
}

}  // namespace
}  // namespace kt730::config
