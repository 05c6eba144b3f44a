/*
 * Parses the simulator's text commands and builds its text replies. runCommand tries each entry of
 * kCommands in turn. A fresh Cursor matches the entry's head, then the entry's handler reads the
 * remaining fields into a copy of ModuleState. The copy replaces the state only when the handler
 * succeeds and nothing but line ends is left. Queries answer with text from the reply builders at
 * the end, settings answer with "OK " and their keyword, and an unknown head, a refused keyword or
 * any bad field gives kErrorReply.
 */
#include "command_language.hpp"

#include <array>
#include <cstdio>
#include <optional>
#include <string_view>

#include "register_map.hpp"

namespace kt730sim {

namespace {

// isCommandText uses these three openings only to classify a request; runCommand still has to
// match a full head from the table.
constexpr std::string_view kQueryPrefix = "QQQ#";
constexpr std::string_view kSetPrefix = "QQS#";
constexpr std::string_view kFactoryPrefix = "KVRTNB#";
constexpr int kMaxSlaveAddress = 247;
constexpr int kMaxBaseAddress = 65535;
// The largest 32-bit signed value; a ten-digit serial above it is refused before it is stored.
constexpr long long kMaxSerial = 2147483647LL;
// Width of one coefficient text, used both to read it with chars() and to check it with
// isCoefficient().
constexpr std::size_t kCoefficientWidth = 5;
// Width of each output value in the QX3 reply; outputValueText cuts its text to this length.
constexpr std::size_t kOutputValueWidth = 9;

// Reads a command from left to right; every read fails once one has failed.
class Cursor {
  public:
    // pos_ starts at 0 and only moves forward after a length check, so pos_ never passes
    // bytes_.size() and the unsigned subtractions below cannot wrap.
    explicit Cursor(ByteView bytes) : bytes_(bytes) {}

    // Matches text byte for byte. On a mismatch or a short input it returns false and leaves the
    // position where it was.
    bool literal(std::string_view text) {
        if (bytes_.size() - pos_ < text.size()) return false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (bytes_[pos_ + i] != static_cast<std::uint8_t>(text[i])) return false;
        }
        pos_ += text.size();
        return true;
    }

    // One decimal digit within [low, high].
    std::optional<int> digit(int low, int high) {
        // Fails without moving on end of input, a non-digit or a digit outside the range; for
        // example digit(1, 2) on '0' fails.
        if (pos_ >= bytes_.size()) return std::nullopt;
        const int c = bytes_[pos_];
        if (c < '0' || c > '9') return std::nullopt;
        const int value = c - '0';
        if (value < low || value > high) return std::nullopt;
        ++pos_;
        return value;
    }

    // Between minDigits and maxDigits decimal digits as one number.
    std::optional<long long> number(std::size_t minDigits, std::size_t maxDigits) {
        // Reads digits greedily, up to maxDigits, stopping at the first non-digit. With at most
        // ten digits the value stays well inside long long. Example: number(1, 5) on "0123," gives
        // 123 and moves four bytes.
        long long value = 0;
        std::size_t n = 0;
        while (n < maxDigits && pos_ + n < bytes_.size() && bytes_[pos_ + n] >= '0' &&
               bytes_[pos_ + n] <= '9') {
            value = value * 10 + (bytes_[pos_ + n] - '0');
            ++n;
        }
        // Too few digits leaves the position unchanged, because pos_ has not been advanced yet.
        if (n < minDigits) return std::nullopt;
        pos_ += n;
        return value;
    }

    // Needs exactly `width` digits within [low, high]. For example fixedNumber(3, 1, 247) on
    // "000#" reads 0, is below 1, and puts the position back.
    std::optional<int> fixedNumber(std::size_t width, long long low, long long high) {
        const std::size_t before = pos_;
        const auto v = number(width, width);
        if (!v || *v < low || *v > high) {
            pos_ = before;
            return std::nullopt;
        }
        return static_cast<int>(*v);
    }

