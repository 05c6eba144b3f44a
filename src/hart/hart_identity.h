#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kt730::hart {

// The instrument as the last identification left it, which the long frames address: kept between
// exchanges, and only changed by an identification request (its polling address) and an
// identification reply (the rest).
struct InstrumentIdentity {
    std::array<std::uint8_t, 3> deviceId{};  // most significant first
    std::uint8_t deviceType = 0;
    std::uint8_t manufacturerId = 0;
    // The polling address of the last identification request (its list index, modulo 256).
    std::uint8_t pollAddress = 0;
    // The length the last reply scan searched (the reply text's length).
    std::size_t replyLength = 0;
};

}  // namespace kt730::hart
