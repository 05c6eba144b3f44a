// Reading a device slot's reply into the configuration: what is taken, and the message that says
// why a reply leaves the configuration unusable.
#include "config/config_replies.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kt730::config {
namespace {

// The module's answer for a slot with its factory settings, the read commands set.
std::string slotReply(int slot, std::string_view hart = "1,1,01,5,060",
                      std::string_view coefficients = "0,0.001",
                      std::string_view readCommand1 = "1<02,01 03") {
    // The reply is "QQ" and the slot number, then ";"-separated sections. For slot 2 with the
    // defaults it begins "QQ2:FMW:0,0.001;FMU:1.000,1.000,1.000;HART0:1,1,01,5,060;DFO0:01234;".
    // The hart, coefficients and readCommand1 arguments replace only the HART0, FMW and CAMD01
    // values.
    return "QQ" + std::to_string(slot) + ":FMW:" + std::string(coefficients) +
           ";FMU:1.000,1.000,1.000;HART0:" + std::string(hart) + ";DFO0:01234;" +
           "ZDY0:8,1121,0000,0000,0000;MD:0;CAMD01:" + std::string(readCommand1) + ";CAMD02:0<00,";
}

// From the default reply, HART0 "1,1,01,5,060" gives enabled, meter type 1, preambles 5 and buffer
// clear time 60. DFO0's five digits give the formats 0..4. ZDY0 gives address bits 8 and the first
// parse entry. CAMD01 "1<02,01 03" gives an enabled read command of the two bytes 01 and 03.
// CAMD02 "0<00," leaves read command 2 disabled.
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

    // The FMW section lands in the configuration-wide coefficients, not in the slot: mode 2 and
    // the text "12.45" as given.
    ASSERT_EQ(readDeviceSlot(0, slotReply(0, "1,1,01,5,060", "2,12.45"), c), "");
    EXPECT_EQ(c.coefficients.variable1Mode, 2);
    EXPECT_EQ(c.coefficients.variable1, "12.45");
}

// Every refusal names its slot first. A refusal also leaves that slot equal to a default-built
// DeviceSlot, so a bad reply writes nothing of itself into it.
TEST(ConfigReplies, ADeviceSlotReplyThatCannotBeTakenSaysWhy) {
    struct Case {
        int slot;
        std::string reply;
        std::string message;
    };
    // The coefficient case is refused only for slot 0, and the 'e' in a read command is refused
    // only because meter type 00 marks a custom meter. The 60-character cut ends inside the DFO0
    // section, so the value formats and all later sections are lost.
    const Case cases[] = {
        {1, slotReply(0), "device slot 1: the module answered for device slot 0"},
        {1, slotReply(1).substr(4), "device slot 1: the reply holds no \"QQ\""},
        {1, "FMW:0,0.001;" + slotReply(1).substr(4) + ";QQ", ""},  // "QQ" anywhere will do
        {2, slotReply(2).substr(0, 60), "device slot 2: value format is missing, not in 0..1"},
        {0, slotReply(0, "x,1,01,5,060"), "device slot 0: 'x' is not a valid integer value"},
        {0, slotReply(0, "1,1,00,5,060", "0,0.001", "e<00,"),
         "device slot 0: 'e' is not a valid integer value"},
        {3, slotReply(3, "1,1,25,5,060"), "device slot 3: meter type is 25, not in 0..19"},
        {3, slotReply(3, "1,1,01,5,0a0"),
         "device slot 3: buffer clear time is '0a0', not a number in 0..999"},
        {3, "QQ3:HART0:1,1,01,5,060;ZDY0:8,1121,0000,0000,0000;MD:0;CAMD01:0<00,;CAMD02:0<00,",
         "device slot 3: value format is missing, not in 0..1"},
        {4, slotReply(4, "1,1,00,5,060", "0,0.001", "1<01,ZZ"),
         "device slot 4: custom meter: read command 1 'ZZ' is not up to 14 hexadecimal pairs"},
        {0, slotReply(0, "1,1,01,5,060", "0,0.0a1"),
         "device slot 0: coefficient of variable 1 '0.0a1' is not five characters of digits with "
         "at most one point"},
        {1, slotReply(1, "1,1,01,5,060", "0,0.0a1"), ""},  // only slot 0's coefficients count
    };
    // A fresh Configuration for each case, so the check on untouched slots cannot be passed thanks
    // to an earlier case.
    for (const Case& c : cases) {
        Configuration into;
        EXPECT_EQ(readDeviceSlot(c.slot, c.reply, into), c.message) << c.reply;
        if (!c.message.empty()) {
            // The cast turns the int slot into the index type of devices.
            EXPECT_EQ(into.devices[static_cast<std::size_t>(c.slot)], DeviceSlot{}) << c.reply;
        }
    }
}

