#include "modbusmap/device_reply.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include "link/int_text.h"
#include "link/reply_fields.h"
#include "link/user_error.h"

namespace kt730::modbusmap {

namespace {

using C = DeviceControl;

// Any reply to the parameter query holds this; a reply without it changes nothing.
constexpr std::string_view kReplyMarker = "QQ";

// Positions below count from the first character of their section's marker.

// "FMW:": variable 1 mode and coefficient.
constexpr std::string_view kModeCoefficientMarker = "FMW:";
constexpr std::size_t kCoefficientModeAt = 4;
constexpr std::size_t kCoefficientAt = 6;
constexpr std::size_t kCoefficientLength = 5;

// "FMU:": the coefficients of variables 2 to 4, one separator between them.
constexpr std::string_view kCoefficientsMarker = "FMU:";
constexpr std::array<std::size_t, 3> kCoefficientsAt = {4, 10, 16};

// "HART?:": enable, master role, meter type (two characters read as one number), preamble length
// (sent as the length itself, 4 for item 0) and buffer clear time.
constexpr std::string_view kDeviceMarker = "HART?:";
constexpr std::size_t kEnableAt = 6;
constexpr std::size_t kRoleAt = 8;
constexpr std::size_t kMeterTypeAt = 10;
constexpr std::size_t kMeterTypeLength = 2;
constexpr std::size_t kPreambleAt = 13;
constexpr int kPreambleOfFirstItem = 4;
constexpr std::size_t kClearTimeAt = 15;
constexpr std::size_t kClearTimeLength = 3;

// "DFO?:": one format digit per value, the loop current first.
constexpr std::string_view kFormatMarker = "DFO?:";
constexpr std::size_t kFormatsAt = 5;
constexpr std::array<C, 5> kFormatLists = {C::LoopCurrentFormat, C::Variable1Format,
                                           C::Variable2Format, C::Variable3Format,
                                           C::Variable4Format};

// "ZDY?:": address bits (the value itself, 3 for item 0), then per variable the read command
// digit, the two-character start address and the length digit.
constexpr std::string_view kParseFormatMarker = "ZDY?:";
constexpr std::size_t kAddressBitsAt = 5;
constexpr int kAddressBitsOfFirstItem = 3;
constexpr std::size_t kFirstRowAt = 7;
constexpr std::size_t kRowStride = 5;
constexpr std::size_t kRowAddressAt = 1;  // within a row
constexpr std::size_t kRowAddressLength = 2;
constexpr std::size_t kRowLengthAt = 3;
constexpr std::size_t kRowWidth = 4;
struct ParseRow {
    C command;
    C address;
    C length;
};
constexpr std::array<ParseRow, 4> kParseRows = {{
    {C::Variable1ReadCommand, C::Variable1StartAddress, C::Variable1Length},
    {C::Variable2ReadCommand, C::Variable2StartAddress, C::Variable2Length},
    {C::Variable3ReadCommand, C::Variable3StartAddress, C::Variable3Length},
    {C::Variable4ReadCommand, C::Variable4StartAddress, C::Variable4Length},
}};

// "MD:": the module operation mode.
constexpr std::string_view kModeMarker = "MD:";
constexpr std::size_t kModeAt = 3;

// "CAMD?1:", "CAMD?2:": enable, a two-digit byte count c and the c bytes as hexadecimal pairs
// with one separator between them (3c - 1 characters).
constexpr std::string_view kReadCommand1Marker = "CAMD?1:";
constexpr std::string_view kReadCommand2Marker = "CAMD?2:";
constexpr std::size_t kReadEnableAt = 7;
constexpr std::size_t kCountTensAt = 9;
constexpr std::size_t kCountUnitsAt = 10;
constexpr std::size_t kCountEndAt = 11;  // the separator after the count
constexpr std::size_t kCommandBytesAt = 12;
constexpr std::size_t kCharsPerByte = 3;

// One section found in the reply: reads its fields into the parameters.
class Section {
  public:
    Section(std::string_view reply, std::size_t m, DeviceParameters& parameters)
        : reply_(reply), m_(m), parameters_(parameters) {}

