#pragma once

// A module's configuration as a file: JSON in UTF-8, two-space indent, keys in a fixed order (the
// header first), so that two files compare line by line and jq reads them.
// docs/configuration-file.md describes every key.

#include <cstddef>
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

// What a configuration file may be, the same in the window and on the command line: a file larger
// than kFileSizeLimit bytes, or with objects and arrays nested deeper than kNestingLimit, is
// refused before it is read further (a file this tool writes is about 30 KiB and nests 5 deep).
inline constexpr std::size_t kFileSizeLimit = 1024 * 1024;
inline constexpr int kNestingLimit = 32;

// "the file is larger than 1024 KiB, ...": for a reader that stops at kFileSizeLimit + 1 bytes.
std::string fileTooLargeMessage();

struct FileReading {
    std::optional<Configuration> configuration;  // only when `errors` is empty
    std::vector<std::string> errors;             // "devices[3].hart.preambles: 12 is not in 4..9"
    std::vector<std::string> warnings;  // keys this version does not know, which are ignored
};

// Reads a file that toJson wrote, or one written by hand to the same rules. Every error found is
// reported, each naming its key path and what is allowed there (of many keys named twice or
// unknown, the first 20 and how many more). Takes time in proportion to the text's length.
FileReading fromJson(std::string_view text);

}  // namespace kt730::config
