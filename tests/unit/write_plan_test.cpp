// Which set commands a write sends, and in which order, for the settings that differ.
#include "config/write_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kt730::config {
namespace {

std::vector<std::string> commands(const Configuration& now, const Configuration& want,
                                  const WriteOptions& options = {}) {
    std::vector<std::string> out;
    for (const PlannedCommand& c : planWrite(now, want, options)) out.push_back(c.command);
    return out;
}

TEST(WritePlan, NothingDiffersNothingIsSent) {
    EXPECT_TRUE(commands(Configuration{}, Configuration{}).empty());
}

TEST(WritePlan, ACommandStringSwitchedOffAndEmptiedIsSent) {
    Configuration now;
    now.monitoring[0] = {true, {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD}};
    const Configuration want;  // row 1 off and empty
    EXPECT_EQ(commands(now, want), std::vector<std::string>{"QQS#WCAD01:0<00,"});
    EXPECT_EQ(commands(want, now),
              std::vector<std::string>{std::string("QQS#WCAD01:1<08,") +
                                       std::string("\x01\x03\x00\x00\x00\x0A\xC5\xCD", 8)});
}

TEST(WritePlan, IdentityAndCalibrationOnlyWhenAskedAndLast) {
    Configuration now;
    Configuration want;
    want.system.slaveAddress = 17;
    want.system.rs485a.baudCode = 4;
    want.system.rs485a.parityCode = 2;
    want.system.pollingInterval = 100;
    want.outputs[0].calibration4mA = 812;
    want.production.serialNumber = 12345678;  // never sent
    EXPECT_EQ(commands(now, want), std::vector<std::string>{"QQS#JTM:100#"});
    WriteOptions all;
    all.includeIdentity = true;
    all.includeCalibration = true;
    EXPECT_EQ(commands(now, want, all),
              (std::vector<std::string>{"KVRTNB#IA01:0,00812,04000#", "QQS#JTM:100#",
                                        "QQS#ADR:017#", "QQS#BA1:42#"}));
}

TEST(WritePlan, AChannelAloneKeepsTheModulesCalibration) {
    Configuration now;
    now.outputs[1].calibration4mA = 790;
    Configuration want = now;
    want.outputs[1].channel = 3;
    want.outputs[1].calibration4mA = 800;  // left alone without --include-calibration
    EXPECT_EQ(commands(now, want), std::vector<std::string>{"KVRTNB#IB01:3,00790,04000#"});
}

// The commands' keywords, in order ("HART", "CAMD", "MDBS").
std::vector<std::string> keywords(const Configuration& now, const Configuration& want) {
    std::vector<std::string> out;
    for (const std::string& c : commands(now, want)) out.push_back(c.substr(4, 4));
    return out;
}

// A custom meter's settings unknown in the file are nothing to send; unknown in the module they
// cannot be compared, and are sent only where the slot is to be a custom meter.
TEST(WritePlan, ACustomMetersUnknownSettingsAreSentOnlyWhereTheyCanBeKnown) {
    Configuration known;
    known.devices[2].readCommands[0] = {true, {0x01, 0x03}};
    known.devices[2].parse[0] = {1, 12, 1};
    Configuration unknown;
    unknown.devices[2].customKnown = false;

    EXPECT_TRUE(commands(known, unknown).empty()) << "unknown in the file";
    EXPECT_TRUE(commands(unknown, known).empty()) << "unknown in the module, another meter type";
    Configuration custom = known;
    custom.devices[2].meterType = 0;
    EXPECT_EQ(keywords(unknown, custom), (std::vector<std::string>{"HART", "CAMD", "CAMD", "MDBS"}))
        << "unknown in the module, to be a custom meter: all of them";
    Configuration customUnknown = unknown;
    customUnknown.devices[2].meterType = 0;
    EXPECT_EQ(keywords(customUnknown, custom), (std::vector<std::string>{"CAMD", "CAMD", "MDBS"}));
}

}  // namespace
}  // namespace kt730::config
