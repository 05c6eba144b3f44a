/*
 * Describes every value of a configuration file as a flat list of leaves and converts each leaf
 * between a Configuration and file JSON. Each leaf has a key path, a section, a kind, a range or
 * list of choices, and an accessor into a Configuration. buildLeaves runs once through Builder,
 * whose nested object and array calls record the steps that become each leaf's path, so the list
 * is in file order. encode reads a leaf from a configuration and returns either its JSON or a
 * message saying why it cannot be written. decode checks a JSON value against a leaf and writes it
 * into a configuration, returning an empty string on success or a message. allowed, shown and
 * pathText build the wording of those messages.
 */
#include "config/configuration_schema.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace kt730::config {

// Names a section for messages; a device section carries its slot number, so slot 3 gives "device
// slot 3". The return after the switch covers a kind value outside the listed cases.
std::string sectionName(Section section) {
    switch (section.kind) {
        case SectionKind::Header:
            return "header";
        case SectionKind::Line:
            return "identity and line";
        case SectionKind::System:
            return "system";
        case SectionKind::Coefficients:
            return "coefficients";
        case SectionKind::Device:
            return "device slot " + std::to_string(section.slot);
        case SectionKind::Monitoring:
            return "monitoring";
        case SectionKind::Outputs:
            return "current outputs";
        case SectionKind::Calibration:
            return "calibration";
        case SectionKind::Production:
            return "production";
    }
    return "?";
}

namespace schema {
namespace {

// The module stores the polling interval in steps of 20 ms, up to 999 steps, so the file's
// milliseconds run from 0 to 19980 in multiples of 20.
constexpr int kPollingStepMs = 20;
constexpr int kMaxPollingSteps = 999;
// A coefficient is exactly five characters, for example "1.000" or "00250".
constexpr std::size_t kCoefficientLength = 5;
// Keys and string values longer than this are cut by shown, and keys this long or shorter may
// appear unquoted in paths.
constexpr std::size_t kShownTextLimit = 40;

// The file's value of each code, in code order.
const std::vector<Json> kBauds(kBaudRates.begin(), kBaudRates.end());
const std::vector<Json> kResponseTimes(kResponseTimesMs.begin(), kResponseTimesMs.end());
// A choice's stored code is its index in its list: parity code 2 is "even".
const std::vector<Json> kParities{"none", "odd", "even"};
const std::vector<Json> kModes{"transparent", "modbus_single_meter", "modbus_multi_slave",
                               "monitoring_to_modbus", "monitoring_output"};
const std::vector<Json> kVariable1Modes{"off", "m3_per_s_to_m3_per_h", "coefficient",
                                        "coefficient_x100"};
const std::vector<Json> kMasters{"secondary", "primary"};
// The loop current has the first two formats, variable 1 the first four, variables 2..4 all five.
const std::vector<Json> kFormats{"float_abcd", "float_cdab", "uint32_abcd", "uint32_cdab",
                                 "abs_float_cdab"};
// These are prefixes of kFormats, so a code means the same format in every list: code 1 is
// "float_cdab" for the loop current, variable 1 and variables 2..4.
const std::vector<Json> kLoopCurrentFormats(kFormats.begin(), kFormats.begin() + 2);
const std::vector<Json> kVariable1Formats(kFormats.begin(), kFormats.begin() + 4);
// Field lengths are numbers in the file, not text: code 0 is 4 bytes and code 1 is 8.
const std::vector<Json> kFieldLengths{4, 8};
const std::vector<Json> kChannels{"off", "variable_1", "variable_2", "variable_3", "variable_4"};

using Access = std::function<Target(Configuration&)>;

// Builds the list of leaves in file order; the steps of the objects and arrays being written are
// kept while their bodies run.
class Builder {
  public:
    // Filled by add in call order, which is file order; buildLeaves moves the vector out when
    // done.
    std::vector<Leaf> leaves;

