#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kt730 {

// A command as a handler builds it, before it is handed to the engine. It holds at most
// kCapacity bytes, the size of the module's send area; what would go past that is dropped.
class CommandBuffer {
  public:
    static constexpr std::size_t kCapacity = 504;

    void put(std::uint8_t byte) {
        if (length_ < bytes_.size()) bytes_[length_++] = byte;
    }
    void put(std::string_view text) {
        for (const char c : text) put(static_cast<std::uint8_t>(c));
    }
    void put(std::span<const std::uint8_t> bytes) {
        for (const std::uint8_t b : bytes) put(b);
    }
    template <std::size_t N>
    void put(const std::array<std::uint8_t, N>& bytes) {
        put(std::span<const std::uint8_t>(bytes));
    }

    std::span<const std::uint8_t> bytes() const { return std::span(bytes_).first(length_); }
    std::size_t length() const { return length_; }

  private:
    std::array<std::uint8_t, kCapacity> bytes_{};
    std::size_t length_ = 0;
};

}  // namespace kt730
