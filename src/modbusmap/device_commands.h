#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kt730::modbusmap {

// The commands of the Modbus mapping: the device parameter query and the set commands, as the
// bytes that go to the module. A list's value is its item index (-1 with no item selected), sent
// as one character "0" + index; `device` is the item index of the device list.

inline constexpr std::size_t kReadCommandByteLimit = 14;  // bytes of one custom read command
inline constexpr std::size_t kCoefficientWidth = 5;       // characters of a coefficient

// "QQQ#QQ" + device + "#".
std::string deviceQuery(int device);

struct DeviceSetParameters {
    int device = 0;
    int enable = 0;              // "Close", "Open"
    int role = 0;                // "Secondary Master Device", "Master Device"
    int meterType = 0;           // two characters: index div 10, index mod 10
    int preamble = 0;            // sent as the length itself, "4" + index
    std::string_view clearTime;  // the buffer clear time as typed, three digits
};
// "QQS#HART" + device + ":e,r,tt,p,sss#". The clear time text is converted by the integer rule
// and throws the conversion error.
std::string deviceParameterSet(const DeviceSetParameters& p);

// "QQS#DFOT" + device + ":" + one digit per value format (loop current, variables 1 to 4) + "#".
std::string valueFormatSet(int device, const std::array<int, 5>& formats);

// "QQS#CAMD" + device + command (1 or 2) + ":" + enable + "<" + two-digit count + "," and the
// command bytes as they are, without a closing "#". At most kReadCommandByteLimit bytes.
std::string readCommandSet(int device, int command, int enable,
                           std::span<const std::uint8_t> bytes);

struct ParseFormatRow {
    int readCommand = 0;            // "0 Not analytic", "1 Read Command 1", "2 Read Command 2"
    std::string_view startAddress;  // as typed, two digits
    int length = 0;                 // "4-bit", "8-bit"
};
// "QQS#MDBS" + device + ":" + address bits ("3" + index) + "," and per variable the read
// command, the two-digit start address and the length, rows separated by ","; closing "#". The
// start addresses are converted by the integer rule in row order and throw the conversion error.
std::string parseFormatSet(int device, int addressBits, const std::array<ParseFormatRow, 4>& rows);

// "QQS#FMW:" + mode + "," + the first five characters of the coefficient (UTF-8 as typed) + "#".
// A coefficient whose first five characters are not five ASCII characters throws UserError with
// a message naming the variable.
std::string variable1CoefficientSet(int mode, std::string_view coefficient);

// "QQS#FMU:" + the first five characters of each coefficient of variables 2 to 4, separated by
// ",", + "#". Each coefficient is checked as for variable 1, in order.
std::string otherCoefficientsSet(const std::array<std::string_view, 3>& coefficients);

// The register of each of the device's five values (loop current, variables 1 to 4) in the 4xxxx
// notation: "400" + device + "1", "3", "5", "7", "9". Device 2 gives 40021 to 40029.
std::array<std::string, 5> deviceRegisters(int device);

// The start address that the Modbus test reads for a device: the device number followed by "0".
std::string deviceStartRegister(int device);

}  // namespace kt730::modbusmap