    // The key stays on the step stack only while body runs, so every leaf added inside gets it as
    // a path prefix; calls must nest, because the pop removes whatever is on top.
    template <class Body>
    void object(std::string key, Body body) {
        steps_.push_back({std::move(key), -1, 0});
        body();
        steps_.pop_back();
    }
    // Pushes the key, then for each i a step holding index i and the count, and calls body with i;
    // a leaf added when i is 2 under "devices" gets a path starting "devices[2]". A count of 0
    // adds no leaves.
    template <class Body>
    void array(std::string key, int count, Body body) {
        steps_.push_back({std::move(key), -1, 0});
        for (int i = 0; i < count; ++i) {
            steps_.push_back({"", i, count});
            body(static_cast<std::size_t>(i));
            steps_.pop_back();
        }
        steps_.pop_back();
    }

    // add returns a reference into leaves, so low is set through it and high through
    // leaves.back(), which is the same leaf.
    void whole(std::string key, Section s, std::int64_t low, std::int64_t high, Access a) {
        add(std::move(key), s, Kind::Whole, std::move(a)).low = low;
        leaves.back().high = high;
    }
    // Same range check as whole, but the leaf also accepts null, which empties an optional target,
    // and an empty optional is written as null.
    void wholeOrUnknown(std::string key, Section s, std::int64_t low, std::int64_t high, Access a) {
        whole(std::move(key), s, low, high, std::move(a));
        leaves.back().nullable = true;
    }
    // The leaves `body` adds are known or unknown together, as `known` says.
    template <class Body>
    void knownTogether(std::string group, std::function<bool*(Configuration&)> known, Body body) {
        group_ = std::move(group);
        known_ = std::move(known);
        body();
        group_.clear();
        known_ = nullptr;
    }
    // Keeps only a pointer to the list, so the list must outlive the leaves; the lists passed here
    // are namespace-scope objects.
    void choice(std::string key, Section s, const std::vector<Json>& choices, Access a) {
        add(std::move(key), s, Kind::Choice, std::move(a)).choices = &choices;
    }
    void flag(std::string key, Section s, Access a) {
        add(std::move(key), s, Kind::Flag, std::move(a));
    }
    void polling(std::string key, Section s, Access a) {
        add(std::move(key), s, Kind::Polling, std::move(a));
    }
    void coefficient(std::string key, Section s, Access a) {
        add(std::move(key), s, Kind::Coefficient, std::move(a));
    }
    void bytes(std::string key, Section s, Access a) {
        add(std::move(key), s, Kind::Bytes, std::move(a));
    }
    void text(std::string key, Section s, Access a) {
        add(std::move(key), s, Kind::Text, std::move(a));
    }
    void timestamp(std::string key, Section s, Access a) {
        add(std::move(key), s, Kind::Timestamp, std::move(a));
    }
    // A leaf with no accessor: low holds the number the file must show at this place. encode
    // writes it and decode only compares against it.
    void position(std::string key, Section s, int number) {
        add(std::move(key), s, Kind::Position, {}).low = number;
    }

  private:
    // Copies the current steps, appends the leaf's own key and renders the path once, so messages
    // need not rebuild it. The returned reference is valid only until the next push_back into
    // leaves.
    Leaf& add(std::string key, Section s, Kind kind, Access a) {
        Leaf leaf;
        leaf.steps = steps_;
        leaf.steps.push_back({std::move(key), -1, 0});
        leaf.path = pathText(leaf.steps);
        leaf.section = s;
        leaf.kind = kind;
        leaf.target = std::move(a);
        if (known_) {
            leaf.nullable = true;
            leaf.known = known_;
            leaf.group = group_;
        }
        leaves.push_back(std::move(leaf));
        return leaves.back();
    }

