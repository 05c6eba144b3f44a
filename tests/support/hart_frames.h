#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kt730::testing {

// A HART frame as the line carries it: `preambles` bytes FF, the body (delimiter to the last data
// byte), then its check byte, the exclusive or of the body. Built in place: GCC's array-bounds
// check wrongly flags a vector insert here.
inline std::vector<std::uint8_t> hartFrame(const std::vector<std::uint8_t>& body,
                                           std::size_t preambles = 5) {
    std::vector<std::uint8_t> frame(preambles + body.size() + 1, 0xFF);
    std::uint8_t check = 0;
    for (std::size_t k = 0; k < body.size(); ++k) {
        frame[preambles + k] = body[k];
        check ^= body[k];
    }
    frame.back() = check;
    return frame;
}

}  // namespace kt730::testing
