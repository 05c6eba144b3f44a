// The Modbus mapping commands, byte for byte. Expected texts are worked out by hand from the
// command layouts; the examples of the module's documentation are among them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/user_error.h"
#include "modbusmap/device_commands.h"

namespace kt730::modbusmap {
namespace {

using namespace std::string_literals;

// Each row either builds bytes that must match `bytes` exactly or, with `bytes` empty, must be
// refused with a UserError whose text equals `message`. The builder is a std::function, so the
// throw happens inside check() and not while the row list is made.
struct CommandCase {
    const char* what;
    std::function<std::string()> build;
    std::string bytes;  // empty: refused with `message`
    std::string message = {};
};

// Runs every row in turn. A refusal row that returns instead of throwing is reported with the
// bytes it would have sent. An exception other than UserError is not caught here, so it ends the
// test.
void check(const std::vector<CommandCase>& cases) {
    for (const CommandCase& c : cases) {
        // An empty expected text marks a refusal row, so no row can expect a builder to return an
        // empty command.
        if (c.bytes.empty()) {
            try {
                const std::string sent = c.build();
                ADD_FAILURE() << c.what << ": sent " << sent;
            } catch (const UserError& e) {
                EXPECT_EQ(std::string(e.what()), c.message) << c.what;
            }
        } else {
            EXPECT_EQ(c.build(), c.bytes) << c.what;
        }
    }
}

// The device digit is '0' plus the number, so -1, the value for no selection, goes out as '/', the
// character just before '0'.
TEST(ModbusMapCommands, ParameterQuery) {
    check({
        {"device 0", [] { return deviceQuery(0); }, "QQQ#QQ0#"},
        {"device 3", [] { return deviceQuery(3); }, "QQQ#QQ3#"},
        {"no device selected", [] { return deviceQuery(-1); }, "QQQ#QQ/#"},
    });
}

TEST(ModbusMapCommands, DeviceParameterSet) {
    // set returns a builder lambda that captures its arguments by value, so each row carries its
    // own copy of the clear time text into check().
    const auto set = [](int device, int enable, int role, int meter, int preamble,
                        std::string clearTime) {
        return [=] {
            return deviceParameterSet({device, enable, role, meter, preamble, clearTime});
        };
    };
    // Worked from the rows: preamble index 1 goes out as '5' and 5 as '9', the index plus four,
    // and -1 as '3'. The meter type is two digits, 3 as "03". The clear time is three characters,
    // hundreds, tens and ones, each '0' plus its digit: 1000 puts ten hundreds as ':', and -5 puts
    // -5 in the ones as '+'. "$3C" is read as hexadecimal 60. Text that is no integer is refused.
    check({
        {"open, master, meter 12, preamble 5, 60 s", set(0, 1, 1, 12, 1, "60"),
         "QQS#HART0:1,1,12,5,060#"},
        {"seven seconds", set(2, 0, 0, 3, 5, "7"), "QQS#HART2:0,0,03,9,007#"},
        {"1000 s: the hundreds are not reduced", set(0, 1, 1, 1, 1, "1000"),
         "QQS#HART0:1,1,01,5,:00#"},
        {"negative time", set(0, 1, 1, 1, 1, "-5"), "QQS#HART0:1,1,01,5,00+#"},
        {"hexadecimal time", set(0, 1, 1, 1, 1, "$3C"), "QQS#HART0:1,1,01,5,060#"},
        {"meter type 19", set(4, 1, 0, 19, 0, "0"), "QQS#HART4:1,0,19,4,000#"},
        {"start state: enable and role without selection", set(0, -1, -1, 0, 0, "60"),
         "QQS#HART0:/,/,00,4,060#"},
        {"after a device change: meter type and preamble without selection",
         set(1, -1, -1, -1, -1, "60"), "QQS#HART1:/,/,0/,3,060#"},
        {"clear time empty", set(0, 1, 1, 1, 1, ""), "", "'' is not a valid integer value"},
        {"clear time with a unit", set(0, 1, 1, 1, 1, "60s"), "",
         "'60s' is not a valid integer value"},
    });
    // 23 bytes: ten for "QQS#HART0:", twelve for "1,1,12,5,060" and one for the closing '#'.
    EXPECT_EQ(deviceParameterSet({0, 1, 1, 12, 1, "60"}).size(), 23u);
}

// Each of the five formats is one character, '0' plus the index, so -1 gives '/'. The device digit
// follows the same rule.
TEST(ModbusMapCommands, ValueFormatSet) {
    check({
        {"all five without selection",
         [] {
             return valueFormatSet(0, {-1, -1, -1, -1, -1});
         },
         "QQS#DFOT0://///#"},
        {"chosen formats",
         [] {
             return valueFormatSet(2, {1, 3, 4, 0, 2});
         },
         "QQS#DFOT2:13402#"},
        {"no device",
         [] {
             return valueFormatSet(-1, {0, 0, 0, 0, 0});
         },
         "QQS#DFOT/:00000#"},
    });
}

// A read command is the device digit, the command number, the enable, '<', a two-digit byte count
// and ',', then the raw bytes with no closing '#'. Zero bytes go out inside the string, which is
// why the expected texts use the s suffix and are not cut at the first zero.
TEST(ModbusMapCommands, ReadCommandSet) {
    const std::vector<std::uint8_t> six = {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A};
    // Bytes 0 to 14. Only the first fourteen are sent and the count reads "14", so a longer
    // command is cut at fourteen bytes.
    std::vector<std::uint8_t> fifteen(15);
    for (std::size_t k = 0; k < fifteen.size(); ++k) fifteen[k] = static_cast<std::uint8_t>(k);
    check({
        {"six bytes, zero bytes as they are", [&] { return readCommandSet(0, 1, 1, six); },
         "QQS#CAMD01:1<06,\x01\x03\x00\x00\x00\x0A"s},
        {"command 2, closed", [&] { return readCommandSet(3, 2, 0, six); },
         "QQS#CAMD32:0<06,\x01\x03\x00\x00\x00\x0A"s},
        {"enable without selection", [&] { return readCommandSet(0, 1, -1, six); },
         "QQS#CAMD01:/<06,\x01\x03\x00\x00\x00\x0A"s},
        {"fourteen of fifteen bytes", [&] { return readCommandSet(0, 1, 1, fifteen); },
         "QQS#CAMD01:1<14,"s + std::string(fifteen.begin(), fifteen.begin() + 14)},
        {"one byte", [] { return readCommandSet(1, 1, 1, std::vector<std::uint8_t>{0xFF}); },
         "QQS#CAMD11:1<01,\xFF"s},
    });
}

TEST(ModbusMapCommands, ParseFormatSet) {
    // set builds four rows of command, address text and length, in that order, from three parallel
    // arrays.
    const auto set = [](int device, int bits, std::array<std::string, 4> addresses,
                        std::array<int, 4> commands, std::array<int, 4> lengths) {
        return [=] {
            return parseFormatSet(device, bits,
                                  {{{commands[0], addresses[0], lengths[0]},
                                    {commands[1], addresses[1], lengths[1]},
                                    {commands[2], addresses[2], lengths[2]},
                                    {commands[3], addresses[3], lengths[3]}}});
        };
    };
    // Address bits go out as the index plus three: 5 as '8', 0 as '3', -1 as '2'. Each row is a
    // command digit, two address digits and a length digit, so {1, "5", 1} gives "1051". An
    // address of 120 has tens 12, sent as '0'+12, which is '<'. Addresses are read in row order
    // and the first unreadable one is named, so "x" in row two is reported before the empty row
    // three.
    check({
        {"device 1, eight bits, four rows",
         set(1, 5, {"5", "9", "13", "17"}, {1, 2, 2, 2}, {1, 0, 0, 0}),
         "QQS#MDBS1:8,1051,2090,2130,2170#"},
        {"an address of 120 puts '<' at the tens",
         set(0, 0, {"120", "0", "0", "0"}, {0, 0, 0, 0}, {0, 0, 0, 0}),
         "QQS#MDBS0:3,0<00,0000,0000,0000#"},
        {"a negative address", set(0, 6, {"-5", "0", "0", "0"}, {0, 0, 0, 0}, {0, 0, 0, 0}),
         "QQS#MDBS0:9,00+0,0000,0000,0000#"},
        {"nothing selected", set(0, -1, {"0", "0", "0", "0"}, {-1, -1, -1, -1}, {-1, -1, -1, -1}),
         "QQS#MDBS0:2,/00/,/00/,/00/,/00/#"},
        {"an empty third address", set(0, 5, {"1", "2", "", "4"}, {1, 1, 1, 1}, {0, 0, 0, 0}), "",
         "'' is not a valid integer value"},
        {"the first unreadable address names itself",
         set(0, 5, {"1", "x", "", "4"}, {1, 1, 1, 1}, {0, 0, 0, 0}), "",
         "'x' is not a valid integer value"},
    });
}

TEST(ModbusMapCommands, CoefficientSets) {
    // one and three wrap the builders so each row's coefficient text is captured by value.
    const auto one = [](int mode, std::string text) {
        return [=] { return variable1CoefficientSet(mode, text); };
    };
    const auto three = [](std::string a, std::string b, std::string c) {
        return [=] { return otherCoefficientsSet({a, b, c}); };
    };
    // One refusal covers too few characters, empty text, and five bytes that hold a two-byte
    // character.
    const std::string refuse1 =
        "Enter five characters for the variable 1 coefficient, such as 0.001";
    // A coefficient must give five characters and only the first five go out, so "0.0015" sends
    // "0.001" and "0.12345" sends "0.123". The text is not checked as a number. For variables 2 to
    // 4 the refusal names the first one that fails.
    check({
        {"mode 2, the default coefficient", one(2, "0.001"), "QQS#FMW:2,0.001#"},
        {"no mode selected", one(-1, "0.001"), "QQS#FMW:/,0.001#"},
        {"only five characters are sent", one(3, "0.0015"), "QQS#FMW:3,0.001#"},
        {"text goes as it is", one(0, "abcde"), "QQS#FMW:0,abcde#"},
        {"four characters", one(2, "0.01"), "", refuse1},
        {"empty", one(2, ""), "", refuse1},
        {"a character the module's language lacks", one(2, "1.0\xC3\xA9"), "", refuse1},
        {"the defaults of variables 2 to 4", three("1.000", "1.000", "1.000"),
         "QQS#FMU:1.000,1.000,1.000#"},
        {"each cut to five", three("2.5000", "0.12345", "10.000"), "QQS#FMU:2.500,0.123,10.00#"},
        {"variable 3 too short", three("1.000", "1.0", ""), "",
         "Enter five characters for the variable 3 coefficient, such as 1.000"},
        {"variable 4 empty", three("1.000", "1.000", ""), "",
         "Enter five characters for the variable 4 coefficient, such as 1.000"},
    });
    // 26 bytes: eight for "QQS#FMU:", seventeen for three five-character coefficients and their
    // two commas, and one for '#'.
    EXPECT_EQ(otherCoefficientsSet({"1.000", "1.000", "1.000"}).size(), 26u);
}

TEST(ModbusMapCommands, RegistersOfADevice) {
    using Registers = std::array<std::string, 5>;
    // Device n's five registers start at 40001 plus 20 times n and step by two, so device 2 starts
    // at 40021. The start register text is the device digit followed by '0'.
    EXPECT_EQ(deviceRegisters(0), (Registers{"40001", "40003", "40005", "40007", "40009"}));
    EXPECT_EQ(deviceRegisters(2), (Registers{"40021", "40023", "40025", "40027", "40029"}));
    EXPECT_EQ(deviceRegisters(4), (Registers{"40041", "40043", "40045", "40047", "40049"}));
    EXPECT_EQ(deviceStartRegister(0), "00");
    EXPECT_EQ(deviceStartRegister(3), "30");
}

}  // namespace
}  // namespace kt730::modbusmap