    // Steps of the objects and array entries currently open; empty outside any object or array
    // call.
    std::vector<Step> steps_;
    // Non-null only inside knownTogether; while set, add marks each new leaf nullable and a member
    // of group_.
    std::function<bool*(Configuration&)> known_;
    std::string group_;
};

// Adds leaves in the order the file holds them: header, system, coefficients, device slots,
// monitoring rows, current outputs, calibration, production. The section given to a leaf decides
// where messages place it and need not match its JSON object: baud and parity sit under system but
// belong to the line section.
std::vector<Leaf> buildLeaves() {
    Builder b;
    const Section header{SectionKind::Header};
    const Section line{SectionKind::Line};
    const Section system{SectionKind::System};
    const Section coefficients{SectionKind::Coefficients};
    const Section monitoring{SectionKind::Monitoring};
    const Section outputs{SectionKind::Outputs};
    const Section calibration{SectionKind::Calibration};
    const Section production{SectionKind::Production};

    b.timestamp("read_at", header, [](Configuration& c) { return &c.readAt; });
    b.text("tool_version", header, [](Configuration& c) { return &c.toolVersion; });
    b.text("module", header, [](Configuration& c) { return &c.identification; });

    b.object("system", [&] {
        // Adds the four keys of one serial port, reaching the port through a pointer to member, so
        // rs485_a and rs485_b share one definition.
        const auto port = [&](std::string key, SerialLine SystemSettings::*member) {
            b.object(std::move(key), [&] {
                b.choice("baud", line, kBauds,
                         [member](Configuration& c) { return &(c.system.*member).baudCode; });
                b.choice("parity", line, kParities,
                         [member](Configuration& c) { return &(c.system.*member).parityCode; });
                b.choice("response_time_ms", system, kResponseTimes, [member](Configuration& c) {
                    return &(c.system.*member).responseTimeCode;
                });
                b.whole("modbus_base_address", system, 0, 65535,
                        [member](Configuration& c) { return &(c.system.*member).baseAddress; });
            });
        };
        port("rs485_a", &SystemSettings::rs485a);
        port("rs485_b", &SystemSettings::rs485b);
        b.whole("modbus_slave_address", line, 1, 247,
                [](Configuration& c) { return &c.system.slaveAddress; });
        b.choice("operating_mode", system, kModes,
                 [](Configuration& c) { return &c.system.operatingMode; });
        b.polling("meter_polling_interval_ms", system,
                  [](Configuration& c) { return &c.system.pollingInterval; });
    });

    b.object("coefficients", [&] {
        b.choice("variable_1_mode", coefficients, kVariable1Modes,
                 [](Configuration& c) { return &c.coefficients.variable1Mode; });
        b.coefficient("variable_1", coefficients,
                      [](Configuration& c) { return &c.coefficients.variable1; });
        // Keys variable_2 to variable_4 map to variables2to4[0] to [2]; v + 2 gives the number in
        // the key.
        for (std::size_t v = 0; v < 3; ++v) {
            b.coefficient("variable_" + std::to_string(v + 2), coefficients,
                          [v](Configuration& c) { return &c.coefficients.variables2to4[v]; });
        }
    });

    // One array entry per device slot; `device` captures n by value, so every accessor made in
    // this body reaches its own slot.
    b.array("devices", kDeviceSlots, [&](std::size_t n) {
        const Section slot{SectionKind::Device, static_cast<int>(n)};
        const auto device = [n](Configuration& c) -> DeviceSlot& { return c.devices[n]; };
        // A device slot holds its index counted from 0, while a monitoring row below holds r + 1.
        b.position("slot", slot, static_cast<int>(n));
        b.object("hart", [&] {
            b.flag("enabled", slot, [=](Configuration& c) { return &device(c).enabled; });
            b.choice("master", slot, kMasters,
                     [=](Configuration& c) { return &device(c).masterRole; });
            b.whole("meter_type", slot, 0, 19,
                    [=](Configuration& c) { return &device(c).meterType; });
            b.whole("preambles", slot, 4, 9,
                    [=](Configuration& c) { return &device(c).preambles; });
            b.whole("buffer_clear_time_s", slot, 0, 999,
                    [=](Configuration& c) { return &device(c).bufferClearTime; });
        });
        b.object("formats", [&] {
            // formats[0] is the loop current and formats[1] to [4] the four variables; each may
            // use only its prefix of kFormats.
            b.choice("loop_current", slot, kLoopCurrentFormats,
                     [=](Configuration& c) { return &device(c).formats[0]; });
            b.choice("variable_1", slot, kVariable1Formats,
                     [=](Configuration& c) { return &device(c).formats[1]; });
            for (std::size_t v = 2; v <= 4; ++v) {
                b.choice("variable_" + std::to_string(v), slot, kFormats,
                         [=](Configuration& c) { return &device(c).formats[v]; });
            }
        });
        // The group text names both keys with the slot's path, for example
        // "devices[2].read_commands, devices[2].parse_format".
        const std::string at = "devices[" + std::to_string(n) + "].";
        // Every leaf under read_commands and parse_format is nullable and tied to customKnown:
        // when it is false, encode writes null for all of them, and a null read by decode for any
        // of them sets it false.
        b.knownTogether(
            at + "read_commands, " + at + "parse_format",
            [=](Configuration& c) { return &device(c).customKnown; },
            [&] {
                b.array("read_commands", 2, [&](std::size_t k) {
                    b.flag("enabled", slot,
                           [=](Configuration& c) { return &device(c).readCommands[k].enabled; });
                    b.bytes("bytes", slot,
                            [=](Configuration& c) { return &device(c).readCommands[k].bytes; });
                });
                b.object("parse_format", [&] {
                    b.whole("address_bits", slot, 3, 9,
                            [=](Configuration& c) { return &device(c).addressBits; });
                    b.array("variables", 4, [&](std::size_t v) {
                        b.whole("read_command", slot, 0, 2,
                                [=](Configuration& c) { return &device(c).parse[v].readCommand; });
                        b.whole("start_address", slot, 0, 99,
                                [=](Configuration& c) { return &device(c).parse[v].startAddress; });
                        b.choice("length_bytes", slot, kFieldLengths,
                                 [=](Configuration& c) { return &device(c).parse[v].length; });
                    });
                });
            });
    });

    b.array("monitoring", kMonitorRows, [&](std::size_t r) {
        b.position("row", monitoring, static_cast<int>(r) + 1);
        b.flag("enabled", monitoring, [r](Configuration& c) { return &c.monitoring[r].enabled; });
        b.bytes("command", monitoring, [r](Configuration& c) { return &c.monitoring[r].bytes; });
    });

    // Both the channel and the calibration objects use these names, so output o is "a" or "b" in
    // both.
    const std::array<std::string, 2> outputNames{"a", "b"};
    b.object("current_outputs", [&] {
        for (std::size_t o = 0; o < 2; ++o) {
            b.object(outputNames[o], [&] {
                b.choice("channel", outputs, kChannels,
                         [o](Configuration& c) { return &c.outputs[o].channel; });
            });
        }
    });
    b.object("calibration", [&] {
        for (std::size_t o = 0; o < 2; ++o) {
            b.object(outputNames[o], [&] {
                b.whole("at_4_ma", calibration, 0, 99999,
                        [o](Configuration& c) { return &c.outputs[o].calibration4mA; });
                b.whole("at_20_ma", calibration, 0, 99999,
                        [o](Configuration& c) { return &c.outputs[o].calibration20mA; });
            });
        }
    });
    b.object("production", [&] {
        // 2147483647 is the largest signed 32-bit value; both production fields accept null for an
        // unknown value.
        b.wholeOrUnknown("serial_number", production, 0, 2147483647,
                         [](Configuration& c) { return &c.production.serialNumber; });
        b.wholeOrUnknown("inspector", production, 0, 999,
                         [](Configuration& c) { return &c.production.inspector; });
    });
    return std::move(b.leaves);
}

// range(4, 9) gives "4..9".
std::string range(std::int64_t low, std::int64_t high) {
    return std::to_string(low) + ".." + std::to_string(high);
}

// Joins the dumped JSON values with commas and a final "or": the parities give "\"none\", \"odd\"
// or \"even\"", and numbers appear without quotes. One choice is shown alone.
std::string choiceList(const std::vector<Json>& choices) {
    std::string out;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (i > 0) out += i + 1 == choices.size() ? " or " : ", ";
        out += choices[i].dump();
    }
    return out;
}

// Digits and at most one point, exactly five characters: "12.50" passes, while "1.2.3" and "1e-03"
// fail. The point may be anywhere, so ".1234" and "1234." pass.
bool isCoefficient(std::string_view text) {
    return text.size() == kCoefficientLength &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || c == '.'; }) &&
           std::count(text.begin(), text.end(), '.') <= 1;
}

