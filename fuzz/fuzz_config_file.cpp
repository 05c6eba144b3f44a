// The configuration file's reader on any text: no read outside the text, every message one line of
// plain text, errors and a configuration never together, and a configuration read writes and reads
// again as the same configuration and the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration_file.h"

namespace {

constexpr std::size_t kMessageLimit = 400;

bool plainLine(const std::string& message) {
    if (message.empty() || message.size() > kMessageLimit) return false;
    for (char c : message) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
            return false;
        }
    }
    return true;
}

bool plainLines(const std::vector<std::string>& messages) {
    for (const std::string& message : messages) {
        if (!plainLine(message)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kt730::config;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const FileReading reading = fromJson(text);
    if (!plainLines(reading.errors) || !plainLines(reading.warnings)) __builtin_trap();
    if (reading.configuration.has_value() == !reading.errors.empty()) __builtin_trap();
    if (!reading.configuration) return 0;

    const std::string written = toJson(*reading.configuration);  // throws if it cannot write it
    const FileReading again = fromJson(written);
    if (!again.errors.empty() || !again.warnings.empty() || !again.configuration ||
        !(*again.configuration == *reading.configuration) ||
        toJson(*again.configuration) != written) {
        __builtin_trap();
    }
    return 0;
}