// The read commands and the parse format serve a custom meter (type 0), and the window's parse
// reads them for no other: read wherever the reply gives them whole, otherwise unknown; only a
// custom meter's unreadable one fails the read, as the window's parse shows it.
TEST(ConfigReplies, ACustomMetersSettingsAreReadWhereGivenAndOtherwiseUnknown) {
    // The parts are joined in order. With meter type "01" the reply starts
    // "QQ3:HART0:1,1,01,5,060;DFO0:01234;", followed by the case's own sections.
    const std::string head = "QQ3:HART0:1,1,";
    const std::string formats = ",5,060;DFO0:01234;";
    const std::string parse = "ZDY0:8,1121,0000,0000,0000;";
    const std::string commands = "CAMD01:1<02,01 03;CAMD02:0<00,";
    struct Case {
        const char* name;
        std::string meterType;
        std::string custom;  // the sections after the value formats
        std::string message;
        // known is the expected customKnown: true only when the parse format and both read
        // commands were read whole.
        bool known;
    };
    const Case cases[] = {
        {"another type, all given", "01", parse + commands, "", true},
        {"another type, none given", "01", "", "", false},
        {"another type, the second read command missing", "01", parse + "CAMD01:1<02,01 03", "",
         false},
        {"another type, a read command cut short", "01", parse + "CAMD01:1<02,01 0;CAMD02:0<00,",
         "", false},
        {"another type, a letter where a digit is read", "01", parse + "CAMD01:e<00,;CAMD02:0<00,",
         "", false},
        {"another type, bytes that are not hexadecimal", "01",
         parse + "CAMD01:1<01,ZZ;CAMD02:0<00,", "", false},
        {"a custom meter, all given", "00", parse + commands, "", true},
        {"a custom meter, none given", "00", "", "", false},
        {"a custom meter, a letter where a digit is read", "00",
         parse + "CAMD01:e<00,;CAMD02:0<00,", "device slot 3: 'e' is not a valid integer value",
         false},
        {"a custom meter, address bits out of range", "00",
         "ZDY0:1,1121,0000,0000,0000;" + commands,
         "device slot 3: custom meter: address bits is -2, not in 0..6", false},
    };
    for (const Case& c : cases) {
        Configuration into;
        const std::string reply = head + c.meterType + formats + c.custom;
        // Only the custom-meter cases with an unreadable section expect a message. The same
        // sections under meter type 01 read without one.
        EXPECT_EQ(readDeviceSlot(3, reply, into), c.message) << c.name;
        // A refused reply is checked by its message alone here.
        if (!c.message.empty()) continue;
        const DeviceSlot& d = into.devices[3];
        EXPECT_EQ(d.customKnown, c.known) << c.name;
        // The value formats stand before the custom sections, so every case reads them, whatever
        // follows.
        EXPECT_EQ(d.formats, (std::array<int, 5>{0, 1, 2, 3, 4})) << c.name;
        if (c.known) {
            EXPECT_EQ(d.parse[0].startAddress, 12) << c.name;
            EXPECT_EQ(d.readCommands[0].bytes, (std::vector<std::uint8_t>{0x01, 0x03})) << c.name;
        } else {
            // An unknown reading keeps both read commands and the parse format at their defaults,
            // with nothing half taken.
            EXPECT_EQ(d.readCommands, DeviceSlot{}.readCommands) << c.name;
            EXPECT_EQ(d.parse, DeviceSlot{}.parse) << c.name;
        }
    }
}