    // Takes the next n bytes whatever they are; the caller judges the content.
    std::optional<std::string> chars(std::size_t n) {
        if (bytes_.size() - pos_ < n) return std::nullopt;
        std::string s(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_),
                      bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
        pos_ += n;
        return s;
    }

    // Takes n bytes of any value, so a '#' or ',' inside the counted bytes does not end the
    // command.
    std::optional<Bytes> raw(std::size_t n) {
        if (bytes_.size() - pos_ < n) return std::nullopt;
        Bytes b(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_),
                bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
        pos_ += n;
        return b;
    }

    // Nothing left but a line end that a terminal may have added.
    bool atEnd() const {
        for (std::size_t i = pos_; i < bytes_.size(); ++i) {
            if (bytes_[i] != '\r' && bytes_[i] != '\n') return false;
        }
        return true;
    }

  private:
    ByteView bytes_;
    std::size_t pos_ = 0;
};

// Zero-pads to at least `width` characters; a wider value prints in full, so digits(1234, 3) gives
// "1234" and digits(7, 3) gives "007".
std::string digits(long long value, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", width, value);
    return buf;
}

// Writes upper-case hex pairs separated by spaces, e.g. {0x0A, 0xFF} gives "0A FF". An empty input
// gives "".
std::string hexPairs(const Bytes& bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) s += ' ';
        s += kHex[bytes[i] >> 4];
        s += kHex[bytes[i] & 0x0F];
    }
    return s;
}

// "1.000", "0.001": five characters, digits and at most one point.
bool isCoefficient(const std::string& text) {
    // "12345" passes with no point; "....." fails because it has more than one point and no digit.
    if (text.size() != kCoefficientWidth) return false;
    int points = 0;
    int digitsSeen = 0;
    for (char c : text) {
        if (c == '.') {
            ++points;
        } else if (c >= '0' && c <= '9') {
            ++digitsSeen;
        } else {
            return false;
        }
    }
    return points <= 1 && digitsSeen > 0;
}

// Nine characters of a present output value: "12.000000", "4.0000000".
std::string outputValueText(double mA) {
    char buf[32];
    // Two integer digits from 10 mA up, so 12.0 gives "%.6f" = "12.000000" and 4.0 gives "%.7f" =
    // "4.0000000".
    const int integerDigits = mA >= 10.0 ? 2 : 1;
    const int decimals = static_cast<int>(kOutputValueWidth) - integerDigits - 1;
    std::snprintf(buf, sizeof buf, "%.*f", decimals, mA);
    // Longer texts are cut, e.g. -1.5 prints as "-1.5000000" and becomes "-1.500000".
    return std::string(buf).substr(0, kOutputValueWidth);
}

using Reply = std::optional<std::string>;
using Handler = Reply (*)(Cursor&, ModuleState&, const ProcessValues&);

// head is matched literally at the start of the request; run reads whatever follows it.
struct CommandEntry {
    std::string_view head;     // prefix and keyword as they open the command
    std::string_view keyword;  // named in the acknowledgement; empty for queries
    Handler run;
};

// The acknowledgement of a setting, e.g. "OK ADR".
std::string ack(std::string_view keyword) { return "OK " + std::string(keyword); }

// ----- queries

Reply queryVersion(Cursor&, ModuleState&, const ProcessValues&) { return connectionReply(); }
// These queries read nothing more, so any byte after the head other than a line end makes
// runCommand refuse them.
Reply querySystem(Cursor&, ModuleState& s, const ProcessValues&) { return systemReply(s); }
Reply queryOutputs(Cursor&, ModuleState& s, const ProcessValues&) { return outputSettingsReply(s); }
Reply queryOutputValues(Cursor&, ModuleState& s, const ProcessValues& live) {
    return outputValuesReply(s, live);
}

Reply queryDevice(Cursor& c, ModuleState& s, const ProcessValues&) {
    // Slot digit then '#', e.g. "QQQ#QQ3#" asks for slot 3.
    const auto n = c.digit(0, kDeviceSlots - 1);
    if (!n || !c.literal("#")) return std::nullopt;
    return deviceReply(s, *n);
}

