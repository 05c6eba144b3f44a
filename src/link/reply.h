#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kt730 {

// The block a parse reads: the last block the receive step handled, as the module's buffers keep
// it. Valid for the duration of the parse call only.
struct Reply {
    // The first 255 bytes of the block, one character per byte, zero bytes included.
    std::string_view text;
    // What the receive area stored of the block (at most the area's size).
    std::span<const std::uint8_t> bytes;
    // The whole receive area. A block shorter than an earlier one overwrites only its own length,
    // and the earlier block's bytes stay readable behind it at the same offsets, as the HART reply
    // scan relies on.
    std::span<const std::uint8_t> area;

    std::size_t length() const { return bytes.size(); }
};

}  // namespace kt730
