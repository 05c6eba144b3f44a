#include "modbusmap/device_commands.h"

#include <algorithm>
#include <string>

#include "link/command_language.h"
#include "link/command_text.h"
#include "link/int_text.h"
#include "link/user_error.h"

namespace kt730::modbusmap {

namespace {

// The keywords of the device commands, after "QQQ#" or "QQS#".
constexpr std::string_view kQueryKeyword = "QQ";
constexpr std::string_view kDeviceKeyword = "HART";
constexpr std::string_view kFormatKeyword = "DFOT";
constexpr std::string_view kReadCommandKeyword = "CAMD";
constexpr std::string_view kParseFormatKeyword = "MDBS";
constexpr std::string_view kVariable1Keyword = "FMW:";
constexpr std::string_view kOtherCoefficientsKeyword = "FMU:";

// The module's lists of numbers start at these values: item 0 of the preamble list is 4, of the
// address bits list 3.
constexpr int kFirstPreamble = 4;
constexpr int kFirstAddressBits = 3;

// How the window's coefficients are written.
constexpr std::string_view kVariable1Example = "0.001";
constexpr std::string_view kOtherExample = "1.000";

// A set command's text up to its keyword.
std::string setStart(std::string_view keyword) {
    std::string out(kSetHead);
    out += keyword;
    return out;
}

// "0" plus a number, kept to its low 8 bits; the module's tool sends out-of-range values so.
char digitOf(int value) { return static_cast<char>(static_cast<unsigned>(value) + '0'); }
char indexChar(int index) { return static_cast<char>(indexDigit(index)); }

// Two characters: value div 10 and value mod 10 (truncated toward zero, so -1 gives "0/").
void putTwoDigits(std::string& out, int value) {
    out += digitOf(value / 10);
    out += digitOf(value % 10);
}

// The first five characters of a coefficient, as typed (UTF-8). The module takes five plain
// characters: a shorter text, or one whose first five characters are not all ASCII, is refused
// with a message that names the variable, and nothing is sent.
void putCoefficient(std::string& out, std::string_view coefficient, int variable) {
    const auto plain = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    if (coefficient.size() < kCoefficientWidth ||
        !std::all_of(coefficient.begin(), coefficient.begin() + kCoefficientWidth, plain)) {
        throw UserError("Enter five characters for the variable " + std::to_string(variable) +
                        " coefficient, such as " +
                        std::string(variable == 1 ? kVariable1Example : kOtherExample));
    }
    out += coefficient.substr(0, kCoefficientWidth);
}

}  // namespace

std::string deviceQuery(int device) {
    return queryText(std::string(kQueryKeyword) + indexChar(device));
}

std::string deviceParameterSet(const DeviceSetParameters& p) {
    std::string out = setStart(kDeviceKeyword);
    out += indexChar(p.device);
    out += kKeywordEnd;
    out += indexChar(p.enable);
    out += kParameterSeparator;
    out += indexChar(p.role);
    out += kParameterSeparator;
    putTwoDigits(out, p.meterType);
    out += kParameterSeparator;
    out += digitOf(p.preamble + kFirstPreamble);
    out += kParameterSeparator;
    for (const std::uint8_t c : threeDigits(textToInt(p.clearTime))) out += static_cast<char>(c);
    out += kCommandEnd;
    return out;
}

std::string valueFormatSet(int device, const std::array<int, 5>& formats) {
    std::string out = setStart(kFormatKeyword);
    out += indexChar(device);
    out += kKeywordEnd;
    for (const int format : formats) out += indexChar(format);
    out += kCommandEnd;
    return out;
}

std::string readCommandSet(int device, int command, int enable,
                           std::span<const std::uint8_t> bytes) {
    const std::size_t count = std::min(bytes.size(), kReadCommandByteLimit);
    std::string out = setStart(kReadCommandKeyword);
    out += indexChar(device);
    out += digitOf(command);
    out += kKeywordEnd;
    out += indexChar(enable);
    out += kCountOpen;
    putTwoDigits(out, static_cast<int>(count));
    out += kParameterSeparator;
    out.append(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
    return out;
}

std::string parseFormatSet(int device, int addressBits, const std::array<ParseFormatRow, 4>& rows) {
    std::string out = setStart(kParseFormatKeyword);
    out += indexChar(device);
    out += kKeywordEnd;
    out += digitOf(addressBits + kFirstAddressBits);
    for (const ParseFormatRow& row : rows) {
        out += kParameterSeparator;
        out += indexChar(row.readCommand);
        // The address is read when its row is reached: an unreadable one names itself even when
        // a later row is unreadable too.
        putTwoDigits(out, textToInt(row.startAddress));
        out += indexChar(row.length);
    }
    out += kCommandEnd;
    return out;
}

std::string variable1CoefficientSet(int mode, std::string_view coefficient) {
    std::string out = setStart(kVariable1Keyword);
    out += indexChar(mode);
    out += kParameterSeparator;
    putCoefficient(out, coefficient, 1);
    out += kCommandEnd;
    return out;
}

std::string otherCoefficientsSet(const std::array<std::string_view, 3>& coefficients) {
    std::string out = setStart(kOtherCoefficientsKeyword);
    for (std::size_t k = 0; k < coefficients.size(); ++k) {
        if (k > 0) out += kParameterSeparator;
        putCoefficient(out, coefficients[k], static_cast<int>(k) + 2);
    }
    out += kCommandEnd;
    return out;
}

std::array<std::string, 5> deviceRegisters(int device) {
    constexpr std::array<char, 5> kLastDigits = {'1', '3', '5', '7', '9'};
    std::array<std::string, 5> registers;
    for (std::size_t k = 0; k < registers.size(); ++k) {
        registers[k] = "400" + std::to_string(device) + kLastDigits[k];
    }
    return registers;
}

std::string deviceStartRegister(int device) { return std::to_string(device) + "0"; }

}  // namespace kt730::modbusmap
