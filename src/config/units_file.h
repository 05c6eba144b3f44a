#pragma once

// The units file of a write to several modules: which slave address (and which tag) each module
// gets, by the port it is on. CSV, a header line first:
//
//   port,slave_address,tag
//   /dev/ttyUSB0,11,pump-1
//   /dev/ttyUSB1,12,pump-2

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kt730::config {

// A units file is a short list: anything larger is refused before it is read.
inline constexpr std::size_t kUnitsFileSizeLimit = 64 * 1024;
// A tag names a module for the engineer; longer text is not a tag.
inline constexpr std::size_t kUnitTagLimit = 64;
// No port's name is longer; a longer field is not a port.
inline constexpr std::size_t kUnitPortLimit = 256;

struct UnitRow {
    std::string port;
    int slaveAddress = 0;
    std::string tag;  // empty when the file has no tag column or the row leaves it empty
    int line = 0;     // where the row stands in the file, for messages
};

struct UnitsReading {
    std::vector<UnitRow> rows;  // only when there is no error
    // "line 3: slave_address 300 is not in 1..247"; the file is not used when there is one.
    std::vector<std::string> errors;
    // What is allowed but likely a slip: two modules given the same slave address.
    std::vector<std::string> warnings;
};

// Reads a units file. The header names the columns port and slave_address and, optionally, tag,
// in any order (case aside); every row has as many fields as the header. A field may be quoted
// ("a, b" and "" for a quote inside), blanks around a field are dropped, blank lines are skipped,
// and a UTF-8 byte order mark and CR LF line ends are taken. `portKey` gives the name two spellings
// of one port share (the device a link points to), so a port given twice is seen.
UnitsReading readUnits(std::string_view text,
                       const std::function<std::string(const std::string&)>& portKey);

// The rows matched to the ports of the command line, in the ports' order: an error for each port
// with no row and each row whose port is not among them.
struct UnitsMatch {
    std::vector<UnitRow> rows;  // one per port, in the ports' order, when there is no error
    std::vector<std::string> errors;
};
UnitsMatch matchUnits(const std::vector<UnitRow>& rows, const std::vector<std::string>& ports,
                      const std::function<std::string(const std::string&)>& portKey);

}  // namespace kt730::config