// Accepts both cases, so 'a' and 'A' both give 10; -1 marks any other character.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "01 03 0a" to its bytes; none when the text is not pairs separated by single blanks.
std::optional<std::vector<std::uint8_t>> readPairs(std::string_view text) {
    std::vector<std::uint8_t> out;
    // Empty text is zero bytes, not an error.
    if (text.empty()) return out;
    // n pairs take 3n - 1 characters, so a valid length leaves 2 after division by 3: "01 03" has
    // 5 characters.
    if (text.size() % 3 != 2) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); i += 3) {
        const int high = hexDigit(text[i]);
        const int low = hexDigit(text[i + 1]);
        // Every pair except the last must be followed by exactly one blank, so double blanks or a
        // trailing blank are refused.
        if (high < 0 || low < 0 || (i + 2 < text.size() && text[i + 2] != ' ')) {
            return std::nullopt;
        }
        out.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return out;
}

// Always writes upper case: the bytes 1 and 10 give "01 0A", so a file read with lower-case digits
// is written back in upper case.
std::string writePairs(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t byte : bytes) {
        if (!out.empty()) out += ' ';
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0x0F];
    }
    return out;
}

// A whole number of the file, when it is one that fits in 64 bits.
std::optional<std::int64_t> wholeNumber(const Json& value) {
    // An unsigned number above INT64_MAX is refused instead of being cast to a negative value.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return std::nullopt;
}

