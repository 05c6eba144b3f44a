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

}  // namespace
}  // namespace kt730::config