Reply queryCommandString(Cursor& c, ModuleState& s, const ProcessValues&) {
    // The row digit follows the '0' that ends the head, e.g. "QQQ#RCAD01#" asks for row 1.
    const auto row = c.digit(1, kCommandStrings);
    if (!row || !c.literal("#")) return std::nullopt;
    return commandStringReply(s, *row);
}

// ----- system settings

Reply setSerial(Cursor& c, SerialPortSettings& port) {
    // Baud and parity are two adjacent digits, e.g. "QQS#BA1:71#" stores baud code 7 and parity
    // code 1.
    const auto baud = c.digit(0, 7);
    const auto parity = c.digit(0, 2);
    if (!baud || !parity || !c.literal("#")) return std::nullopt;
    port.baudCode = *baud;
    port.parityCode = *parity;
    // An empty reply means success; runCommand replaces it with the acknowledgement.
    return "";
}
Reply setSerialA(Cursor& c, ModuleState& s, const ProcessValues&) { return setSerial(c, s.rs485a); }
Reply setSerialB(Cursor& c, ModuleState& s, const ProcessValues&) { return setSerial(c, s.rs485b); }

Reply setSlaveAddress(Cursor& c, ModuleState& s, const ProcessValues&) {
    // Exactly three digits are needed, so "ADR:007#" is accepted and "ADR:7#" is refused.
    const auto v = c.fixedNumber(3, 1, kMaxSlaveAddress);
    if (!v || !c.literal("#")) return std::nullopt;
    s.slaveAddress = *v;
    return "";
}

Reply setMode(Cursor& c, ModuleState& s, const ProcessValues&) {
    const auto v = c.digit(0, 4);
    if (!v || !c.literal("#")) return std::nullopt;
    s.operationMode = *v;
    return "";
}

Reply setResponseTime(Cursor& c, SerialPortSettings& port) {
    const auto v = c.digit(0, 5);
    if (!v || !c.literal("#")) return std::nullopt;
    port.responseTime = *v;
    return "";
}
Reply setResponseA(Cursor& c, ModuleState& s, const ProcessValues&) {
    return setResponseTime(c, s.rs485a);
}
Reply setResponseB(Cursor& c, ModuleState& s, const ProcessValues&) {
    return setResponseTime(c, s.rs485b);
}

Reply setPollingInterval(Cursor& c, ModuleState& s, const ProcessValues&) {
    // Exactly three digits, 000 to 999.
    const auto v = c.fixedNumber(3, 0, 999);
    if (!v || !c.literal("#")) return std::nullopt;
    s.pollingInterval = *v;
    return "";
}

Reply setBaseAddress(Cursor& c, SerialPortSettings& port) {
    // Exactly five digits, "00000" to "65535".
    const auto v = c.fixedNumber(5, 0, kMaxBaseAddress);
    if (!v || !c.literal("#")) return std::nullopt;
    port.baseAddress = *v;
    return "";
}
Reply setBaseA(Cursor& c, ModuleState& s, const ProcessValues&) {
    return setBaseAddress(c, s.rs485a);
}
Reply setBaseB(Cursor& c, ModuleState& s, const ProcessValues&) {
    return setBaseAddress(c, s.rs485b);
}

Reply reset(Cursor&, ModuleState& s, const ProcessValues&) {
    // Applied to runCommand's copy, so it takes effect only if nothing but line ends follows
    // "RESET#".
    resetToDefaults(s);
    return "";
}

// The hidden command: acknowledged, nothing to keep.
Reply hidden(Cursor& c, ModuleState&, const ProcessValues&) {
    // Reads one digit and '#' only to check the form; the state is left unchanged.
    if (!c.digit(0, 9) || !c.literal("#")) return std::nullopt;
    return "";
}

Reply setProductionData(Cursor& c, ModuleState& s, const ProcessValues&) {
    // The serial has eight to ten digits and the inspector exactly three, e.g.
    // "KVRTNB#PCBSN:12345678,001#".
    const auto serial = c.number(8, 10);
    if (!serial || *serial > kMaxSerial || !c.literal(",")) return std::nullopt;
    const auto inspector = c.number(3, 3);
    if (!inspector || !c.literal("#")) return std::nullopt;
    s.pcbSerial = *serial;
    s.inspector = static_cast<int>(*inspector);
    return "";
}

