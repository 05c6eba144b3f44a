#include "link/modbus_crc.h"

#include <array>
#include <cstddef>

namespace kt730 {

namespace {

constexpr std::uint16_t kReflectedPolynomial = 0xA001;
constexpr std::uint8_t kInitialByte = 0xFF;
constexpr std::size_t kTableSize = 256;
constexpr int kBitsPerByte = 8;

// The CRC register after shifting the byte value `index` through it bit by bit.
constexpr std::uint16_t shiftedByte(std::size_t index) {
    auto crc = static_cast<std::uint16_t>(index);
    for (int bit = 0; bit < kBitsPerByte; ++bit) {
        crc = (crc & 1U) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ kReflectedPolynomial)
                              : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

// The guide's two 256-entry tables: the "high-byte" table feeds the byte that goes first on the
// line (the register's low-order byte), the "low-byte" table the second.
struct CrcTables {
    std::array<std::uint8_t, kTableSize> high{};
    std::array<std::uint8_t, kTableSize> low{};
};

constexpr CrcTables makeTables() {
    CrcTables tables;
    for (std::size_t i = 0; i < kTableSize; ++i) {
        const std::uint16_t crc = shiftedByte(i);
        tables.high[i] = static_cast<std::uint8_t>(crc & 0xFFU);
        tables.low[i] = static_cast<std::uint8_t>(crc >> kBitsPerByte);
    }
    return tables;
}

constexpr CrcTables kTables = makeTables();

// The tables as the guide prints them begin so.
static_assert(kTables.high[0] == 0x00 && kTables.high[1] == 0xC1 && kTables.high[2] == 0x81 &&
              kTables.high[3] == 0x40);
static_assert(kTables.low[0] == 0x00 && kTables.low[1] == 0xC0 && kTables.low[2] == 0xC1 &&
              kTables.low[3] == 0x01);
static_assert(kTables.high[255] == 0x40 && kTables.low[255] == 0x40);

}  // namespace

ModbusCrc modbusCrc16(std::span<const std::uint8_t> bytes) {
    ModbusCrc crc{kInitialByte, kInitialByte};
    for (const std::uint8_t b : bytes) {
        const std::uint8_t index = b ^ crc.first;
        crc.first = kTables.high[index] ^ crc.second;
        crc.second = kTables.low[index];
    }
    return crc;
}

}  // namespace kt730
