// The system parameter reply read field by field, as the window and the configuration read it.
#include "system/system_reply.h"

#include <gtest/gtest.h>

namespace kt730 {
namespace {

TEST(SystemReply, ReadsEveryFieldOfTheModulesReply) {
    const SystemParameters p = decodeSystemReply(
        "QX:BA1:42,BA2:71,MD:3,ADR:017,XY1:5,XY2:0,JTM:999,AADR:40001,00010,SN:00000000,JZ:001");
    ASSERT_TRUE(p.isSystemReply);
    EXPECT_EQ(p.baudA, 4);
    EXPECT_EQ(p.parityA, 2);
    EXPECT_EQ(p.baudB, 7);
    EXPECT_EQ(p.parityB, 1);
    EXPECT_EQ(p.operatingMode, 3);
    EXPECT_EQ(p.slaveAddress, "017");
    EXPECT_EQ(p.responseTimeA, 5);
    EXPECT_EQ(p.responseTimeB, 0);
    EXPECT_EQ(p.pollingInterval, "999");
    EXPECT_EQ(p.baseAddressA, "40001");
    EXPECT_EQ(p.baseAddressB, "00010");
    EXPECT_TRUE(p.error.empty());
}

TEST(SystemReply, PartsAndFaults) {
    // Without "QX" nothing is read, even fields whose markers stand there.
    EXPECT_FALSE(decodeSystemReply("BA1:42,MD:3").isSystemReply);
    EXPECT_FALSE(decodeSystemReply("BA1:42,MD:3").baudA.has_value());

    // A reply cut inside a field: a digit field is absent, a text field gives what it has.
    const SystemParameters cut = decodeSystemReply("QX:BA1:4");
    EXPECT_EQ(cut.baudA, 4);
    EXPECT_FALSE(cut.parityA.has_value());
    EXPECT_EQ(decodeSystemReply("QX:ADR:01").slaveAddress, "01");

    // "ADR:" inside "AADR:" is the first one found when it stands first.
    EXPECT_EQ(decodeSystemReply("QX:AADR:12345,00000").slaveAddress, "123");

    // A character that is not a digit ends the reading there: earlier fields stand.
    const SystemParameters bad = decodeSystemReply("QX:BA1:4x,BA2:30,MD:2");
    EXPECT_EQ(bad.baudA, 4);
    EXPECT_FALSE(bad.parityA.has_value());
    EXPECT_FALSE(bad.baudB.has_value());
    EXPECT_FALSE(bad.operatingMode.has_value());
    EXPECT_EQ(bad.error, "'x' is not a valid integer value");
}

// A job's slave address is the one after the slave address's own "ADR:", wherever the module puts
// it, never the start of the base address that the window's parse takes when "AADR:" is first.
TEST(SystemReply, AJobsSlaveAddressIsItsOwnField) {
    struct Case {
        const char* reply;
        std::optional<std::string> own;
    };
    const Case cases[] = {
        {"QX:BA1:30,ADR:017,AADR:40001,00010", "017"},
        {"QX:AADR:40001,00010,ADR:017,JTM:050", "017"},
        {"ADR:017,AADR:40001,00010", "017"},  // at the very start
        {"QX:AADR:40001,00010", std::nullopt},
        {"QX:AADR:40001,00010,AADR:1", std::nullopt},
        {"QX:ADR:01", "01"},  // cut short: what there is
        {"QX", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ownSlaveAddress(c.reply), c.own) << c.reply;
    }
}

TEST(SystemReply, ConnectionCheck) {
    EXPECT_TRUE(isAliveReply("QV:KT730-T-B-2,V1.00"));
    EXPECT_TRUE(isAliveReply("\x13QV:"));
    EXPECT_FALSE(isAliveReply("QV"));
    EXPECT_FALSE(isAliveReply(""));
}

}  // namespace
}  // namespace kt730