// An unknown value (an empty optional): none.
bool isUnknown(const Target& target) {
    // Only optional targets can be unknown; every other target kind counts as known.
    if (auto p = std::get_if<std::optional<int>*>(&target)) return !**p;
    if (auto p = std::get_if<std::optional<std::int64_t>*>(&target)) return !**p;
    return false;
}

// An empty optional and any non-integer target read as 0, so callers check isUnknown first, as
// encode does.
std::int64_t readInt(const Target& target) {
    if (auto p = std::get_if<std::optional<int>*>(&target)) return (*p)->value_or(0);
    if (auto p = std::get_if<std::optional<std::int64_t>*>(&target)) return (*p)->value_or(0);
    if (auto p = std::get_if<int*>(&target)) return **p;
    if (auto p = std::get_if<std::int64_t*>(&target)) return **p;
    if (auto p = std::get_if<bool*>(&target)) return **p ? 1 : 0;
    return 0;
}

// Writes through whichever integer, optional or bool pointer the variant holds and ignores other
// kinds; int targets are narrowed by static_cast, so callers check the range first.
void writeInt(const Target& target, std::int64_t value) {
    if (auto p = std::get_if<std::optional<int>*>(&target)) **p = static_cast<int>(value);
    if (auto p = std::get_if<std::optional<std::int64_t>*>(&target)) **p = value;
    if (auto p = std::get_if<int*>(&target)) **p = static_cast<int>(value);
    if (auto p = std::get_if<std::int64_t*>(&target)) **p = value;
    if (auto p = std::get_if<bool*>(&target)) **p = value != 0;
}