    int digit(std::size_t at) const {
        const char c = reply_[m_ + at];
        if (c < '0' || c > '9') throw UserError(notAnIntegerMessage(std::string(1, c)));
        return c - '0';
    }
    // Whether the reply reaches up to, not including, position `end`.
    bool holds(std::size_t end) const { return m_ + end <= reply_.size(); }
    bool isDigit(std::size_t at) const {
        const char c = reply_[m_ + at];
        return c >= '0' && c <= '9';
    }
    std::string_view chars(std::size_t at, std::size_t count) const {
        return reply_.substr(m_ + at, count);
    }
    void select(C control, int index) {
        parameters_.items[static_cast<std::size_t>(control)] = index;
    }
    void selectDigit(C control, std::size_t at, int firstItemValue = 0) {
        select(control, digit(at) - firstItemValue);
    }
    void text(C control, std::string_view chars) {
        parameters_.texts[static_cast<std::size_t>(control)] = std::string(chars);
    }
    void text(C control, std::size_t at, std::size_t count) { text(control, chars(at, count)); }

  private:
    std::string_view reply_;
    std::size_t m_;
    DeviceParameters& parameters_;
};

// The section opened by `marker`, when it stands in the reply up to its position `lastAt`.
std::optional<Section> wholeSection(std::string_view reply, std::string_view marker,
                                    std::size_t lastAt, DeviceParameters& p) {
    const auto m = findPattern(reply, marker);
    if (!m || *m + lastAt >= reply.size()) return std::nullopt;
    return Section(reply, *m, p);
}

void readModeCoefficient(std::string_view reply, DeviceParameters& p) {
    auto s =
        wholeSection(reply, kModeCoefficientMarker, kCoefficientAt + kCoefficientLength - 1, p);
    if (!s) return;
    s->selectDigit(C::Variable1Mode, kCoefficientModeAt);
    s->text(C::Variable1Coefficient, kCoefficientAt, kCoefficientLength);
}

void readCoefficients(std::string_view reply, DeviceParameters& p) {
    auto s =
        wholeSection(reply, kCoefficientsMarker, kCoefficientsAt[2] + kCoefficientLength - 1, p);
    if (!s) return;
    s->text(C::Variable2Coefficient, kCoefficientsAt[0], kCoefficientLength);
    s->text(C::Variable3Coefficient, kCoefficientsAt[1], kCoefficientLength);
    s->text(C::Variable4Coefficient, kCoefficientsAt[2], kCoefficientLength);
}

void readDevice(std::string_view reply, DeviceParameters& p) {
    auto s = wholeSection(reply, kDeviceMarker, kClearTimeAt + kClearTimeLength - 1, p);
    if (!s) return;
    s->selectDigit(C::SlotEnable, kEnableAt);
    s->selectDigit(C::MasterRole, kRoleAt);
    // Both characters together, by the integer rule, as the module's tool has always read them.
    s->select(C::MeterType, textToInt(s->chars(kMeterTypeAt, kMeterTypeLength)));
    s->selectDigit(C::PreambleLength, kPreambleAt, kPreambleOfFirstItem);
    s->text(C::BufferClearTime, kClearTimeAt, kClearTimeLength);
}

void readFormats(std::string_view reply, DeviceParameters& p) {
    auto s = wholeSection(reply, kFormatMarker, kFormatsAt + kFormatLists.size() - 1, p);
    if (!s) return;
    for (std::size_t k = 0; k < kFormatLists.size(); ++k) {
        s->selectDigit(kFormatLists[k], kFormatsAt + k);
    }
}

void readParseFormat(std::string_view reply, DeviceParameters& p) {
    const std::size_t lastAt = kFirstRowAt + (kParseRows.size() - 1) * kRowStride + kRowWidth - 1;
    auto s = wholeSection(reply, kParseFormatMarker, lastAt, p);
    if (!s) return;
    s->selectDigit(C::AddressBits, kAddressBitsAt, kAddressBitsOfFirstItem);
    for (std::size_t k = 0; k < kParseRows.size(); ++k) {
        const std::size_t at = kFirstRowAt + k * kRowStride;
        s->selectDigit(kParseRows[k].command, at);
        s->text(kParseRows[k].address, at + kRowAddressAt, kRowAddressLength);
        s->selectDigit(kParseRows[k].length, at + kRowLengthAt);
    }
}

void readMode(std::string_view reply, DeviceParameters& p) {
    auto s = wholeSection(reply, kModeMarker, kModeAt, p);
    if (!s) return;
    s->selectDigit(C::OperationMode, kModeAt);
}

// The characters of `count` command bytes as hexadecimal pairs with one separator between them.
std::size_t commandTextLength(int count) {
    return count <= 0 ? 0 : kCharsPerByte * static_cast<std::size_t>(count) - 1;
}

void readReadCommand(std::string_view reply, std::string_view marker, C enable, C bytes,
                     DeviceParameters& p) {
    auto s = wholeSection(reply, marker, kCountEndAt, p);
    if (!s) return;
    const auto count = [&s] { return s->digit(kCountTensAt) * 10 + s->digit(kCountUnitsAt); };
    // A readable count gives the section's length, and bytes that the reply cuts short skip the
    // section like an absent one. An unreadable count ends the parse below, in reading order.
    if (s->isDigit(kCountTensAt) && s->isDigit(kCountUnitsAt) &&
        !s->holds(kCommandBytesAt + commandTextLength(count()))) {
        return;
    }
    s->selectDigit(enable, kReadEnableAt);
    s->text(bytes, kCommandBytesAt, commandTextLength(count()));
}

}  // namespace

std::string_view controlName(DeviceControl control) {
    static constexpr std::array<std::string_view, 33> kNames = {
        "ComboBox18", "Beilv",      "xishu2",     "xishu3",     "xishu4",        "ComboBox6",
        "ComboBox16", "ComboBox17", "ComboBox34", "Edit1",      "FAMOUT1",       "FAMOUT3",
        "FAMOUT5",    "FAMOUT7",    "FAMOUT9",    "ComboBox15", "RADCOM1",       "READADR1",
        "READLG1",    "RADCOM3",    "READADR3",   "READLG3",    "RADCOM5",       "READADR5",
        "READLG5",    "RADCOM7",    "READADR7",   "READLG7",    "OperationMode", "ComboBox28",
        "Edit4",      "ComboBox29", "Edit5"};
    static_assert(kNames.size() == static_cast<std::size_t>(DeviceControl::ReadCommand2Bytes) + 1);
    return kNames.at(static_cast<std::size_t>(control));
}

std::optional<std::size_t> findPattern(std::string_view text, std::string_view pattern) {
    if (pattern.size() <= text.size()) {
        for (std::size_t m = 0; m + pattern.size() <= text.size(); ++m) {
            const bool match = std::equal(pattern.begin(), pattern.end(), text.begin() + m,
                                          [](char p, char t) { return p == '?' || p == t; });
            if (match) {
                FieldLookupCount::note(true);
                return m;
            }
        }
    }
    FieldLookupCount::note(false);
    return std::nullopt;
}

DeviceParameters decodeDeviceParameters(std::string_view reply) {
    DeviceParameters p;
    if (!findPattern(reply, kReplyMarker)) return p;
    p.isDeviceReply = true;
    try {
        readModeCoefficient(reply, p);
        readCoefficients(reply, p);
        readDevice(reply, p);
        readFormats(reply, p);
    } catch (const UserError& e) {
        p.error = e.what();
        return p;
    }
    // The custom meter's settings, which count only for meter type item 0.
    try {
        readParseFormat(reply, p);
        readMode(reply, p);
        readReadCommand(reply, kReadCommand1Marker, C::ReadCommand1Enable, C::ReadCommand1Bytes, p);
        readReadCommand(reply, kReadCommand2Marker, C::ReadCommand2Enable, C::ReadCommand2Bytes, p);
    } catch (const UserError& e) {
        p.customError = e.what();
    }
    return p;
}

std::vector<ReplyStep> replySteps(const DeviceParameters& p) {
    std::vector<ReplyStep> steps;
    if (!p.isDeviceReply) return steps;
    for (std::size_t k = 0; k < DeviceParameters::kSettings; ++k) {
        const auto control = static_cast<DeviceControl>(k);
        if (control == DeviceParameters::kFirstCustomSetting) {
            if (!p.error.empty()) break;
            steps.push_back({ReplyStep::Kind::CustomGate, {}, 0, {}});
        }
        if (p.items[k]) {
            steps.push_back({ReplyStep::Kind::Select, control, *p.items[k], {}});
        } else if (p.texts[k]) {
            steps.push_back({ReplyStep::Kind::Text, control, 0, *p.texts[k]});
        }
    }
    if (!p.firstError().empty()) steps.push_back({ReplyStep::Kind::Error, {}, 0, p.firstError()});
    return steps;
}

std::vector<ReplyStep> readDeviceReply(std::string_view reply) {
    return replySteps(decodeDeviceParameters(reply));
}

}  // namespace kt730::modbusmap
