#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kt730::testing {

// "FF 02 80" -> those three bytes: a test's own spelling of a byte string, pairs one blank apart.
inline std::string bytes(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 3) {
        out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    }
    return out;
}

}  // namespace kt730::testing