// ----- device slots

Reply setDevice(Cursor& c, ModuleState& s, const ProcessValues&) {
    // Example: "QQS#HART0:1,0,05,5,100#" sets slot 0 to enabled, role 0, meter type 05, 5
    // preambles and a clear time of 100.
    const auto n = c.digit(0, kDeviceSlots - 1);
    if (!n || !c.literal(":")) return std::nullopt;
    const auto enabled = c.digit(0, 1);
    if (!enabled || !c.literal(",")) return std::nullopt;
    const auto role = c.digit(0, 1);
    if (!role || !c.literal(",")) return std::nullopt;
    const auto type = c.fixedNumber(2, 0, 19);
    if (!type || !c.literal(",")) return std::nullopt;
    const auto preambles = c.digit(4, 9);
    if (!preambles || !c.literal(",")) return std::nullopt;
    const auto clearTime = c.fixedNumber(3, 0, 999);
    if (!clearTime || !c.literal("#")) return std::nullopt;
    // n has already been checked against kDeviceSlots - 1 by digit(), so the index is in range.
    DeviceSlot& slot = s.slots[static_cast<std::size_t>(*n)];
    slot.enabled = *enabled == 1;
    slot.masterRole = *role;
    slot.meterType = *type;
    slot.preambles = *preambles;
    slot.bufferClearTime = *clearTime;
    return "";
}

Reply setFormats(Cursor& c, ModuleState& s, const ProcessValues&) {
    // The loop current offers the float formats, variable 1 adds the unsigned
    // ones, variables 2-4 add the absolute value.
    static constexpr std::array<int, 5> kHighestFormat = {1, 3, 4, 4, 4};
    // The five format digits follow the colon with no separators, e.g. "QQS#DFOT2:13444#"; each
    // digit is checked against its own highest value.
    const auto n = c.digit(0, kDeviceSlots - 1);
    if (!n || !c.literal(":")) return std::nullopt;
    std::array<int, 5> formats{};
    for (std::size_t i = 0; i < formats.size(); ++i) {
        const auto f = c.digit(0, kHighestFormat[i]);
        if (!f) return std::nullopt;
        formats[i] = *f;
    }
    if (!c.literal("#")) return std::nullopt;
    s.slots[static_cast<std::size_t>(*n)].formats = formats;
    return "";
}

// Raw-byte tail shared by the read commands and the command strings:
// enable digit, "<", two-digit count, ",", then exactly that many bytes.
std::optional<std::pair<bool, Bytes>> rawTail(Cursor& c) {
    // Example "1<03,abc" gives (true, "abc"). The count has exactly two digits and must not exceed
    // kMaxRawBytes.
    const auto enabled = c.digit(0, 1);
    if (!enabled || !c.literal("<")) return std::nullopt;
    const auto count = c.fixedNumber(2, 0, static_cast<long long>(kMaxRawBytes));
    if (!count || !c.literal(",")) return std::nullopt;
    auto bytes = c.raw(static_cast<std::size_t>(*count));
    if (!bytes) return std::nullopt;
    return std::pair{*enabled == 1, std::move(*bytes)};
}

Reply setReadCommand(Cursor& c, ModuleState& s, const ProcessValues&) {
    // The slot digit and the command number 1 or 2 are adjacent, e.g. "QQS#CAMD02:..."; the number
    // selects readCommands[which - 1].
    const auto n = c.digit(0, kDeviceSlots - 1);
    const auto which = c.digit(1, 2);
    if (!n || !which || !c.literal(":")) return std::nullopt;
    auto tail = rawTail(c);
    if (!tail) return std::nullopt;
    ReadCommand& rc =
        s.slots[static_cast<std::size_t>(*n)].readCommands[static_cast<std::size_t>(*which - 1)];
    rc.enabled = tail->first;
    rc.bytes = std::move(tail->second);
    return "";
}