// On false, `value` may hold a partial number; callers use it only after a true result.
bool digitsAt(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// Gregorian leap rule: 2024 and 2000 are leap years and 1900 is not. month must be 1..12, since it
// indexes the table.
int daysInMonth(int year, int month) {
    static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

}  // namespace

// Built on the first call and shared after; a function-local static is initialized once, even with
// several threads.
const std::vector<Leaf>& leaves() {
    static const std::vector<Leaf> all = buildLeaves();
    return all;
}

// Keys are joined by points and indexes are appended in brackets: the steps devices, [3], hart,
// preambles give "devices[3].hart.preambles". An index step's empty key is never written.
std::string pathText(std::span<const Step> steps) {
    std::string out;
    for (const Step& step : steps) {
        if (step.index >= 0) {
            out += "[" + std::to_string(step.index) + "]";
        } else {
            if (!out.empty()) out += '.';
            out += keyText(step.key);
        }
    }
    return out;
}

// Plain keys of lower-case letters, digits and underscores up to 40 characters appear as they are.
// Any other key is shown as a quoted JSON string, so a key holding a point or bracket cannot be
// mistaken for path structure.
std::string keyText(std::string_view key) {
    const bool plain = !key.empty() && key.size() <= kShownTextLimit &&
                       std::all_of(key.begin(), key.end(), [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
                       });
    return plain ? std::string(key) : shown(Json(std::string(key)));
}

// Objects and arrays are named only by kind; numbers, booleans and null appear as their JSON text,
// and strings are quoted.
std::string shown(const Json& value) {
    if (value.is_object()) return "an object";
    if (value.is_array()) return "an array";
    if (!value.is_string()) return value.dump();
    // Escaped to plain ASCII, so that cutting it never splits a character.
    std::string text = value.dump(-1, ' ', true, Json::error_handler_t::replace);
    // dump adds two quotes, so a string over 40 characters keeps its opening quote and 40
    // characters, then gets ..." appended: a 50-character string is shown as 45 characters.
    if (text.size() > kShownTextLimit + 2) text = text.substr(0, kShownTextLimit + 1) + "...\"";
    return text;
}

// Checks the form YYYY-MM-DDTHH:MM:SS, an optional fraction of at least one digit, then Z or an
// offset ±HH:MM; T and Z may be lower case. "2024-02-29T10:00:00Z" passes, and
// "2023-02-29T10:00:00Z" fails on the day.
bool isTimestamp(std::string_view t) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The first digitsAt checks its own bounds; the size check comes before any fixed index, which
    // keeps t[4] through t[18] inside the text.
    if (!digitsAt(t, 0, 4, year) || t.size() < 19 || t[4] != '-' || !digitsAt(t, 5, 2, month) ||
        t[7] != '-' || !digitsAt(t, 8, 2, day) || (t[10] != 'T' && t[10] != 't') ||
        !digitsAt(t, 11, 2, hour) || t[13] != ':' || !digitsAt(t, 14, 2, minute) || t[16] != ':' ||
        !digitsAt(t, 17, 2, second)) {
        return false;
    }
    // The month is tested before daysInMonth is called, so the table index stays in range.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 60) {  // 60: a leap second
        return false;
    }
    // A point must be followed by at least one digit; "…:05.Z" is refused.
    std::size_t at = 19;
    if (at < t.size() && t[at] == '.') {
        const std::size_t first = ++at;
        while (at < t.size() && t[at] >= '0' && t[at] <= '9') ++at;
        if (at == first) return false;
    }
    // Everything after the seconds and fraction must be exactly the offset, so trailing text
    // fails.
    const std::string_view offset = t.substr(at);
    if (offset == "Z" || offset == "z") return true;
    int offsetHour = 0, offsetMinute = 0;
    return offset.size() == 6 && (offset[0] == '+' || offset[0] == '-') &&
           digitsAt(offset, 1, 2, offsetHour) && offset[3] == ':' &&
           digitsAt(offset, 4, 2, offsetMinute) && offsetHour <= 23 && offsetMinute <= 59;
}

