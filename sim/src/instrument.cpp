/*
 * Simulates HART field instruments at the frame level. handleFrame skips preambles, then checks
 * the delimiter, the length, the XOR check byte and the address. It builds a reply for commands 0,
 * 3, 6 and 13, and answers any other command with the not-implemented response code.
 * processValuesAt computes the readings from the elapsed seconds and the Motion, and command 3
 * sends them as big-endian floats; packAscii packs the tag and descriptor for command 13. The only
 * state that changes between calls is the polling address, which command 6 rewrites and short
 * frames are matched against. Long frames are matched against the device id fixed at construction.
 */
#include "instrument.hpp"

#include <bit>
#include <cmath>
#include <numbers>

namespace kt730sim {

namespace {

// Short frames carry a one-byte polling address and long frames a five-byte one; the reply uses
// the same address form with its own delimiter.
constexpr std::uint8_t kDelimiterShortRequest = 0x02;
constexpr std::uint8_t kDelimiterLongRequest = 0x82;
constexpr std::uint8_t kDelimiterShortReply = 0x06;
constexpr std::uint8_t kDelimiterLongReply = 0x86;
constexpr std::uint8_t kPreamble = 0xFF;
// Both address forms compare only these bits, so the bits above them, such as the master bit that
// the reply echoes back, never prevent a match.
constexpr std::uint8_t kAddressMask = 0x3F;  // low six bits of the first address byte

constexpr std::uint8_t kCmdReadUniqueId = 0;
constexpr std::uint8_t kCmdReadDynamicVariables = 3;
constexpr std::uint8_t kCmdWritePollingAddress = 6;
constexpr std::uint8_t kCmdReadTagDescriptorDate = 13;

// Response codes (first status byte).
constexpr std::uint8_t kRcSuccess = 0;
constexpr std::uint8_t kRcInvalidSelection = 2;
constexpr std::uint8_t kRcTooFewDataBytes = 5;
constexpr std::uint8_t kRcNotImplemented = 64;

constexpr std::uint8_t kUniversalRevision = 5;
constexpr std::uint8_t kDeviceRevision = 1;
constexpr std::uint8_t kSoftwareRevision = 3;
constexpr std::uint8_t kHardwareRevision = 8;
constexpr std::uint8_t kFlags = 0;

constexpr std::size_t kTagCharacters = 8;
constexpr std::size_t kDescriptorCharacters = 16;
constexpr std::string_view kDescriptor = "FLOW METER";
// 15 March 2024: day, month, year - 1900.
constexpr std::array<std::uint8_t, 3> kDate = {15, 3, 124};

// Unit sine with period periodSeconds: 0 at 0 seconds and +1 a quarter period later, e.g. wave(15,
// 60) = 1.
double wave(double seconds, double periodSeconds) {
    return std::sin(2.0 * std::numbers::pi * seconds / periodSeconds);
}

void appendFloat(Bytes& out, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(bits >> shift));
}

// Builds "FT-1" plus two digits of address + 1: address 0 gives "FT-101" and 63 gives "FT-164".
// Two digits suffice because n is at most 64 for any accepted address.
std::string tagOfAddress(std::uint8_t address) {
    const int n = address + 1;
    std::string tag = "FT-1";
    tag += static_cast<char>('0' + n / 10);
    tag += static_cast<char>('0' + n % 10);
    return tag;
}

}  // namespace

