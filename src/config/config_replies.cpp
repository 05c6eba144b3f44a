/*
 * Turns each configuration reply into its part of a Configuration. Each public reader decodes its
 * reply with the decoder of its own module area (system, device map, monitor, output), then checks
 * every field's range through a Fields collector. Fields keeps the first failure and hands back a
 * low value, so reading can go on. A reader writes into `into` only after no failure was kept, so
 * a failed read leaves `into` as it was. The production data and a slot's custom meter settings
 * are read leniently: when missing or unreadable they are left unknown rather than failing, except
 * for an unreadable custom meter of meter type 0.
 */
#include "config/config_replies.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "link/raw_request.h"
#include "link/reply_fields.h"
#include "modbusmap/device_reply.h"
#include "monitor/monitor_reply.h"
#include "output/output_reply.h"
#include "system/system_reply.h"

namespace kt730::config {

namespace {

// The production data. Where the system reply holds it is not documented: this layout ("SN:"
// digits up to the next ",", "JZ:" three digits) is our assumption, so a reply without it, or with
// something else there, leaves the production data unknown rather than failing the read.
constexpr std::string_view kSerialMarker = "SN:";
constexpr char kSerialEnd = ',';
constexpr std::string_view kInspectorMarker = "JZ:";
// Both offsets equal their marker's length, so the digits start right after "SN:" and "JZ:".
constexpr std::size_t kSerialAt = 3;
// A serial number has at most 10 digits. readProduction looks at one more character, so it can see
// the ',' that ends a 10-digit serial.
constexpr std::size_t kSerialMaxLength = 10;
constexpr std::size_t kInspectorAt = 3;
constexpr std::size_t kInspectorLength = 3;

// The widths of the system reply's text fields.
constexpr std::size_t kSlaveAddressWidth = 3;
constexpr std::size_t kPollingWidth = 3;
constexpr std::size_t kBaseAddressWidth = 5;
constexpr std::size_t kCalibrationWidth = 5;
// Only the first two letters are looked for; the slot digit and ':' after them are checked
// separately.
constexpr std::string_view kDeviceReplyMarker = "QQ";

// The command string reply: "RCADr:" enable at 6, a two-digit count at 8, pairs from 11.
constexpr std::size_t kRowCountAt = 8;
// Each byte takes three characters, except the last, which has no separator: n bytes take 3n-1
// characters.
constexpr std::size_t kCharsPerByte = 3;  // two hexadecimal digits and a separator

// A run of decimal digits within [low, high], or nothing.
std::optional<std::int64_t> digitsIn(std::string_view text, std::int64_t low, std::int64_t high) {
    // At most 18 digits keeps the value below 10^18, inside int64_t, so from_chars cannot
    // overflow. Its result goes unchecked because every character is already known to be a digit.
    if (text.empty() || text.size() > 18 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    // Leading zeros are allowed: "007" in 1..247 gives 7, while "000" is out of range.
    if (value < low || value > high) return std::nullopt;
    return value;
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Checks one field; the first failure is kept.
class Fields {
  public:
    // what_ prefixes the kept failure, as in "system parameters: slave address ...".
    explicit Fields(std::string what) : what_(std::move(what)) {}

    // A missing or out-of-range value records a failure and returns `low`, so the caller can keep
    // filling fields. For example, baud code 9 gives "RS485 A baud code is 9, not in 0..7".
    int digit(const std::optional<int>& value, const char* name, int low, int high) {
        if (!value || *value < low || *value > high) {
            fail(std::string(name) + (value ? " is " + std::to_string(*value) : " is missing") +
                 ", not in " + std::to_string(low) + ".." + std::to_string(high));
            return low;
        }
        return *value;
    }
    std::int64_t number(const std::optional<std::string>& text, const char* name, std::int64_t low,
                        std::int64_t high, std::size_t width = 0) {
        // The width check comes first, so "12" for a three-wide slave address reads as cut short,
        // not as a bad number. A width of 0 turns the check off.
        if (text && text->size() < width) {
            fail(std::string(name) + " " + quoted(*text) + " is cut short");
            return low;
        }
        const auto value = text ? digitsIn(*text, low, high) : std::nullopt;
        if (!value) {
            fail(std::string(name) + (text ? " is " + quoted(*text) : std::string(" is missing")) +
                 ", not a number in " + std::to_string(low) + ".." + std::to_string(high));
            return low;
        }
        return *value;
    }
    void fail(const std::string& why) {
        // Only the first failure is kept; later ones are dropped, so the message names what went
        // wrong first.
        if (error_.empty()) error_ = what_ + ": " + why;
    }
    const std::string& error() const { return error_; }

  private:
    std::string what_;
    std::string error_;
};

// Exactly five characters of digits, with at most one point: "1.000" and "00100" pass, "1..00" and
// "1.00" do not.
bool isCoefficient(std::string_view text) {
    return text.size() == 5 && std::count(text.begin(), text.end(), '.') <= 1 &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// The settings behind the custom meter gate: the window reads them only for meter type 0, so
// the module need not give them for another type. Where they are absent, cut short, or (for
// another type) unreadable, they are unknown; for a custom meter an unreadable one is a fault, as
// the window's parse shows it.
bool customSettingsGiven(const modbusmap::DeviceParameters& p) {
    using C = modbusmap::DeviceControl;
    // Walks every control whose value lies from AddressBits through ReadCommand2Bytes. One control
    // that has neither an item nor a text means the settings were not given.
    for (auto k = static_cast<std::size_t>(C::AddressBits);
         k <= static_cast<std::size_t>(C::ReadCommand2Bytes); ++k) {
        const auto control = static_cast<C>(k);
        if (control == C::OperationMode) continue;  // the system reply's, not the slot's
        if (!p.item(control) && !p.text(control)) return false;
    }
    return true;
}

void readCustomMeter(const modbusmap::DeviceParameters& p, DeviceSlot& d, Fields& f) {
    using C = modbusmap::DeviceControl;
    // Meter type 0 is the custom meter; only for it can a fault in these settings fail the slot.
    const bool custom = d.meterType == 0;
    // Cleared first, so every early return below leaves the settings unknown.
    d.customKnown = false;
    if (!p.customError.empty()) {
        if (custom) f.fail(p.customError);
        return;
    }
    if (!customSettingsGiven(p)) return;
    // A collector of its own, so faults in the custom settings reach the slot's collector only for
    // a custom meter.
    Fields c("custom meter");
    // Filled on a copy, so the slot keeps its values from before when the custom settings fail.
    DeviceSlot read = d;
    const auto index = [&](C control, const char* name, int low, int high) {
        return c.digit(p.item(control), name, low, high);
    };
    // Index 0..6 is stored plus 3, giving 3..9 address bits; index 2 gives 5.
    read.addressBits = index(C::AddressBits, "address bits", 0, 6) + 3;
    const C rows[4][3] = {{C::Variable1ReadCommand, C::Variable1StartAddress, C::Variable1Length},
                          {C::Variable2ReadCommand, C::Variable2StartAddress, C::Variable2Length},
                          {C::Variable3ReadCommand, C::Variable3StartAddress, C::Variable3Length},
                          {C::Variable4ReadCommand, C::Variable4StartAddress, C::Variable4Length}};
    for (std::size_t k = 0; k < 4; ++k) {
        read.parse[k].readCommand = index(rows[k][0], "parse read command", 0, 2);
        read.parse[k].startAddress =
            static_cast<int>(c.number(p.text(rows[k][1]), "parse start address", 0, 99));
        read.parse[k].length = index(rows[k][2], "parse length", 0, 1);
    }
    const C commands[2][2] = {{C::ReadCommand1Enable, C::ReadCommand1Bytes},
                              {C::ReadCommand2Enable, C::ReadCommand2Bytes}};
    for (std::size_t k = 0; k < 2; ++k) {
        read.readCommands[k].enabled = index(commands[k][0], "read command enable", 0, 1) == 1;
        const std::string& hex = *p.text(commands[k][1]);
        // An empty text leaves the read command with no bytes.
        if (!hex.empty()) {
            std::string error;
            const auto bytes = parseHexPairs(hex, error);
            // Text that is not hexadecimal pairs, or too many of them, fails the custom settings.
            if (!bytes || bytes->size() > kMaxRawBytes) {
                c.fail("read command " + std::to_string(k + 1) + " " + quoted(hex) +
                       " is not up to 14 hexadecimal pairs");
            } else {
                read.readCommands[k].bytes = *bytes;
            }
        }
    }
    // For another meter type, the error ends the reading here: the slot keeps its earlier values
    // and customKnown stays false.
    if (!c.error().empty()) {
        if (custom) f.fail(c.error());
        return;
    }
    // Only a read with no fault replaces the slot's values and marks the custom settings known.
    d = read;
    d.customKnown = true;
}

}  // namespace

std::string readIdentification(std::string_view reply, Configuration& into) {
    // isAliveReply is checked before the marker is looked up.
    if (!isAliveReply(reply)) return "identification: the reply holds no \"QV:\"";
    const auto at = findMarker(reply, "QV:");
    // Keeps the text from "QV:" to the end, with trailing line ends stripped: "...QV:1.2\r\n" is
    // kept as "QV:1.2".
    std::string text(reply.substr(*at));
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    into.identification = text;
    return {};
}

std::string readSystemSettings(std::string_view reply, Configuration& into) {
    SystemParameters p = decodeSystemReply(reply);
    Fields f("system parameters");
    // A reply without "QX" is refused before any field is checked.
    if (!p.isSystemReply) return "system parameters: the reply holds no \"QX\"";
    // A job takes the slave address's own "ADR:", not the end of "AADR:" that the window's parse
    // takes when the base addresses stand first.
    p.slaveAddress = ownSlaveAddress(reply);
    // The decoder's own error is recorded first, so it wins over any field error.
    if (!p.error.empty()) f.fail(p.error);
    SystemSettings s;
    s.rs485a.baudCode = f.digit(p.baudA, "RS485 A baud code", 0, 7);
    s.rs485a.parityCode = f.digit(p.parityA, "RS485 A parity code", 0, 2);
    s.rs485b.baudCode = f.digit(p.baudB, "RS485 B baud code", 0, 7);
    s.rs485b.parityCode = f.digit(p.parityB, "RS485 B parity code", 0, 2);
    s.operatingMode = f.digit(p.operatingMode, "operating mode", 0, 4);
    // The width makes "05" cut short; "005" reads as 5.
    s.slaveAddress =
        static_cast<int>(f.number(p.slaveAddress, "slave address", 1, 247, kSlaveAddressWidth));
    s.rs485a.responseTimeCode = f.digit(p.responseTimeA, "RS485 A response time code", 0, 5);
    s.rs485b.responseTimeCode = f.digit(p.responseTimeB, "RS485 B response time code", 0, 5);
    s.pollingInterval =
        static_cast<int>(f.number(p.pollingInterval, "polling interval", 0, 999, kPollingWidth));
    s.rs485a.baseAddress = static_cast<int>(
        f.number(p.baseAddressA, "RS485 A base address", 0, 65535, kBaseAddressWidth));
    s.rs485b.baseAddress = static_cast<int>(
        f.number(p.baseAddressB, "RS485 B base address", 0, 65535, kBaseAddressWidth));
    // Neither the system settings nor the production data are written when any field failed.
    if (!f.error().empty()) return f.error();
    into.system = s;
    // The production data comes from the same reply and never fails the read.
    into.production = readProduction(reply);
    return {};
}

Production readProduction(std::string_view reply) {
    // Both values stay unknown unless their markers and digits are found.
    Production production{std::nullopt, std::nullopt};
    if (const auto at = findMarker(reply, kSerialMarker)) {
        // The serial must end with ',' within the 11 characters after "SN:". "SN:12345," gives
        // 12345; "SN:12345678901," has no comma in the window, so the serial stays unknown. A
        // value above 2147483647 also stays unknown.
        const std::string_view rest = replyChars(reply, *at + kSerialAt, kSerialMaxLength + 1);
        const std::size_t end = rest.find(kSerialEnd);
        if (end != std::string_view::npos) {
            production.serialNumber = digitsIn(rest.substr(0, end), 0, 2147483647);
        }
    }
    if (const auto at = findMarker(reply, kInspectorMarker)) {
        const std::string_view digits = replyChars(reply, *at + kInspectorAt, kInspectorLength);
        // Exactly three characters must follow "JZ:": "JZ:042" gives 42, while a reply ending
        // after "JZ:04" leaves the inspector unknown.
        if (digits.size() == kInspectorLength) {
            if (const auto value = digitsIn(digits, 0, 999)) {
                production.inspector = static_cast<int>(*value);
            }
        }
    }
    return production;
}

bool systemReplyWhole(std::string_view reply) {
    Configuration scratch;
    if (!readSystemSettings(reply, scratch).empty()) return false;
    // Both production values are needed; without them the reply is awaited until the module's
    // quiet time.
    return scratch.production.serialNumber.has_value() && scratch.production.inspector.has_value();
}

std::string readDeviceSlot(int slot, std::string_view reply, Configuration& into) {
    const std::string what = "device slot " + std::to_string(slot);
    Fields f(what);
    // The reply needs only "QQ" somewhere, as the window's parse asks. Where it names a slot in the
    // form the simulator and we assume ("QQ3:"), the slot must be the one asked for.
    const auto at = findMarker(reply, kDeviceReplyMarker);
    if (!at) return what + ": the reply holds no \"" + std::string(kDeviceReplyMarker) + "\"";
    // Only a digit followed by ':' counts as naming a slot. Reading slot 3, "QQ2:" is refused,
    // while "QQ3:" or "QQ" followed by anything else passes.
    const std::string_view named = replyChars(reply, *at + kDeviceReplyMarker.size(), 2);
    if (named.size() == 2 && named[0] >= '0' && named[0] <= '9' && named[1] == ':' &&
        named[0] - '0' != slot) {
        return what + ": the module answered for device slot " + std::string(1, named[0]);
    }
    // The same reading the Modbus tab shows; the custom meter's settings as readCustomMeter says.
    using C = modbusmap::DeviceControl;
    const modbusmap::DeviceParameters p = modbusmap::decodeDeviceParameters(reply);
    // The decoder's error is recorded first, so it outranks any field error.
    if (!p.error.empty()) f.fail(p.error);
    const auto index = [&](C control, const char* name, int low, int high) {
        return f.digit(p.item(control), name, low, high);
    };
    const auto text = [&](C control) -> const std::optional<std::string>& {
        return p.text(control);
    };

    DeviceSlot d;
    d.enabled = index(C::SlotEnable, "enable", 0, 1) == 1;
    d.masterRole = index(C::MasterRole, "master role", 0, 1);
    d.meterType = index(C::MeterType, "meter type", 0, 19);
    // Index 0..5 is stored plus 4, giving 4..9 preambles.
    d.preambles = index(C::PreambleLength, "preambles", 0, 5) + 4;
    d.bufferClearTime =
        static_cast<int>(f.number(text(C::BufferClearTime), "buffer clear time", 0, 999));
    const C formats[] = {C::LoopCurrentFormat, C::Variable1Format, C::Variable2Format,
                         C::Variable3Format, C::Variable4Format};
    // The upper bound for each format in order: the loop current up to 1, variable 1 up to 3,
    // variables 2 to 4 up to 4.
    const int formatHigh[] = {1, 3, 4, 4, 4};
    for (std::size_t k = 0; k < 5; ++k) {
        d.formats[k] = index(formats[k], "value format", 0, formatHigh[k]);
    }
    // Runs after the basic fields and can add a failure to f only for meter type 0.
    readCustomMeter(p, d, f);
    // Only slot 0's reply is read for the coefficients. They are stored only when nothing before
    // them failed, earlier slot fields included.
    if (slot == 0) {
        Coefficients c;
        c.variable1Mode = index(C::Variable1Mode, "variable 1 mode", 0, 3);
        const C names[] = {C::Variable1Coefficient, C::Variable2Coefficient,
                           C::Variable3Coefficient, C::Variable4Coefficient};
        for (std::size_t k = 0; k < 4; ++k) {
            const auto& value = text(names[k]);
            if (!value || !isCoefficient(*value)) {
                f.fail("coefficient of variable " + std::to_string(k + 1) +
                       (value ? " " + quoted(*value) : std::string(" missing")) +
                       " is not five characters of digits with at most one point");
            } else if (k == 0) {
                c.variable1 = *value;
            } else {
                c.variables2to4[k - 1] = *value;
            }
        }
        if (f.error().empty()) into.coefficients = c;
    }
    if (!f.error().empty()) return f.error();
    // The slot is stored at its own index only when every check passed.
    into.devices[static_cast<std::size_t>(slot)] = d;
    return {};
}

std::string readCommandString(int row, std::string_view reply, Configuration& into) {
    const std::string what = "command string " + std::to_string(row);
    const auto parsed = monitor::parseRowReply(reply);
    if (!parsed) return what + ": the reply holds no \"RCAD" + std::to_string(row) + ":\"";
    // A reply for another row is refused, even when its contents read.
    if (parsed->row != row) {
        return what + ": the module answered for command string " + std::to_string(parsed->row);
    }
    if (!parsed->countError.empty()) return what + ": " + parsed->countError;
    // A missing enable or command text is treated as a reply cut short.
    if (!parsed->enabled || !parsed->command) return what + ": the reply is cut short";
    // The count gives the command's length: pairs that end early are a reply cut short.
    const auto at = findMarker(reply, "RCAD" + std::to_string(row) + ":");
    // The two characters at offset 8 from the marker give the byte count. "03" asks for 3*3-1 = 8
    // characters, as in "01 02 03"; "00" asks for none. Any other length of command text, shorter
    // or longer, is reported as cut short.
    const std::string_view count = at ? replyChars(reply, *at + kRowCountAt, 2) : "";
    const auto bytes = digitsIn(count, 0, 99);
    const std::size_t length =
        !bytes || *bytes == 0 ? 0 : kCharsPerByte * static_cast<std::size_t>(*bytes) - 1;
    if (count.size() != 2 || !bytes || parsed->command->size() != length) {
        return what + ": the reply is cut short";
    }
    RawCommand command;
    command.enabled = *parsed->enabled;
    // An empty command text leaves the command with no bytes.
    if (!parsed->command->empty()) {
        std::string error;
        const auto pairs = parseHexPairs(*parsed->command, error);
        if (!pairs || pairs->size() > kMaxRawBytes) {
            return what + ": " + quoted(*parsed->command) + " is not up to 14 hexadecimal pairs";
        }
        command.bytes = *pairs;
    }
    // Rows 1..6 are stored at indexes 0..5.
    into.monitoring[static_cast<std::size_t>(row - 1)] = command;
    return {};
}

std::string readOutputs(std::string_view reply, Configuration& into) {
    const output::CalibrationReply r = output::parseCalibrationReply(reply);
    // An error in the channel data ends the read before the outputs are checked.
    if (!r.channelError.empty()) return "current outputs: " + r.channelError;
    Fields f("current outputs");
    std::array<CurrentOutput, 2> outputs{};
    const std::optional<output::OutputSettings>* both[] = {&r.a, &r.b};
    for (std::size_t k = 0; k < 2; ++k) {
        const char* name = k == 0 ? "output A" : "output B";
        // A missing output records a failure and the loop goes on, so both outputs are looked at.
        if (!*both[k]) {
            f.fail(std::string(name) + " is missing");
            continue;
        }
        const output::OutputSettings& o = **both[k];
        outputs[k].channel = f.digit(o.channel, "channel", 0, 4);
        outputs[k].calibration4mA = static_cast<int>(
            f.number(o.fourMilliamp, "4 mA calibration", 0, 99999, kCalibrationWidth));
        outputs[k].calibration20mA = static_cast<int>(
            f.number(o.twentyMilliamp, "20 mA calibration", 0, 99999, kCalibrationWidth));
    }
    if (!f.error().empty()) return f.error();
    // Both outputs are stored together, and only when both read cleanly.
    into.outputs = outputs;
    return {};
}

}  // namespace kt730::config