Reply setParseFormat(Cursor& c, ModuleState& s, const ProcessValues&) {
    const auto n = c.digit(0, kDeviceSlots - 1);
    if (!n || !c.literal(":")) return std::nullopt;
    // Address bits are one digit from 3 to 9. Four fields follow, each written as ",CAAL": command
    // digit 0-2, two-digit address, length digit 0-1, e.g. ",1052".
    const auto bits = c.digit(3, 9);
    if (!bits) return std::nullopt;
    std::array<ParseField, 4> fields{};
    for (ParseField& f : fields) {
        if (!c.literal(",")) return std::nullopt;
        const auto command = c.digit(0, 2);
        const auto address = c.fixedNumber(2, 0, 99);
        const auto length = c.digit(0, 1);
        if (!command || !address || !length) return std::nullopt;
        f = ParseField{*command, *address, *length};
    }
    if (!c.literal("#")) return std::nullopt;
    DeviceSlot& slot = s.slots[static_cast<std::size_t>(*n)];
    slot.addressBits = *bits;
    slot.parse = fields;
    return "";
}

Reply setVariable1Coefficient(Cursor& c, ModuleState& s, const ProcessValues&) {
    // Example: "QQS#FMW:2,1.000#" stores mode 2 and coefficient "1.000".
    const auto mode = c.digit(0, 3);
    if (!mode || !c.literal(",")) return std::nullopt;
    const auto coefficient = c.chars(kCoefficientWidth);
    if (!coefficient || !isCoefficient(*coefficient) || !c.literal("#")) return std::nullopt;
    s.variable1Mode = *mode;
    s.variable1Coefficient = *coefficient;
    return "";
}

Reply setCoefficients(Cursor& c, ModuleState& s, const ProcessValues&) {
    std::array<std::string, 3> values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The three coefficients are separated by commas with no comma before the first, e.g.
        // "QQS#FMU:1.000,0.001,2.500#".
        if (i > 0 && !c.literal(",")) return std::nullopt;
        auto v = c.chars(kCoefficientWidth);
        if (!v || !isCoefficient(*v)) return std::nullopt;
        values[i] = std::move(*v);
    }
    if (!c.literal("#")) return std::nullopt;
    s.coefficients = values;
    return "";
}

// ----- monitoring and cyclic read command strings

Reply setCommandString(Cursor& c, ModuleState& s, const ProcessValues&) {
    // Row 1..kCommandStrings is stored at commandStrings[row - 1]; the head ends in '0', as in
    // "QQS#WCAD01:1<02,ab#".
    const auto row = c.digit(1, kCommandStrings);
    if (!row || !c.literal(":")) return std::nullopt;
    auto tail = rawTail(c);
    if (!tail) return std::nullopt;
    CommandString& cs = s.commandStrings[static_cast<std::size_t>(*row - 1)];
    cs.enabled = tail->first;
    cs.bytes = std::move(tail->second);
    return "";
}

// ----- current outputs

Reply setOutput(Cursor& c, CurrentOutput& out) {
    // Channel digit 0-4, then two calibration numbers of one to five digits each, so values up to
    // 99999 fit in int.
    const auto channel = c.digit(0, 4);
    if (!channel || !c.literal(",")) return std::nullopt;
    const auto cal4 = c.number(1, 5);
    if (!cal4 || !c.literal(",")) return std::nullopt;
    const auto cal20 = c.number(1, 5);
    if (!cal20 || !c.literal("#")) return std::nullopt;
    out.channel = *channel;
    out.cal4mA = static_cast<int>(*cal4);
    out.cal20mA = static_cast<int>(*cal20);
    return "";
}
Reply setOutputA(Cursor& c, ModuleState& s, const ProcessValues&) {
    return setOutput(c, s.outputs[0]);
}
Reply setOutputB(Cursor& c, ModuleState& s, const ProcessValues&) {
    return setOutput(c, s.outputs[1]);
}