// Each group of four characters becomes 24 bits, with the first character in the top six bits,
// sent as three bytes. E.g. "FT-1" gives 6<<18 | 0x14<<12 | 0x2D<<6 | 0x31 = 0x194B71, i.e. 19 4B
// 71.
Bytes packAscii(std::string_view text, std::size_t characters) {
    Bytes packed;
    packed.reserve(characters / 4 * 3);
    for (std::size_t group = 0; group + 4 <= characters; group += 4) {
        std::uint32_t bits = 0;
        for (std::size_t i = group; i < group + 4; ++i) {
            // Positions past the end of the text are padded with blanks; text longer than
            // `characters` is never read beyond that count.
            char c = i < text.size() ? text[i] : ' ';
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            // Checked after upper-casing, so only characters still outside 0x20-0x5F, such as '{'
            // or control bytes, become '?'.
            if (c < 0x20 || c > 0x5F) c = '?';
            bits = (bits << 6) | (static_cast<std::uint32_t>(c) & 0x3F);
        }
        packed.push_back(static_cast<std::uint8_t>(bits >> 16));
        packed.push_back(static_cast<std::uint8_t>(bits >> 8));
        packed.push_back(static_cast<std::uint8_t>(bits));
    }
    return packed;
}

// The last byte of the device id is offset by the start address, which gives each instrument on
// one line its own long address. The id is fixed here and does not follow later changes of the
// polling address.
HartInstrument::HartInstrument(std::uint8_t startAddress)
    : pollingAddress_(startAddress),
      deviceId_{kDeviceId[0], kDeviceId[1], static_cast<std::uint8_t>(kDeviceId[2] + startAddress)},
      tag_(tagOfAddress(startAddress)) {}

ProcessValues processValuesAt(double seconds, const Motion& motion) {
    ProcessValues v;
    const double t = motion.frozen ? 0.0 : seconds;
    const auto ramp = [&](std::size_t i) { return motion.ramps[i] * seconds; };
    const double flow = 12.5 + 2.5 * wave(t, 60.0) + ramp(0);
    v.variables[0] = static_cast<float>(flow);
    v.variables[1] = static_cast<float>(21.0 + 1.5 * wave(t, 300.0) + ramp(1));
    v.variables[2] = static_cast<float>(1.5 + 0.1 * wave(t, 45.0) + ramp(2));
    v.variables[3] = static_cast<float>(50.0 + 10.0 * wave(t, 90.0) + ramp(3));
    const Range r = kVariableRanges[0];
    v.loopCurrent = static_cast<float>(4.0 + 16.0 * (flow - r.low) / (r.high - r.low));
    v.units = {kUnitCubicMetresPerHour, kUnitDegreesCelsius, kUnitBar, kUnitPercent};
    return v;
}