namespace {

// Message wording for each kind; Polling gives "a multiple of 20 in 0..19980".
std::string allowedKind(const Leaf& leaf) {
    switch (leaf.kind) {
        case Kind::Whole:
            return "a whole number in " + range(leaf.low, leaf.high);
        case Kind::Choice:
            return "one of " + choiceList(*leaf.choices);
        case Kind::Flag:
            return "true or false";
        case Kind::Polling:
            return "a multiple of 20 in " + range(0, kMaxPollingSteps * kPollingStepMs);
        case Kind::Coefficient:
            return "five characters of digits with at most one point";
        case Kind::Bytes:
            return "up to " + std::to_string(kMaxRawBytes) +
                   " hexadecimal pairs separated by blanks (\"01 03 00 0A\"), or \"\"";
        case Kind::Text:
            return "a text";
        case Kind::Timestamp:
            return "an RFC 3339 date and time (\"2024-08-20T14:03:05+02:00\"), or \"\"";
        case Kind::Position:
            return std::to_string(leaf.low) + ", the entry's place in the list";
    }
    return "?";
}

}  // namespace

// Nullable leaves, including every leaf of a known group, also name null.
std::string allowed(const Leaf& leaf) {
    const std::string kind = allowedKind(leaf);
    return leaf.nullable ? kind + ", or null (unknown)" : kind;
}

// Returns the JSON to write, or a message naming a stored value the module cannot hold. Position
// leaves need no configuration and write their own number.
std::variant<Json, std::string> encode(const Leaf& leaf, const Configuration& configuration) {
    if (leaf.kind == Kind::Position) return Json(leaf.low);
    // The accessors hand out pointers into a configuration; this one is only read.
    Configuration& read = const_cast<Configuration&>(configuration);
    const Target target = leaf.target(read);
    // Null is written for an empty optional, and for a grouped leaf whenever its group's flag is
    // false, whatever value is stored.
    if (isUnknown(target) || (leaf.known && !*leaf.known(read))) return Json(nullptr);
    switch (leaf.kind) {
        case Kind::Whole: {
            const std::int64_t value = readInt(target);
            if (value < leaf.low || value > leaf.high) {
                return std::to_string(value) + " is not in " + range(leaf.low, leaf.high);
            }
            return Json(value);
        }
        case Kind::Choice: {
            const std::int64_t code = readInt(target);
            const auto count = static_cast<std::int64_t>(leaf.choices->size());
            // With the three parities, code 3 gives "code 3 is not in 0..2".
            if (code < 0 || code >= count) {
                return "code " + std::to_string(code) + " is not in " + range(0, count - 1);
            }
            return (*leaf.choices)[static_cast<std::size_t>(code)];
        }
        case Kind::Flag:
            return Json(readInt(target) != 0);
        case Kind::Polling: {
            const std::int64_t steps = readInt(target);
            if (steps < 0 || steps > kMaxPollingSteps) {
                return std::to_string(steps) + " steps of 20 ms is not in " +
                       range(0, kMaxPollingSteps);
            }
            // Steps become milliseconds: 50 steps are written as 1000.
            return Json(steps * kPollingStepMs);
        }
        case Kind::Coefficient: {
            const std::string& text = *std::get<std::string*>(target);
            if (!isCoefficient(text)) return shown(Json(text)) + " is not " + allowed(leaf);
            return Json(text);
        }
        case Kind::Bytes: {
            const auto& bytes = *std::get<std::vector<std::uint8_t>*>(target);
            if (bytes.size() > kMaxRawBytes) {
                return std::to_string(bytes.size()) + " bytes; at most " +
                       std::to_string(kMaxRawBytes);
            }
            return Json(writePairs(bytes));
        }
        case Kind::Text:
            return Json(*std::get<std::string*>(target));
        case Kind::Timestamp: {
            const std::string& text = *std::get<std::string*>(target);
            // An empty timestamp is allowed and written as "".
            if (!text.empty() && !isTimestamp(text)) {
                return shown(Json(text)) + " is not " + allowed(leaf);
            }
            return Json(text);
        }
        case Kind::Position:
            break;
    }
    // Only reached by a kind outside the switch; Position has already returned.
    return Json();
}