// No head is the beginning of another, so the order does not matter.
constexpr CommandEntry kCommands[] = {
    {"QQQ#QV#", "", queryVersion},
    {"QQQ#QX#", "", querySystem},
    {"QQQ#QX2#", "", queryOutputs},
    {"QQQ#QX3#", "", queryOutputValues},
    {"QQQ#QQ", "", queryDevice},
    {"QQQ#RCAD0", "", queryCommandString},
    {"QQS#BA1:", "BA1", setSerialA},
    {"QQS#BA2:", "BA2", setSerialB},
    {"QQS#ADR:", "ADR", setSlaveAddress},
    {"QQS#MD:", "MD", setMode},
    {"QQS#XY1:", "XY1", setResponseA},
    {"QQS#XY2:", "XY2", setResponseB},
    {"QQS#JTM:", "JTM", setPollingInterval},
    {"QQS#AADR:", "AADR", setBaseA},
    {"QQS#BADR:", "BADR", setBaseB},
    {"QQS#RESET#", "RESET", reset},
    {"QQS#YB:", "YB", hidden},
    {"QQS#HART", "HART", setDevice},
    {"QQS#DFOT", "DFOT", setFormats},
    {"QQS#CAMD", "CAMD", setReadCommand},
    {"QQS#MDBS", "MDBS", setParseFormat},
    {"QQS#FMW:", "FMW", setVariable1Coefficient},
    {"QQS#FMU:", "FMU", setCoefficients},
    {"QQS#WCAD0", "WCAD", setCommandString},
    {"KVRTNB#PCBSN:", "PCBSN", setProductionData},
    {"KVRTNB#IA01:", "IA01", setOutputA},
    {"KVRTNB#IB01:", "IB01", setOutputB},
};

}  // namespace

// Checks the opening only; a request that passes may still fail in runCommand and get kErrorReply.
bool isCommandText(ByteView request) {
    const std::string_view text(reinterpret_cast<const char*>(request.data()), request.size());
    return text.starts_with(kQueryPrefix) || text.starts_with(kSetPrefix) ||
           text.starts_with(kFactoryPrefix);
}

// Lists the setting keywords in table order; queries have an empty keyword and are skipped.
std::vector<std::string_view> commandKeywords() {
    std::vector<std::string_view> keywords;
    for (const CommandEntry& entry : kCommands) {
        if (!entry.keyword.empty()) keywords.push_back(entry.keyword);
    }
    return keywords;
}

std::string runCommand(ByteView request, ModuleState& state, const ProcessValues& live,
                       const KeywordSet& refused) {
    for (const CommandEntry& entry : kCommands) {
        // Each entry gets a fresh Cursor, so a head that fails to match leaves no position behind
        // for the next entry.
        Cursor cursor(request);
        if (!cursor.literal(entry.head)) continue;
        // A refused keyword is answered with an error before any parsing, even when the command is
        // well formed. Queries have no keyword and cannot be refused.
        if (!entry.keyword.empty() && refused.contains(entry.keyword))
            return std::string(kErrorReply);
        // Work on a copy so that a refused command leaves nothing behind.
        ModuleState scratch = state;
        const Reply reply = entry.run(cursor, scratch, live);
        // A handler failure or extra bytes after the command discards scratch, so the state stays
        // as it was.
        if (!reply || !cursor.atEnd()) return std::string(kErrorReply);
        state = std::move(scratch);
        // A query returns its built text; a setting returns the acknowledgement, not the handler's
        // empty reply.
        return entry.keyword.empty() ? *reply : ack(entry.keyword);
    }
    return std::string(kErrorReply);
}

std::string connectionReply() { return "QV:KT730-T-B-2,V1.00"; }

