// The HART field instruments behind the module: flow meters that answer
// commands 0, 3, 6 and 13, each with an identity and tag of its own, whose
// values drift slowly (the same values for every instrument).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "bytes.hpp"

namespace kt730sim {

// Identity shared by every simulated instrument (command 0 data bytes 1 and 2).
inline constexpr std::uint8_t kManufacturerId = 0x26;
inline constexpr std::uint8_t kDeviceType = 0x06;
// Device id (command 0 data bytes 9-11) of the instrument that starts at
// polling address 0; the one starting at address a has a added to its last byte.
inline constexpr std::array<std::uint8_t, 3> kDeviceId = {0x01, 0x02, 0x03};
inline constexpr std::uint8_t kMaxPollingAddress = 63;
inline constexpr std::uint8_t kRequestPreambles = 5;
inline constexpr int kReplyPreambles = 5;

// HART unit codes of the four dynamic variables.
inline constexpr std::uint8_t kUnitCubicMetresPerHour = 19;
inline constexpr std::uint8_t kUnitDegreesCelsius = 32;
inline constexpr std::uint8_t kUnitBar = 7;
inline constexpr std::uint8_t kUnitPercent = 57;

// One reading of the instrument: loop current in mA and the four dynamic
// variables (primary to quaternary) with their unit codes.
struct ProcessValues {
    float loopCurrent = 0;
    std::array<float, 4> variables{};
    std::array<std::uint8_t, 4> units{};
};

// How the values move: each variable drifts as a sine wave around its centre
// (held there when `frozen`) and, on top of that, rises steadily by its ramp
// (units a second, negative falls), frozen or not. The loop current follows
// variable 1.
struct Motion {
    bool frozen = false;
    std::array<double, 4> ramps{};  // variables 1-4
};

// The readings at `seconds` after start. At 0 every value stands at its
// centre: 12 mA, 12.5 m3/h, 21 degC, 1.5 bar, 50 %.
ProcessValues processValuesAt(double seconds, const Motion& motion = {});

// Measuring range of each variable, used to map it onto 4-20 mA.
struct Range {
    float low;
    float high;
};
inline constexpr std::array<Range, 4> kVariableRanges = {{{0, 25}, {0, 100}, {0, 10}, {0, 100}}};

// HART packed ASCII: four characters in three bytes, six bits each (the low
// six bits of characters 0x20-0x5F). `text` is padded with blanks to
// `characters` (a multiple of 4) or cut there; lower-case letters are sent as
// upper case and any other character outside 0x20-0x5F as '?'.
Bytes packAscii(std::string_view text, std::size_t characters);

class HartInstrument {
  public:
    // The instrument that starts at polling address `startAddress` (0-63): device id
    // kDeviceId plus the address, tag "FT-1nn" with nn = address + 1 ("FT-101" at 0).
    explicit HartInstrument(std::uint8_t startAddress = 0);

    // Reply to one request frame (preambles already stripped or not), or
    // nothing when the frame is damaged or addressed to another instrument.
    std::optional<Bytes> handleFrame(ByteView frame, double seconds, const Motion& motion = {});

    std::uint8_t pollingAddress() const { return pollingAddress_; }
    void setPollingAddress(std::uint8_t address) { pollingAddress_ = address; }
    const std::array<std::uint8_t, 3>& deviceId() const { return deviceId_; }
    const std::string& tag() const { return tag_; }

    // A garbling instrument sends every reply with a wrong check byte.
    void setGarbling(bool garbling) { garbling_ = garbling; }

  private:
    std::uint8_t pollingAddress_;
    std::array<std::uint8_t, 3> deviceId_;
    std::string tag_;
    bool garbling_ = false;
};

}  // namespace kt730sim
