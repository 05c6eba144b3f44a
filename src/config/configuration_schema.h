#pragma once

// The configuration file's layout as data: every value's key path, its section, how the module's
// code becomes the file's value and back, and what the file may hold there. The file's writer and
// reader and the difference all walk this one list, so they agree on names, order and ranges.

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/configuration.h"
#include "config/configuration_section.h"

namespace kt730::config::schema {

using Json = nlohmann::ordered_json;

inline constexpr std::string_view kFormat = "kt730-module-configuration";
inline constexpr int kVersion = 1;

// One step of a key path: a key of an object, or an entry of an array of `count` entries.
struct Step {
    std::string key;  // empty for an array entry
    int index = -1;
    int count = 0;
};

enum class Kind {
    Whole,        // a whole number in low..high
    Choice,       // the code is the place of the file's value in `choices`
    Flag,         // true or false
    Polling,      // steps of 20 ms, written in milliseconds
    Coefficient,  // five characters: digits and at most one point
    Bytes,        // up to kMaxRawBytes as hexadecimal pairs separated by blanks
    Text,         // any text
    Timestamp,    // an RFC 3339 date and time, or empty when not known
    Position,     // no value of its own: the entry's number (`low`), for the reader of the file
};

using Target =
    std::variant<std::monostate, int*, bool*, std::int64_t*, std::string*,
                 std::vector<std::uint8_t>*, std::optional<int>*, std::optional<std::int64_t>*>;

struct Leaf {
    std::vector<Step> steps;
    std::string path;  // "devices[3].hart.preambles"
    Section section;
    Kind kind = Kind::Whole;
    std::int64_t low = 0;
    std::int64_t high = 0;
    const std::vector<Json>* choices = nullptr;
    // The value may be unknown: null in the file (the production data, whose place in the
    // module's reply is not documented).
    bool nullable = false;
    std::function<Target(Configuration&)> target;  // the field it stands for (none for Position)
    // For values known or unknown together (a custom meter's settings): whether they are known.
    // A null at any of them makes all of them unknown. None for a value known on its own.
    std::function<bool*(Configuration&)> known;
    std::string group;  // those values' name in a note: "devices[3].read_commands, ..."
};

// Every value of the file in file order, the header's first.
const std::vector<Leaf>& leaves();

// "devices[3].hart" for the steps given.
std::string pathText(std::span<const Step> steps);

// What the file may hold at `leaf`: "a whole number in 4..9".
std::string allowed(const Leaf& leaf);

// The file's value of `leaf` in `configuration`, or, for a value the module cannot hold, why not.
std::variant<Json, std::string> encode(const Leaf& leaf, const Configuration& configuration);

// Sets `leaf`'s field of `configuration` from the file's `value`; returns why the value is
// refused (without the path), or an empty text when it is taken.
std::string decode(const Leaf& leaf, const Json& value, Configuration& configuration);

// A file's value as a message quotes it: scalars as JSON writes them (a long text cut short), an
// object or an array by its kind only.
std::string shown(const Json& value);

// A key as a message names it: as it is when made of lower-case letters, digits and "_", else
// quoted and cut short.
std::string keyText(std::string_view key);

// A date and time as RFC 3339 writes it: "2024-08-20T14:03:05Z", "2024-08-20T14:03:05.25+02:00".
bool isTimestamp(std::string_view text);

}  // namespace kt730::config::schema