std::string systemReply(const ModuleState& s) {
    // "ADR:" must come before "AADR": a reader looks for the first "ADR:".
    std::string r = "QX:";
    // Baud and parity codes are joined with no separator, e.g. "BA1:71", as setSerial reads them.
    r += "BA1:" + std::to_string(s.rs485a.baudCode) + std::to_string(s.rs485a.parityCode);
    r += ",BA2:" + std::to_string(s.rs485b.baudCode) + std::to_string(s.rs485b.parityCode);
    r += ",MD:" + std::to_string(s.operationMode);
    r += ",ADR:" + digits(s.slaveAddress, 3);
    r += ",XY1:" + std::to_string(s.rs485a.responseTime);
    r += ",XY2:" + std::to_string(s.rs485b.responseTime);
    r += ",JTM:" + digits(s.pollingInterval, 3);
    r += ",AADR:" + digits(s.rs485a.baseAddress, 5) + "," + digits(s.rs485b.baseAddress, 5);
    // The serial is padded to eight digits; a nine- or ten-digit serial prints in full.
    r += ",SN:" + digits(s.pcbSerial, 8) + ",JZ:" + digits(s.inspector, 3);
    return r;
}

// n must be a valid slot index; queryDevice ensures this through its digit range.
std::string deviceReply(const ModuleState& s, int n) {
    const DeviceSlot& slot = s.slots[static_cast<std::size_t>(n)];
    const std::string dev = std::to_string(n);
    std::string r = "QQ" + dev + ":";
    r += "FMW:" + std::to_string(s.variable1Mode) + "," + s.variable1Coefficient;
    r += ";FMU:" + s.coefficients[0] + "," + s.coefficients[1] + "," + s.coefficients[2];
    r += ";HART" + dev + ":" + std::to_string(slot.enabled ? 1 : 0) + "," +
         std::to_string(slot.masterRole) + "," + digits(slot.meterType, 2) + "," +
         std::to_string(slot.preambles) + "," + digits(slot.bufferClearTime, 3);
    r += ";DFO" + dev + ":";
    // The five format digits are joined, as setFormats reads them, e.g. "DFO2:13444".
    for (int f : slot.formats) r += std::to_string(f);
    r += ";ZDY" + dev + ":" + std::to_string(slot.addressBits);
    for (const ParseField& f : slot.parse) {
        // Each parse field is written in the ",CAAL" form that setParseFormat reads, e.g. ",1052".
        r += "," + std::to_string(f.readCommand) + digits(f.startAddress, 2) +
             std::to_string(f.length);
    }
    r += ";MD:" + std::to_string(s.operationMode);
    for (std::size_t k = 0; k < slot.readCommands.size(); ++k) {
        const ReadCommand& rc = slot.readCommands[k];
        // Example: "CAMD01:1<02,0A FF" for slot 0, read command 1, enabled, holding two bytes.
        r += ";CAMD" + dev + std::to_string(k + 1) + ":" + (rc.enabled ? "1" : "0") + "<" +
             digits(static_cast<long long>(rc.bytes.size()), 2) + "," + hexPairs(rc.bytes);
    }
    return r;
}

std::string outputSettingsReply(const ModuleState& s) {
    std::string r = "QX2:";
    static constexpr std::array<std::string_view, 2> kMarkers = {"IA01:", "IB01:"};
    for (std::size_t i = 0; i < s.outputs.size(); ++i) {
        const CurrentOutput& o = s.outputs[i];
        if (i > 0) r += ";";
        // Calibration values are padded to five digits, e.g. "IA01:2,04000,20000".
        r += std::string(kMarkers[i]) + std::to_string(o.channel) + "," + digits(o.cal4mA, 5) +
             "," + digits(o.cal20mA, 5);
    }
    return r;
}

std::string outputValuesReply(const ModuleState& s, const ProcessValues& live) {
    // Both output currents are computed from the same live values, then each is formatted to nine
    // characters.
    return "QX3:AVAL:" + outputValueText(outputCurrent(s, live, 0)) +
           ";BVAL:" + outputValueText(outputCurrent(s, live, 1));
}

std::string commandStringReply(const ModuleState& s, int row) {
    // row is 1-based, as read by queryCommandString.
    const CommandString& cs = s.commandStrings[static_cast<std::size_t>(row - 1)];
    return "RCAD" + std::to_string(row) + ":" + (cs.enabled ? "1" : "0") + "<" +
           digits(static_cast<long long>(cs.bytes.size()), 2) + "," + hexPairs(cs.bytes);
}

}  // namespace kt730sim