// Checks one file value against the leaf and writes it into the configuration only when it is
// allowed. Returns an empty string on success, or a message, leaving the target unchanged.
std::string decode(const Leaf& leaf, const Json& value, Configuration& configuration) {
    const std::string refused = shown(value) + " is not " + allowed(leaf);
    // Position leaves have no accessor, so their target stays an empty variant and is never used.
    const Target target = leaf.kind == Kind::Position ? Target{} : leaf.target(configuration);
    // A null is accepted only for nullable leaves. For a grouped leaf it also clears the group's
    // flag, so a single null among the group makes encode write null for the whole group.
    if (leaf.nullable && value.is_null()) {
        if (auto p = std::get_if<std::optional<int>*>(&target)) (*p)->reset();
        if (auto p = std::get_if<std::optional<std::int64_t>*>(&target)) (*p)->reset();
        if (leaf.known) *leaf.known(configuration) = false;
        return {};
    }
    switch (leaf.kind) {
        case Kind::Whole: {
            // is_number_integer also holds for unsigned numbers, so wholeNumber still refuses any
            // above INT64_MAX.
            if (!value.is_number_integer()) return refused;
            const auto number = wholeNumber(value);
            if (!number || *number < leaf.low || *number > leaf.high) {
                return shown(value) + " is not in " + range(leaf.low, leaf.high);
            }
            writeInt(target, *number);
            return {};
        }
        case Kind::Choice: {
            // 19200.0 is not 19200: numbers in the file are written as whole numbers.
            if (value.is_number_float()) return refused;
            // Values are compared as JSON, so a number never matches a string choice and the text
            // "4" does not match the length 4; the index found becomes the stored code.
            const auto found = std::find(leaf.choices->begin(), leaf.choices->end(), value);
            if (found == leaf.choices->end()) return refused;
            writeInt(target, found - leaf.choices->begin());
            return {};
        }
        case Kind::Flag:
            if (!value.is_boolean()) return refused;
            writeInt(target, value.get<bool>() ? 1 : 0);
            return {};
        case Kind::Polling: {
            // wholeNumber refuses fractions such as 1000.5; 1000 ms is stored as 50 steps, and
            // 1010 is refused as not a multiple of 20.
            const auto ms = wholeNumber(value);
            if (!ms || *ms < 0 || *ms > kMaxPollingSteps * kPollingStepMs ||
                *ms % kPollingStepMs != 0) {
                return refused;
            }
            writeInt(target, *ms / kPollingStepMs);
            return {};
        }
        case Kind::Coefficient:
            if (!value.is_string() || !isCoefficient(value.get_ref<const std::string&>())) {
                return refused;
            }
            *std::get<std::string*>(target) = value.get<std::string>();
            return {};
        case Kind::Bytes: {
            if (!value.is_string()) return refused;
            auto bytes = readPairs(value.get_ref<const std::string&>());
            if (!bytes) return refused;
            // The text is parsed in full before the count is checked, so the message can report
            // how many bytes it held.
            if (bytes->size() > kMaxRawBytes) {
                return std::to_string(bytes->size()) + " bytes; at most " +
                       std::to_string(kMaxRawBytes);
            }
            *std::get<std::vector<std::uint8_t>*>(target) = std::move(*bytes);
            return {};
        }
        case Kind::Text:
            if (!value.is_string()) return refused;
            *std::get<std::string*>(target) = value.get<std::string>();
            return {};
        case Kind::Timestamp: {
            if (!value.is_string()) return refused;
            const auto& text = value.get_ref<const std::string&>();
            // As in encode, an empty text is allowed and clears the timestamp.
            if (!text.empty() && !isTimestamp(text)) return refused;
            *std::get<std::string*>(target) = text;
            return {};
        }
        // Only confirms the entry's place (slot 2 must hold 2); nothing is written.
        case Kind::Position: {
            const auto number = wholeNumber(value);
            if (!number || *number != leaf.low) return refused;
            return {};
        }
    }
    // Only reached by a kind outside the switch.
    return refused;
}

}  // namespace schema
}  // namespace kt730::config
