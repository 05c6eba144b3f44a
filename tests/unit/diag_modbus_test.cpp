// The Modbus RTU communication test: its CRC-16, its request frame and the reading of its fields.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "diag/modbus_request.h"
#include "link/modbus_crc.h"
#include "link/user_error.h"

namespace kt730 {
namespace {

std::vector<std::uint8_t> ascii(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> counting(int count) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
    return bytes;
}

TEST(ModbusCrc16, MatchesKnownVectors) {
    struct Case {
        const char* source;
        std::vector<std::uint8_t> bytes;
        ModbusCrc crc;
    };
    const Case kCases[] = {
        // The examples of the Modbus serial line guide for this check.
        {"guide: default read", {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}, {0xC5, 0xCD}},
        {"guide: check text", ascii("123456789"), {0x37, 0x4B}},
        // Requests written by Debian's mbpoll 1.4.11 on a pseudo-terminal
        // (mbpoll -m rtu -a A -r R -c C -t 4; its -r counts from 1).
        {"mbpoll -a 17 -r 101 -c 5", {0x11, 0x03, 0x00, 0x64, 0x00, 0x05}, {0xC6, 0x86}},
        {"mbpoll -a 247 -r 256 -c 125", {0xF7, 0x03, 0x00, 0xFF, 0x00, 0x7D}, {0xA1, 0x4D}},
        {"mbpoll -a 5 -r 45 -c 3", {0x05, 0x03, 0x00, 0x2C, 0x00, 0x03}, {0xC5, 0x86}},
        // A bit-by-bit CRC (polynomial 0xA001, start 0xFFFF), written apart from this code.
        {"bitwise: reply of two registers",
         {0x01, 0x03, 0x04, 0x00, 0x00, 0x41, 0x40},
         {0xCB, 0x93}},
        {"bitwise: bytes 0..255", counting(256), {0x6C, 0xDE}},
        {"bitwise: eight zeros", std::vector<std::uint8_t>(8, 0x00), {0x40, 0x0B}},
        {"bitwise: one FF", {0xFF}, {0xFF, 0x00}},
        // No byte covered: the start value.
        {"empty", {}, {0xFF, 0xFF}},
    };
    for (const Case& c : kCases) {
        const ModbusCrc crc = modbusCrc16(c.bytes);
        EXPECT_EQ(crc, c.crc) << c.source << ": got " << std::hex << int{crc.first} << ' '
                              << int{crc.second};
    }
}

TEST(ModbusReadFrame, IsTheReadRequestWithItsCrcLowByteFirst) {
    struct Case {
        std::uint8_t slave, start, quantity;
        std::array<std::uint8_t, kModbusReadFrameLength> frame;
    };
    constexpr Case kCases[] = {
        // The test's default fields "001", "00", "10": what any Modbus master sends.
        {1, 0, 10, {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD}},
        // The same reads as mbpoll wrote them.
        {17, 100, 5, {0x11, 0x03, 0x00, 0x64, 0x00, 0x05, 0xC6, 0x86}},
        {247, 255, 125, {0xF7, 0x03, 0x00, 0xFF, 0x00, 0x7D, 0xA1, 0x4D}},
        {5, 44, 3, {0x05, 0x03, 0x00, 0x2C, 0x00, 0x03, 0xC5, 0x86}},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(modbusReadFrame(c.slave, c.start, c.quantity), c.frame)
            << "slave " << int{c.slave} << " start " << int{c.start};
    }
}

TEST(ModbusReadFrame, ZeroRegistersStillMakeAValidFrame) {
    const auto frame = modbusReadFrame(1, 0, 0);
    EXPECT_EQ(frame[5], 0x00);
    const ModbusCrc crc = modbusCrc16(std::span(frame).first(6));
    EXPECT_EQ(frame[6], crc.first);
    EXPECT_EQ(frame[7], crc.second);
}

TEST(RequestByte, ReadsTheFieldAsADecimalByte) {
    struct Case {
        std::string_view text;
        std::uint8_t value;
    };
    constexpr Case kCases[] = {
        {"001", 1},  // leading zeros are decimal, not octal
        {"00", 0},  {"10", 10},  {"255", 255}, {" 7", 7},
        {"+8", 8},  {"$1F", 31}, {"0x10", 16}, {"010", 10},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(requestByte(c.text, kSlaveAddressField), c.value) << c.text;
    }
}

TEST(RequestByte, RefusesWhatIsNotAByteWithAClearMessage) {
    struct Case {
        std::string_view text;
        std::string_view field;
        std::string_view message;
    };
    constexpr Case kCases[] = {
        {"", kSlaveAddressField, "'' is not a valid integer value"},
        {"1 ", kSlaveAddressField, "'1 ' is not a valid integer value"},
        {"abc", kReadLengthField, "'abc' is not a valid integer value"},
        // The frame carries one byte: a larger value would reach another slave or register.
        {"256", kSlaveAddressField, "MODBUS Slave Address must be from 0 to 255, not '256'"},
        {"300", kStartAddressField, "MODBUS Data Start Address must be from 0 to 255, not '300'"},
        {"-1", kReadLengthField, "Read Data Length must be from 0 to 255, not '-1'"},
        {"2147483647", kReadLengthField,
         "Read Data Length must be from 0 to 255, not '2147483647'"},
    };
    for (const Case& c : kCases) {
        try {
            (void)requestByte(c.text, c.field);
            ADD_FAILURE() << "no error for '" << c.text << "'";
        } catch (const UserError& e) {
            EXPECT_EQ(std::string_view(e.what()), c.message);
        }
    }
}

}  // namespace
}  // namespace kt730
