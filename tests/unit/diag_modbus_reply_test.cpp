// The Modbus communication test's reply as the engineer reads it: registers, exceptions, and
// frames that are cut short, too long or garbled. The frames' CRCs were worked out apart from this
// code, by a bit-by-bit CRC (polynomial 0xA001, start 0xFFFF) in a few lines of Python.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "diag/modbus_reply.h"

namespace kt730 {
namespace {

std::vector<std::uint8_t> bytes(const std::string& pairs) {
    std::vector<std::uint8_t> out;
    std::istringstream in(pairs);
    unsigned value = 0;
    while (in >> std::hex >> value) out.push_back(static_cast<std::uint8_t>(value));
    return out;
}

TEST(DescribeModbusReply, TellsWhatTheReplySays) {
    struct Case {
        const char* what;
        const char* reply;
        const char* text;
    };
    const Case kCases[] = {
        {"two registers", "01 03 04 41 43 83 CD BF 7E",
         "Slave 1, function 03 (read holding registers), 2 registers\n"
         "  1: 4143 = 16707\n"
         "  2: 83CD = 33741"},
        {"one register", "01 03 02 00 7B F8 67",
         "Slave 1, function 03 (read holding registers), 1 register\n  1: 007B = 123"},
        {"zero, all ones and the sign bit", "05 03 06 00 00 FF FF 80 00 72 51",
         "Slave 5, function 03 (read holding registers), 3 registers\n"
         "  1: 0000 = 0\n  2: FFFF = 65535\n  3: 8000 = 32768"},
        {"no register", "F7 03 00 C0 C2",
         "Slave 247, function 03 (read holding registers), 0 registers"},
        // Exceptions: the code and what it means.
        {"exception 01", "01 83 01 80 F0", "Slave 1, function 83, exception 01 illegal function"},
        {"exception 02", "01 83 02 C0 F1",
         "Slave 1, function 83, exception 02 illegal data address"},
        {"exception 03", "01 83 03 01 31", "Slave 1, function 83, exception 03 illegal data value"},
        {"exception 04", "01 83 04 40 F3",
         "Slave 1, function 83, exception 04 slave device failure"},
        {"exception 06", "01 83 06 C1 32", "Slave 1, function 83, exception 06 slave device busy"},
        {"exception 0B", "01 83 0B 00 F7",
         "Slave 1, function 83, exception 0B gateway target device failed to respond"},
        {"exception of no known meaning", "01 83 07 00 F2",
         "Slave 1, function 83, exception 07 unknown exception"},
        {"exception from slave 17", "11 83 02 C1 34",
         "Slave 17, function 83, exception 02 illegal data address"},
        // Garbled on the line: the CRC says so, the fields are still read.
        {"CRC bytes swapped", "01 03 04 41 43 83 CD 7E BF",
         "CRC error: the reply ends in 7E BF, its bytes give BF 7E\n"
         "Slave 1, function 03 (read holding registers), 2 registers\n"
         "  1: 4143 = 16707\n  2: 83CD = 33741"},
        {"exception with a bad CRC", "01 83 02 00 00",
         "CRC error: the reply ends in 00 00, its bytes give C0 F1\n"
         "Slave 1, function 83, exception 02 illegal data address"},
        // Lengths that do not match the frame.
        {"one byte missing", "01 03 04 41 43 83 CD BF",
         "Wrong length: 8 bytes, byte count 4 makes 9"},
        {"one byte too many", "01 03 04 41 43 83 CD BF 7E 00",
         "Wrong length: 10 bytes, byte count 4 makes 9"},
        {"byte count far beyond the block", "01 03 FF 00 00",
         "Wrong length: 5 bytes, byte count 255 makes 260"},
        {"long exception", "01 83 02 C0 F1 00", "Wrong length: 6 bytes, an exception reply has 5"},
        {"odd byte count", "01 03 03 00 01 02 C5 DF",
         "Slave 1, function 03, byte count 3 is not a whole number of registers"},
        {"too short", "01 83 02 C0", "Too short for a Modbus reply: 4 bytes"},
        {"one byte", "01", "Too short for a Modbus reply: 1 byte"},
        {"nothing", "", "Too short for a Modbus reply: 0 bytes"},
        // Not an answer to the test's request.
        {"another function", "01 04 02 00 01 78 F0",
         "Slave 1, function 04: not a reply to a read of holding registers"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(describeModbusReply(bytes(c.reply)), c.text) << c.what;
    }
}

}  // namespace
}  // namespace kt730
