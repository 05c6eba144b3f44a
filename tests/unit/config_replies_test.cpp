// Reading a device slot's reply into the configuration: what is taken, and the message that says
// why a reply leaves the configuration unusable.
#include "config/config_replies.h"

#include <gtest/gtest.h>

#include <string>

namespace kt730::config {
namespace {

// The module's answer for a slot with its factory settings, the read commands set.
std::string slotReply(int slot, std::string_view hart = "1,1,01,5,060",
                      std::string_view coefficients = "0,0.001",
                      std::string_view readCommand1 = "1<02,01 03") {
    return "QQ" + std::to_string(slot) + ":FMW:" + std::string(coefficients) +
           ";FMU:1.000,1.000,1.000;HART0:" + std::string(hart) + ";DFO0:01234;" +
           "ZDY0:8,1121,0000,0000,0000;MD:0;CAMD01:" + std::string(readCommand1) + ";CAMD02:0<00,";
}

TEST(ConfigReplies, ADeviceSlotReplyIsTakenWhole) {
    Configuration c;
    ASSERT_EQ(readDeviceSlot(2, slotReply(2), c), "");
    const DeviceSlot& d = c.devices[2];
    EXPECT_TRUE(d.enabled);
    EXPECT_EQ(d.meterType, 1);
    EXPECT_EQ(d.preambles, 5);
    EXPECT_EQ(d.bufferClearTime, 60);
    EXPECT_EQ(d.formats, (std::array<int, 5>{0, 1, 2, 3, 4}));
    EXPECT_EQ(d.addressBits, 8);
    EXPECT_EQ(d.parse[0].readCommand, 1);
    EXPECT_EQ(d.parse[0].startAddress, 12);
    EXPECT_EQ(d.parse[0].length, 1);
    EXPECT_TRUE(d.readCommands[0].enabled);
    EXPECT_EQ(d.readCommands[0].bytes, (std::vector<std::uint8_t>{0x01, 0x03}));
    EXPECT_FALSE(d.readCommands[1].enabled);

    ASSERT_EQ(readDeviceSlot(0, slotReply(0, "1,1,01,5,060", "2,12.45"), c), "");
    EXPECT_EQ(c.coefficients.variable1Mode, 2);
    EXPECT_EQ(c.coefficients.variable1, "12.45");
}

TEST(ConfigReplies, ADeviceSlotReplyThatCannotBeTakenSaysWhy) {
    struct Case {
        int slot;
        std::string reply;
        std::string message;
    };
    const Case cases[] = {
        {1, slotReply(0), "device slot 1: the reply holds no \"QQ1:\""},
        {0, slotReply(0, "x,1,01,5,060"), "device slot 0: 'x' is not a valid integer value"},
        {0, slotReply(0, "1,1,01,5,060", "0,0.001", "e<00,"),
         "device slot 0: 'e' is not a valid integer value"},
        {3, slotReply(3, "1,1,25,5,060"), "device slot 3: meter type is 25, not in 0..19"},
        {3, slotReply(3, "1,1,01,5,0a0"),
         "device slot 3: buffer clear time is '0a0', not a number in 0..999"},
        {3, "QQ3:HART0:1,1,01,5,060;ZDY0:8,1121,0000,0000,0000;MD:0;CAMD01:0<00,;CAMD02:0<00,",
         "device slot 3: value format is missing, not in 0..1"},
        {3, "QQ3:HART0:1,1,01,5,060;DFO0:01234;ZDY0:8,1121,0000,0000,0000;CAMD01:0<00,",
         "device slot 3: read command enable is missing, not in 0..1"},
        {4, slotReply(4, "1,1,01,5,060", "0,0.001", "1<01,ZZ"),
         "device slot 4: read command 1 'ZZ' is not up to 14 hexadecimal pairs"},
        {0, slotReply(0, "1,1,01,5,060", "0,0.0a1"),
         "device slot 0: coefficient of variable 1 '0.0a1' is not five characters of digits with "
         "at most one point"},
        {1, slotReply(1, "1,1,01,5,060", "0,0.0a1"), ""},  // only slot 0's coefficients count
    };
    for (const Case& c : cases) {
        Configuration into;
        EXPECT_EQ(readDeviceSlot(c.slot, c.reply, into), c.message) << c.reply;
        if (!c.message.empty()) {
            EXPECT_EQ(into.devices[static_cast<std::size_t>(c.slot)], DeviceSlot{}) << c.reply;
        }
    }
}

}  // namespace
}  // namespace kt730::config
