#pragma once

#include <cstdint>
#include <span>

namespace kt730 {

// The two bytes of the Modbus RTU CRC-16 in line order: `first` is the CRC value's low-order byte
// and goes on the line before `second`, its high-order byte.
struct ModbusCrc {
    std::uint8_t first = 0;
    std::uint8_t second = 0;
    bool operator==(const ModbusCrc&) const = default;
};

// The CRC-16 of the Modbus serial line (reflected polynomial 0xA001, initial value 0xFFFF, no final
// inversion) over `bytes`, computed by the table-driven form of the Modbus serial line guide. No
// bytes give FF FF.
ModbusCrc modbusCrc16(std::span<const std::uint8_t> bytes);

}  // namespace kt730
