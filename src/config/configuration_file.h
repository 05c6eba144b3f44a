#pragma once

// A module's configuration as a file: JSON in UTF-8, two-space indent, keys in a fixed order (the
// header first), so that two files compare line by line and jq reads them.
// docs/configuration-file.md describes every key.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"

namespace kt730::config {

// The file's text, ending in a line break. A header text that is not UTF-8 has each bad byte
// written as U+FFFD. Throws std::invalid_argument, naming each value by its key path, when the
// configuration holds a value the module cannot hold (configurationErrors).
std::string toJson(const Configuration& configuration);

// Why toJson would refuse `configuration`: "system.rs485_a.baud: code 9 is not in 0..7", one
// message per value; empty when every value is one the module can hold.
std::vector<std::string> configurationErrors(const Configuration& configuration);

struct FileReading {
    std::optional<Configuration> configuration;  // only when `errors` is empty
    std::vector<std::string> errors;             // "devices[3].hart.preambles: 12 is not in 4..9"
    std::vector<std::string> warnings;  // keys this version does not know, which are ignored
};

// Reads a file that toJson wrote, or one written by hand to the same rules. Every error found is
// reported, each naming its key path and what is allowed there.
FileReading fromJson(std::string_view text);

}  // namespace kt730::config
