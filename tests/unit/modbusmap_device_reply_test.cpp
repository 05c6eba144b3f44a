// The device parameter reply: which controls each section fills, in the order the module's tool
// fills them. Steps are written as "Control=index" for a list, "Control='text'" for a field,
// "gate" for the custom meter check and "error: message" for a conversion that fails.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modbusmap/device_reply.h"

namespace kt730::modbusmap {
namespace {

using namespace std::string_literals;

// Turns the steps into the short strings of the expected lists, so one comparison checks the order
// and the value of every step. controlName gives each control's name as the lists spell it.
std::vector<std::string> describe(const std::vector<ReplyStep>& steps) {
    std::vector<std::string> out;
    for (const ReplyStep& s : steps) {
        const std::string name(controlName(s.control));
        switch (s.kind) {
            case ReplyStep::Kind::Select:
                out.push_back(name + "=" + std::to_string(s.index));
                break;
            case ReplyStep::Kind::Text:
                out.push_back(name + "='" + s.text + "'");
                break;
            // A gate step carries no control or value to compare, so only its place in the order
            // is recorded.
            case ReplyStep::Kind::CustomGate:
                out.emplace_back("gate");
                break;
            case ReplyStep::Kind::Error:
                out.push_back("error: " + s.text);
                break;
        }
    }
    return out;
}

// The module's answer for slot 0 with its factory settings.
constexpr std::string_view kFactoryReply =
    "QQ0:FMW:0,0.001;FMU:1.000,1.000,1.000;HART0:1,1,01,5,060;DFO0:00000;"
    "ZDY0:8,0000,0000,0000,0000;MD:0;CAMD01:0<00,;CAMD02:0<00,";

// An empty steps list means the reply fills nothing at all.
struct ReplyCase {
    const char* what;
    std::string reply;
    std::vector<std::string> steps;
};

// From the rows: nothing is read until "QQ" appears somewhere in the reply, and after that the
// gate step is always made, even when no section follows. Sections fill in a fixed order whatever
// their order in the reply: FMW, FMU, HART, DFO, the gate, then ZDY, MD and the CAMD read commands
// 1 and 2. Only the first copy of a section counts. HART's '?' wildcard takes any one character,
// but a colon must follow it.
TEST(ModbusMapReply, FillsEachSectionInTheModulesOrder) {
    const ReplyCase cases[] = {
        {"factory settings of slot 0",
         std::string(kFactoryReply),
         {"ComboBox18=0", "Beilv='0.001'", "xishu2='1.000'", "xishu3='1.000'", "xishu4='1.000'",
          "ComboBox6=1",  "ComboBox16=1",  "ComboBox17=1",   "ComboBox34=1",   "Edit1='060'",
          "FAMOUT1=0",    "FAMOUT3=0",     "FAMOUT5=0",      "FAMOUT7=0",      "FAMOUT9=0",
          "gate",         "ComboBox15=5",  "RADCOM1=0",      "READADR1='00'",  "READLG1=0",
          "RADCOM3=0",    "READADR3='00'", "READLG3=0",      "RADCOM5=0",      "READADR5='00'",
          "READLG5=0",    "RADCOM7=0",     "READADR7='00'",  "READLG7=0",      "OperationMode=0",
          "ComboBox28=0", "Edit4=''",      "ComboBox29=0",   "Edit5=''"}},
        {"no QQ: nothing, whatever else the reply holds", std::string(kFactoryReply.substr(2)), {}},
        {"QQ alone: only the gate", "QQ", {"gate"}},
        {"QQ anywhere, not only at the start", "xxQQ", {"gate"}},
        {"one Q twice apart is no QQ", "Q Q HART0:1,1,05,5,060", {}},
        {"device parameters of a Siemens MAG5000",
         "QQ1:HART1:1,1,05,5,060",
         {"ComboBox6=1", "ComboBox16=1", "ComboBox17=5", "ComboBox34=1", "Edit1='060'", "gate"}},
        {"meter type past the list",
         "QQ HART3:0,0,25,9,999",
         {"ComboBox6=0", "ComboBox16=0", "ComboBox17=25", "ComboBox34=5", "Edit1='999'", "gate"}},
        {"preamble and address bits below their lists' first values",
         "QQ HART0:1,0,00,2,001 ZDY0:1,0000,0000,0000,0000",
         {"ComboBox6=1", "ComboBox16=0", "ComboBox17=0", "ComboBox34=-2", "Edit1='001'", "gate",
          "ComboBox15=-2", "RADCOM1=0", "READADR1='00'", "READLG1=0", "RADCOM3=0", "READADR3='00'",
          "READLG3=0", "RADCOM5=0", "READADR5='00'", "READLG5=0", "RADCOM7=0", "READADR7='00'",
          "READLG7=0"}},
        {"a parse format as the set command wrote it",
         "QQ ZDY1:8,1051,2090,2130,2170",
         {"gate", "ComboBox15=5", "RADCOM1=1", "READADR1='05'", "READLG1=1", "RADCOM3=2",
          "READADR3='09'", "READLG3=0", "RADCOM5=2", "READADR5='13'", "READLG5=0", "RADCOM7=2",
          "READADR7='17'", "READLG7=0"}},
        {"a read command of three bytes, an empty one",
         "QQ CAMD01:1<03,02 0A 1F;CAMD02:0<00,",
         {"gate", "ComboBox28=1", "Edit4='02 0A 1F'", "ComboBox29=0", "Edit5=''"}},
        {"a read command of fourteen bytes",
         "QQ CAMD42:1<14,01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E",
         {"gate", "ComboBox29=1", "Edit5='01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E'"}},
        {"the value formats",
         "QQ DFO2:13402",
         {"FAMOUT1=1", "FAMOUT3=3", "FAMOUT5=4", "FAMOUT7=0", "FAMOUT9=2", "gate"}},
        {"coefficients as text, unchanged",
         "QQ FMW:3,abc.e FMU:1.5  ,2.000,-3.00",
         {"ComboBox18=3", "Beilv='abc.e'", "xishu2='1.5  '", "xishu3='2.000'", "xishu4='-3.00'",
          "gate"}},
        {"the operating mode", "QQ MD:2", {"gate", "OperationMode=2"}},
        {"order in the reply does not matter",
         "QQ MD:1 DFO0:11111 FMW:1,0.500",
         {"ComboBox18=1", "Beilv='0.500'", "FAMOUT1=1", "FAMOUT3=1", "FAMOUT5=1", "FAMOUT7=1",
          "FAMOUT9=1", "gate", "OperationMode=1"}},
        {"of two copies the first counts",
         "QQ MD:1 MD:2 FMW:1,0.500 FMW:2,0.600",
         {"ComboBox18=1", "Beilv='0.500'", "gate", "OperationMode=1"}},
        {"any character at the wildcard, but the colon must follow",
         "QQ HARTxy HART#:0,1,19,4,000",
         {"ComboBox6=0", "ComboBox16=1", "ComboBox17=19", "ComboBox34=0", "Edit1='000'", "gate"}},
        {"the read command number must match",
         "QQ CAMD03:1<01,AA CAMD01:0<01,BB",
         {"gate", "ComboBox28=0", "Edit4='BB'"}},
        {"separators are not examined",
         "QQ HART0:1x1x05x5x060",
         {"ComboBox6=1", "ComboBox16=1", "ComboBox17=5", "ComboBox34=1", "Edit1='060'", "gate"}},
        {"meter type with a leading blank reads by the integer rule",
         "QQ HART0:1,1, 7,5,060",
         {"ComboBox6=1", "ComboBox16=1", "ComboBox17=7", "ComboBox34=1", "Edit1='060'", "gate"}},
        {"a zero byte is a character like any other",
         "QQ FMW:1,0.\0\x30\x31"s,
         {"ComboBox18=1", "Beilv='0.\0\x30\x31'"s, "gate"}},
    };
    // The rows also show each digit mapped back from the set command. HART's preamble digit maps
    // by minus four, '5' to 1 and '2' to -2. ZDY's address bits map by minus three, '8' to 5. A
    // ZDY row "1051" splits into command 1, address text "05" and length 1. The meter type is kept
    // as read, even 25, which is past the list.
    for (const ReplyCase& c : cases) {
        EXPECT_EQ(describe(readDeviceReply(c.reply)), c.steps) << c.what;
    }
}

// A field that must be a number and is not ends the reading with an error step that names the
// offending characters. Steps already made stand, but nothing after the error is filled; a
// two-digit field names both characters, as in '5 '. Addresses and read command bytes are texts,
// so 'z5' fills without an error. In a read command the enable digit is read before the count.
TEST(ModbusMapReply, StopsAtTheFirstCharacterThatIsNoNumber) {
    const ReplyCase cases[] = {
        {"a letter for the enable digit: the coefficients stay, nothing after it runs",
         "QQ FMW:2,0.002;FMU:1.000,2.000,3.000;HART0:x,1,05,5,060;DFO0:11111;MD:1",
         {"ComboBox18=2", "Beilv='0.002'", "xishu2='1.000'", "xishu3='2.000'", "xishu4='3.000'",
          "error: 'x' is not a valid integer value"}},
        {"a letter late in a section: its earlier fields stand",
         "QQ HART0:1,1,05,y,060",
         {"ComboBox6=1", "ComboBox16=1", "ComboBox17=5",
          "error: 'y' is not a valid integer value"}},
        {"a meter type that is no number names both characters",
         "QQ HART0:1,1,5 ,5,060",
         {"ComboBox6=1", "ComboBox16=1", "error: '5 ' is not a valid integer value"}},
        {"a value format letter",
         "QQ DFO0:01A00",
         {"FAMOUT1=0", "FAMOUT3=1", "error: 'A' is not a valid integer value"}},
        {"behind the gate: the window decides whether it is reached",
         "QQ ZDY0:8,1z50,0000,0000,0000",
         {"gate", "ComboBox15=5", "RADCOM1=1", "READADR1='z5'", "READLG1=0", "RADCOM3=0",
          "READADR3='00'", "READLG3=0", "RADCOM5=0", "READADR5='00'", "READLG5=0", "RADCOM7=0",
          "READADR7='00'", "READLG7=0"}},
        {"an address bits letter",
         "QQ ZDY0:-,0000,0000,0000,0000",
         {"gate", "error: '-' is not a valid integer value"}},
        {"a read command count that is no number, after the enable digit",
         "QQ CAMD01:1<0x,01 02",
         {"gate", "ComboBox28=1", "error: 'x' is not a valid integer value"}},
        {"a read command enable letter comes first",
         "QQ CAMD01:e<0x,01 02",
         {"gate", "error: 'e' is not a valid integer value"}},
    };
    for (const ReplyCase& c : cases) {
        EXPECT_EQ(describe(readDeviceReply(c.reply)), c.steps) << c.what;
    }
}

// A section whose reply ends before all its characters is skipped with no error step, and reading
// goes on. A read command's body is its count of byte pairs with blanks between them: a count of
// 03 needs the eight characters "02 0A 1F", and 00 needs nothing after the comma.
TEST(ModbusMapReply, SkipsASectionThatTheReplyCutsShort) {
    const ReplyCase cases[] = {
        {"clear time cut", "QQ HART0:1,1,05,5,06", {"gate"}},
        {"coefficient cut", "QQ FMW:1,0.00", {"gate"}},
        {"last coefficient cut", "QQ FMU:1.000,1.000,1.00", {"gate"}},
        {"value formats cut", "QQ DFO0:0000", {"gate"}},
        {"parse format cut", "QQ ZDY0:8,0000,0000,0000,000", {"gate"}},
        {"mode digit missing", "QQ MD:", {"gate"}},
        {"read command bytes cut", "QQ CAMD01:1<03,02 0A 1", {"gate"}},
        {"read command without the separator after its count", "QQ CAMD01:1<00", {"gate"}},
        {"an empty read command at the very end is whole",
         "QQ CAMD01:1<00,",
         {"gate", "ComboBox28=1", "Edit4=''"}},
        {"the reply ends right after the last byte pair",
         "QQ CAMD02:1<02,AB CD",
         {"gate", "ComboBox29=1", "Edit5='AB CD'"}},
    };
    for (const ReplyCase& c : cases) {
        EXPECT_EQ(describe(readDeviceReply(c.reply)), c.steps) << c.what;
    }
}

TEST(ModbusMapReply, DecodesOneValueWithTheErrorOnItsSideOfTheGate) {
    using C = DeviceControl;
    // decodeDeviceParameters keeps values rather than steps. item() holds a list index and text()
    // a field's text; from the factory reply, preamble '5' reads as index 1 and address bits '8'
    // as 5.
    const DeviceParameters factory = decodeDeviceParameters(kFactoryReply);
    EXPECT_TRUE(factory.isDeviceReply);
    EXPECT_EQ(factory.item(C::SlotEnable), 1);
    EXPECT_EQ(factory.item(C::PreambleLength), 1);
    EXPECT_EQ(factory.text(C::BufferClearTime), "060");
    EXPECT_EQ(factory.text(C::Variable1Coefficient), "0.001");
    EXPECT_EQ(factory.item(C::AddressBits), 5);
    EXPECT_EQ(factory.text(C::Variable4StartAddress), "00");
    EXPECT_EQ(factory.item(C::OperationMode), 0);
    EXPECT_EQ(factory.text(C::ReadCommand2Bytes), "");
    EXPECT_FALSE(factory.item(C::BufferClearTime));  // a text, not a list item
    EXPECT_EQ(factory.firstError(), "");

    // error holds a failure before the gate, which ends the reading. customError holds one behind
    // the gate, where the values read before it are kept. firstError() gives error and falls back
    // to customError.
    struct Case {
        const char* what;
        std::string_view reply;
        std::string error;
        std::string customError;
        std::optional<int> mode;       // Variable1Mode, read first
        std::optional<int> enable;     // SlotEnable, before the gate
        std::optional<int> operation;  // OperationMode, behind it
    };
    // In the last row MD comes before CAMD in the fill order, so OperationMode 1 is read before
    // the CAMD enable 'e' fails.
    const Case cases[] = {
        {"no \"QQ\": nothing is read", "FMW:2,0.002;HART0:1,1,05,5,060;MD:1", "", "", std::nullopt,
         std::nullopt, std::nullopt},
        {"an error before the gate ends the reading", "QQ FMW:2,0.002;HART0:x,1,05,5,060;MD:1",
         "'x' is not a valid integer value", "", 2, std::nullopt, std::nullopt},
        {"an error behind the gate keeps what stands before it",
         "QQ FMW:2,0.002;HART0:1,1,05,5,060;MD:1;CAMD01:e<00,", "",
         "'e' is not a valid integer value", 2, 1, 1},
    };
    for (const Case& c : cases) {
        const DeviceParameters p = decodeDeviceParameters(c.reply);
        EXPECT_EQ(p.error, c.error) << c.what;
        EXPECT_EQ(p.customError, c.customError) << c.what;
        EXPECT_EQ(p.firstError(), c.error.empty() ? c.customError : c.error) << c.what;
        EXPECT_EQ(p.item(C::Variable1Mode), c.mode) << c.what;
        EXPECT_EQ(p.item(C::SlotEnable), c.enable) << c.what;
        EXPECT_EQ(p.item(C::OperationMode), c.operation) << c.what;
    }
}

// findPattern gives the first index where the pattern matches, with '?' taking any one character.
// A match must fit inside the text, so "HART0" and "HART" find nothing, while "CAMD12:" fails on
// the fixed '1'.
TEST(ModbusMapReply, FindsPatternsWithWildcards) {
    struct Case {
        std::string_view text;
        std::string_view pattern;
        std::optional<std::size_t> at;
    };
    const Case cases[] = {
        {"HART0:", "HART?:", 0},
        {"xHART:HART1:", "HART?:", 6},
        {"HART", "HART?:", std::nullopt},
        {"HART0", "HART?:", std::nullopt},
        {"CAMD12:", "CAMD?1:", std::nullopt},
        {"CAMD11:", "CAMD?1:", 0},
        {"", "QQ", std::nullopt},
        {"aQQ", "QQ", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findPattern(c.text, c.pattern), c.at) << c.text << " / " << c.pattern;
    }
}

}  // namespace
}  // namespace kt730::modbusmap