std::optional<Bytes> HartInstrument::handleFrame(ByteView frame, double seconds,
                                                 const Motion& motion) {
    // Leading 0xFF bytes are skipped, so a frame may come with or without preambles; a frame made
    // only of preambles gets no reply.
    std::size_t pos = 0;
    while (pos < frame.size() && frame[pos] == kPreamble) ++pos;
    if (pos >= frame.size()) return std::nullopt;

    const std::size_t start = pos;
    const std::uint8_t delimiter = frame[pos];
    bool longFrame = false;
    // Only the two request delimiters are accepted; any other byte, including a reply delimiter,
    // gets no reply.
    if (delimiter == kDelimiterLongRequest) {
        longFrame = true;
    } else if (delimiter != kDelimiterShortRequest) {
        return std::nullopt;
    }
    const std::size_t addressLength = longFrame ? 5 : 1;
    // delimiter, address, command, byte count
    if (frame.size() - start < 1 + addressLength + 2) return std::nullopt;
    const ByteView address = frame.subspan(start + 1, addressLength);
    const std::uint8_t command = frame[start + 1 + addressLength];
    const std::uint8_t count = frame[start + 2 + addressLength];
    const std::size_t dataStart = start + 3 + addressLength;
    // The declared data count must fit together with the check byte; bytes after the check byte
    // are ignored.
    if (frame.size() < dataStart + count + 1) return std::nullopt;  // check byte missing
    const ByteView data = frame.subspan(dataStart, count);

    std::uint8_t check = 0;
    // XOR from the delimiter through the last data byte, preambles excluded. E.g. 02 80 00 00
    // gives 0x82, so the check byte must be 82.
    for (std::size_t i = start; i < dataStart + count; ++i) check ^= frame[i];
    if (check != frame[dataStart + count]) return std::nullopt;

    // A long frame must match the manufacturer id (low six bits), the device type and all three
    // device id bytes; a short frame must match only the polling address. A mismatch gets silence,
    // as when another instrument is addressed.
    if (longFrame) {
        if ((address[0] & kAddressMask) != (kManufacturerId & kAddressMask) ||
            address[1] != kDeviceType || address[2] != deviceId_[0] || address[3] != deviceId_[1] ||
            address[4] != deviceId_[2]) {
            return std::nullopt;
        }
    } else if ((address[0] & kAddressMask) != pollingAddress_) {
        return std::nullopt;
    }

    // The response code and payload are set per command; every case, errors included, is then
    // framed the same way below.
    std::uint8_t responseCode = kRcSuccess;
    Bytes payload;
    switch (command) {
        case kCmdReadUniqueId:
            // Command 0 reports the identity, ending with the device id that long frames are
            // matched against.
            payload = {254,
                       kManufacturerId,
                       kDeviceType,
                       kRequestPreambles,
                       kUniversalRevision,
                       kDeviceRevision,
                       kSoftwareRevision,
                       kHardwareRevision,
                       kFlags,
                       deviceId_[0],
                       deviceId_[1],
                       deviceId_[2]};
            break;
        case kCmdReadTagDescriptorDate: {
            // Command 13: 8 tag characters packed into 6 bytes, 16 descriptor characters into 12,
            // then the 3 date bytes, 21 data bytes in all.
            payload = packAscii(tag_, kTagCharacters);
            const Bytes descriptor = packAscii(kDescriptor, kDescriptorCharacters);
            payload.insert(payload.end(), descriptor.begin(), descriptor.end());
            payload.insert(payload.end(), kDate.begin(), kDate.end());
            break;
        }
        case kCmdReadDynamicVariables: {
            // Command 3: the loop current as a float, then a unit code and a float for each of the
            // four variables, 4 + 4 × 5 = 24 bytes.
            const ProcessValues v = processValuesAt(seconds, motion);
            appendFloat(payload, v.loopCurrent);
            for (std::size_t i = 0; i < 4; ++i) {
                payload.push_back(v.units[i]);
                appendFloat(payload, v.variables[i]);
            }
            break;
        }
        // Command 6 needs at least one data byte, and only the first one counts. The new address
        // takes effect at once: the reply still carries the request's own address bytes, while
        // later short frames must use the new address. The accepted data is echoed back.
        case kCmdWritePollingAddress:
            if (data.empty()) {
                responseCode = kRcTooFewDataBytes;
            } else if (data[0] > kMaxPollingAddress) {
                responseCode = kRcInvalidSelection;
            } else {
                pollingAddress_ = data[0];
                payload.assign(data.begin(), data.end());
            }
            break;
        default:
            responseCode = kRcNotImplemented;
            break;
    }

    // Reply layout: preambles, delimiter, address, command, byte count (payload plus two status
    // bytes), response code, device status, payload and check byte. `body` marks where the XOR
    // starts, so the preambles stay out of it, as in requests.
    Bytes reply(kReplyPreambles, kPreamble);
    const std::size_t body = reply.size();
    reply.push_back(longFrame ? kDelimiterLongReply : kDelimiterShortReply);
    // The address goes back as it came, master bit included.
    reply.insert(reply.end(), address.begin(), address.end());
    reply.push_back(command);
    reply.push_back(static_cast<std::uint8_t>(payload.size() + 2));
    reply.push_back(responseCode);
    reply.push_back(0x00);  // field device status: all well
    reply.insert(reply.end(), payload.begin(), payload.end());
    std::uint8_t replyCheck = 0;
    for (std::size_t i = body; i < reply.size(); ++i) replyCheck ^= reply[i];
    // A garbling instrument's check byte is off in every bit.
    reply.push_back(garbling_ ? static_cast<std::uint8_t>(~replyCheck) : replyCheck);
    return reply;
}

}  // namespace kt730sim
