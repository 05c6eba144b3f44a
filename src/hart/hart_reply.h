#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kt730::hart {

// The position m of the first 0xFF followed by `delimiter` among the first `replyLength` bytes of
// `receiveArea`, scanning m = 0 .. replyLength-5 (no reply when replyLength is below 5). m is the
// last preamble byte of the reply; the fields stand at fixed distances after it.
std::optional<std::size_t> findHartReply(std::span<const std::uint8_t> receiveArea,
                                         std::size_t replyLength, std::uint8_t delimiter);

// Identification reply (command 0), offsets from m.
inline constexpr std::size_t kIdManufacturer = 8;
inline constexpr std::size_t kIdDeviceType = 9;
inline constexpr std::size_t kIdPreambles = 10;
inline constexpr std::size_t kIdDeviceId = 16;  // three bytes, most significant first

// Dynamic variables reply (command 3), offsets from m.
inline constexpr std::size_t kDvByteCount = 8;
inline constexpr std::size_t kDvFirstUnit = 15;  // variable k (0..3): unit at 15 + 5k, value after
inline constexpr std::size_t kDvGroupSize = 5;

// The command 3 reply's header and loop current, offsets from m.
inline constexpr std::size_t kDvCommand = 7;
inline constexpr std::size_t kDvResponseCode = 9;  // the byte count's data start here
inline constexpr std::size_t kDvCurrent = 11;      // four bytes, IEEE 754 single

// How many variables a command 3 reply with byte count `byteCount` shows: 1 + the passes p = 0,1,2
// for which 5p < byteCount - 11.
int hartVariableCount(std::uint8_t byteCount);

// The text of one variable: "00000000" when b[0] is 0x7F, else singleToText cut to 9 characters
// where that drops fraction digits alone (cutNumberText).
// Throws UserError for a signalling NaN.
std::string showHartVariable(std::span<const std::uint8_t, 4> value);

// The value of four bytes of an IEEE 754 single, most significant first, as a double.
double hartFloat(std::span<const std::uint8_t, 4> value);

// What an identification reply (command 0) tells of the instrument.
struct Identification {
    std::uint8_t manufacturerId = 0;
    std::uint8_t deviceType = 0;
    std::uint8_t preambles = 0;              // the preambles the instrument asks for
    std::array<std::uint8_t, 3> deviceId{};  // most significant first

    // The three device id bytes as one number.
    std::uint32_t uniqueId() const;

    bool operator==(const Identification&) const = default;
};

// The identification of a short reply frame whose last preamble byte stands at m, or nothing
// when its last field (the third device id byte) lies outside `area`.
std::optional<Identification> identificationAt(std::span<const std::uint8_t> area, std::size_t m);

// The identification in the first `replyLength` bytes of `area` (findHartReply with the short
// reply delimiter, then identificationAt), or nothing.
std::optional<Identification> decodeIdentification(std::span<const std::uint8_t> area,
                                                   std::size_t replyLength);

// One variable of a command 3 reply: its unit code and the four bytes of its value.
struct HartVariable {
    std::uint8_t unit = 0;
    std::array<std::uint8_t, 4> value{};

    // The value as the tab shows it (showHartVariable); throws UserError for a signalling NaN.
    std::string text() const { return showHartVariable(value); }
    // The value as a number.
    double number() const { return hartFloat(value); }

    bool operator==(const HartVariable&) const = default;
};

// The fields of a command 3 reply whose last preamble byte stands at m, each where its bytes lie
// inside `area`: the header always, the loop current and the four unit/value groups where they
// fit (a group's five bytes whatever the byte count says).
struct VariablesReply {
    std::uint8_t command = 0;
    std::uint8_t byteCount = 0;
    std::uint8_t responseCode = 0;
    std::optional<std::array<std::uint8_t, 4>> current;
    std::array<std::optional<HartVariable>, 4> variables{};

    // How many unit/value groups the byte count covers whole (after the status bytes and the loop
    // current), 0..4.
    std::size_t groupsInByteCount() const;
};

// The command 3 reply at m, or nothing when its header (through the response code) lies outside
// `area`.
std::optional<VariablesReply> variablesReplyAt(std::span<const std::uint8_t> area, std::size_t m);

// The variables the transparent-mode tab shows from the first `replyLength` bytes of `area`: the
// long reply frame's first hartVariableCount(byte count) groups, or nothing when there is no long
// reply frame or its four groups do not all lie inside `area`. Their texts are made one by one
// (HartVariable::text), so a signalling NaN fails at its own variable.
std::optional<std::vector<HartVariable>> decodeDynamicVariables(std::span<const std::uint8_t> area,
                                                                std::size_t replyLength);

}  // namespace kt730::hart
