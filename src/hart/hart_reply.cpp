/*
 * Finds and decodes HART replies in the module's receive area. findHartReply() locates the frame
 * start, a 0xFF preamble byte directly followed by the expected delimiter, and identificationAt()
 * and variablesReplyAt() read fields at fixed offsets from that start. decodeIdentification() and
 * decodeDynamicVariables() chain those steps, and the variables result is cut to the count that
 * hartVariableCount() derives from the byte count. Every search, hit or miss, is recorded with
 * FieldLookupCount::note(). hartFloat() reads four bytes as a big-endian IEEE single.
 */
#include "hart/hart_reply.h"

#include <algorithm>
#include <bit>

#include "hart/hart_frame.h"
#include "link/number_text.h"
#include "link/reply_fields.h"

namespace kt730::hart {

namespace {

// The shortest reply length worth searching; it also keeps the loop bound below from underflowing.
constexpr std::size_t kMinReplyLength = 5;
constexpr int kCountBase = 11;  // response code, status and loop current with the first group
constexpr int kMaxFurtherVariables = 3;
constexpr std::uint8_t kHartNotANumberLead = 0x7F;
constexpr std::size_t kShownChars = 9;
constexpr std::size_t kValueBytes = 4;
constexpr std::size_t kStatusBytes = 2;  // response code and device status

// Callers must ensure `at + N` lies within `area`, since subspan does no clamping.
template <std::size_t N>
std::array<std::uint8_t, N> bytesAt(std::span<const std::uint8_t> area, std::size_t at) {
    std::array<std::uint8_t, N> out{};
    const auto from = area.subspan(at, N);
    std::copy(from.begin(), from.end(), out.begin());
    return out;
}

}  // namespace

std::optional<std::size_t> findHartReply(std::span<const std::uint8_t> receiveArea,
                                         std::size_t replyLength, std::uint8_t delimiter) {
    if (replyLength < kMinReplyLength) {
        FieldLookupCount::note(false);
        return std::nullopt;
    }
    // The preamble byte and the delimiter after it must both lie inside the receive area.
    for (std::size_t m = 0; m <= replyLength - kMinReplyLength && m + 1 < receiveArea.size(); ++m) {
        // The first match wins.
        if (receiveArea[m] == 0xFF && receiveArea[m + 1] == delimiter) {
            FieldLookupCount::note(true);
            return m;
        }
    }
    FieldLookupCount::note(false);
    return std::nullopt;
}

// Starts at 1 and adds one variable for each pass p (0..2) where kDvGroupSize * p < byteCount -
// 11, computed in int so small counts go negative. For example, byteCount 11 gives 1 and byteCount
// 12 gives 2; the result is at most 4.
int hartVariableCount(std::uint8_t byteCount) {
    int count = 1;
    for (int pass = 0; pass < kMaxFurtherVariables; ++pass) {
        if (static_cast<int>(kDvGroupSize) * pass < byteCount - kCountBase) {
            ++count;
        }
    }
    return count;
}

std::string showHartVariable(std::span<const std::uint8_t, 4> value) {
    // Any pattern led by 7F (the HART "not a number" 7F A0 00 00, +INF, ...) is shown as zeros
    // without being converted.
    if (value[0] == kHartNotANumberLead) {
        return "00000000";
    }
    // Cut to the field's nine characters only where fraction digits alone are dropped.
    return cutNumberText(singleToText(value[0], value[1], value[2], value[3]), kShownChars);
}

double hartFloat(std::span<const std::uint8_t, 4> value) {
    const std::uint32_t bits = static_cast<std::uint32_t>(value[0]) << 24 |
                               static_cast<std::uint32_t>(value[1]) << 16 |
                               static_cast<std::uint32_t>(value[2]) << 8 | value[3];
    // bit_cast copies the bits unchanged, and widening a float to double is exact.
    return static_cast<double>(std::bit_cast<float>(bits));
}

std::uint32_t Identification::uniqueId() const {
    std::uint32_t id = 0;
    // Most significant byte first: {0x01, 0x02, 0x03} gives 0x010203.
    for (const std::uint8_t b : deviceId) id = id << 8 | b;
    return id;
}

std::optional<Identification> identificationAt(std::span<const std::uint8_t> area, std::size_t m) {
    // The offset check comes first so the subtraction cannot wrap; the frame must then reach the
    // third device ID byte.
    if (m >= area.size() || area.size() - m <= kIdDeviceId + 2) return std::nullopt;
    Identification id;
    id.manufacturerId = area[m + kIdManufacturer];
    id.deviceType = area[m + kIdDeviceType];
    id.preambles = area[m + kIdPreambles];
    id.deviceId = bytesAt<3>(area, m + kIdDeviceId);
    return id;
}

std::optional<Identification> decodeIdentification(std::span<const std::uint8_t> area,
                                                   std::size_t replyLength) {
    // Identification replies are found by the short-frame reply delimiter.
    const auto m = findHartReply(area, replyLength, kShortReplyDelimiter);
    if (!m) return std::nullopt;
    return identificationAt(area, *m);
}

std::size_t VariablesReply::groupsInByteCount() const {
    const std::size_t head = kStatusBytes + kValueBytes;
    // A byte count below the response code, status and current gives no groups.
    if (byteCount < head) return 0;
    return std::min<std::size_t>((byteCount - head) / kDvGroupSize, variables.size());
}

std::optional<VariablesReply> variablesReplyAt(std::span<const std::uint8_t> area, std::size_t m) {
    // Only fields up through the response code are required; the current and the groups are filled
    // only where the area reaches them.
    if (m >= area.size() || area.size() - m <= kDvResponseCode) return std::nullopt;
    const std::size_t room = area.size() - m;  // bytes from m to the end of the area
    VariablesReply reply;
    reply.command = area[m + kDvCommand];
    reply.byteCount = area[m + kDvByteCount];
    reply.responseCode = area[m + kDvResponseCode];
    if (room >= kDvCurrent + kValueBytes)
        reply.current = bytesAt<kValueBytes>(area, m + kDvCurrent);
    for (std::size_t k = 0; k < reply.variables.size(); ++k) {
        const std::size_t unitAt = kDvFirstUnit + kDvGroupSize * k;
        // Groups are filled in order and the loop stops at the first one that does not fit, so any
        // later group stays empty.
        if (room < unitAt + kDvGroupSize) break;
        reply.variables[k] =
            HartVariable{area[m + unitAt], bytesAt<kValueBytes>(area, m + unitAt + 1)};
    }
    return reply;
}

std::optional<std::vector<HartVariable>> decodeDynamicVariables(std::span<const std::uint8_t> area,
                                                                std::size_t replyLength) {
    const auto m = findHartReply(area, replyLength, kLongReplyDelimiter);
    if (!m) return std::nullopt;
    const auto reply = variablesReplyAt(area, *m);
    // The tab reads the frame through its last group whatever the byte count says.
    if (!reply || !reply->variables.back()) return std::nullopt;
    // Because the groups fill in order and the last one is present, every group before it is
    // present too.
    const auto count = static_cast<std::size_t>(hartVariableCount(reply->byteCount));
    std::vector<HartVariable> shown;
    for (std::size_t k = 0; k < count; ++k) shown.push_back(*reply->variables[k]);
    return shown;
}

}  // namespace kt730::hart
