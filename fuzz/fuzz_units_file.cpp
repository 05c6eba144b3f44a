// The units file's reader on any text: no read outside the text, every message one line with no
// control character and of bounded length, rows or errors and never both, and every row a port
// fit to name (not empty, no control character, within its limit), an address in 1..247 and a tag
// within its limit, no port twice.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/units_file.h"

namespace {

// The longest message: a line number, the longest port named twice, the words around it.
constexpr std::size_t kMessageLimit = 2 * kt730::config::kUnitPortLimit + 200;

bool plainLines(const std::vector<std::string>& messages) {
    for (const std::string& message : messages) {
        if (message.empty() || message.size() > kMessageLimit) return false;
        for (const char c : message) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || u == 0x7F) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kt730::config;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto same = [](const std::string& name) { return name; };
    const UnitsReading reading = readUnits(text, same);
    if (!plainLines(reading.errors) || !plainLines(reading.warnings)) __builtin_trap();
    if (reading.rows.empty() == reading.errors.empty()) __builtin_trap();
    std::set<std::string> ports;
    for (const UnitRow& row : reading.rows) {
        if (row.port.empty() || row.port.size() > kUnitPortLimit ||
            row.tag.size() > kUnitTagLimit || row.slaveAddress < 1 || row.slaveAddress > 247 ||
            !ports.insert(row.port).second) {
            __builtin_trap();
        }
    }
    if (reading.rows.empty()) return 0;
    const UnitsMatch match =
        matchUnits(reading.rows, {reading.rows.front().port, "/dev/not-in-the-file"}, same);
    if (!plainLines(match.errors)) __builtin_trap();
    return 0;
}