// The system reply: the documented fields are needed, each whole; the production data is read
// where it stands in the form the tool knows, and is otherwise unknown without failing the read.
TEST(ConfigReplies, ASystemReplyIsReadWithOrWithoutProductionData) {
    // AADR carries two five-digit base addresses, 00010 and then 00020. The second becomes
    // rs485b's base address 20. Dropping the last two characters leaves "000", which the read
    // reports as cut short.
    const std::string fields = "QX:BA1:30,BA2:41,MD:2,ADR:007,XY1:3,XY2:4,JTM:050,AADR:00010,00020";
    struct Case {
        const char* name;
        std::string reply;
        std::string message;
        std::optional<std::int64_t> serial;
        std::optional<int> inspector;
        // whole is what systemReplyWhole should say. It is true only in the case where SN and JZ
        // both stand in the known form.
        bool whole;
    };
    const Case cases[] = {
        {"in the known form", fields + ",SN:12345678,JZ:007", "", 12345678, 7, true},
        {"none", fields, "", std::nullopt, std::nullopt, false},
        {"the inspector cut short", fields + ",SN:12345678,JZ:0", "", 12345678, std::nullopt,
         false},
        {"the serial number not ended", fields + ",SN:1234", "", std::nullopt, std::nullopt, false},
        {"in another form", fields + ",PCBSN=12345678/7", "", std::nullopt, std::nullopt, false},
        {"not numbers", fields + ",SN:12a4,JZ:x07", "", std::nullopt, std::nullopt, false},
        {"a base address cut short", fields.substr(0, fields.size() - 2),
         "system parameters: "
         "RS485 B base address '000' is cut short",
         std::nullopt, std::nullopt, false},
        {"no QX", fields.substr(3), "system parameters: the reply holds no \"QX\"", std::nullopt,
         std::nullopt, false},
        // The base addresses before the slave address: "ADR:" inside "AADR:" is not the slave
        // address's, whose own marker comes later.
        {"the base addresses first",
         "QX:AADR:00010,00020,BA1:30,BA2:41,MD:2,ADR:007,XY1:3,XY2:4,JTM:050", "", std::nullopt,
         std::nullopt, false},
        {"no slave address of its own",
         "QX:AADR:00010,00020,BA1:30,BA2:41,MD:2,XY1:3,XY2:4,JTM:050",
         "system parameters: slave address is missing, not a number in 1..247", std::nullopt,
         std::nullopt, false},
    };
    for (const Case& c : cases) {
        Configuration into;
        // A reply can be read without error yet not be whole. Missing or odd production data only
        // leaves the serial number and the inspector empty.
        EXPECT_EQ(readSystemSettings(c.reply, into), c.message) << c.name;
        // systemReplyWhole is asked of every case, the refused ones included, and is false for
        // each of those.
        EXPECT_EQ(systemReplyWhole(c.reply), c.whole) << c.name;
        if (!c.message.empty()) continue;
        // Every accepted case has ADR:007 and AADR's second address 00020. This holds even where
        // AADR comes first, so its inner "ADR:" is not read as the slave address.
        EXPECT_EQ(into.system.slaveAddress, 7) << c.name;
        EXPECT_EQ(into.system.rs485b.baseAddress, 20) << c.name;
        EXPECT_EQ(into.production.serialNumber, c.serial) << c.name;
        EXPECT_EQ(into.production.inspector, c.inspector) << c.name;
    }
}

// "1<03," announces three bytes after the comma. Command string 2 is stored at monitoring[1], so
// the strings count from 1 in the reply and from 0 in the configuration.
TEST(ConfigReplies, ACommandStringReplyCutShortIsNotTaken) {
    Configuration c;
    EXPECT_EQ(readCommandString(2, "RCAD2:1<03,01 03 0A", c), "");
    EXPECT_EQ(c.monitoring[1].bytes, (std::vector<std::uint8_t>{0x01, 0x03, 0x0A}));
    // Only two of the three announced bytes follow, so the reply is refused with a message naming
    // the command string.
    EXPECT_EQ(readCommandString(2, "RCAD2:1<03,01 03", c),
              "command string 2: the reply is cut short");
}

}  // namespace
}  // namespace kt730::config
