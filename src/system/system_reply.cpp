/*
 * Reads the module's replies to the connection check and to the system parameter query. Each field
 * is found by searching the whole reply for its marker with findMarker, then read at a fixed
 * offset from it with replyDigit or replyChars. ownSlaveAddress walks every "ADR:" in turn so it
 * can pass over the one inside "AADR:".
 */
#include "system/system_reply.h"

#include "link/reply_fields.h"
#include "link/user_error.h"

namespace kt730 {

namespace {

constexpr std::string_view kAliveMarker = "QV:";

constexpr std::string_view kSystemReplyMarker = "QX";
constexpr std::string_view kBaudAMarker = "BA1:";
constexpr std::string_view kBaudBMarker = "BA2:";
// "BA1:" is four characters long, so the baud digit follows it directly and the parity digit comes
// next: "BA1:31" gives baud 3 and parity 1.
constexpr std::size_t kBaudAt = 4;
constexpr std::size_t kParityAt = 5;
constexpr std::string_view kModeMarker = "MD:";
constexpr std::size_t kModeAt = 3;
constexpr std::string_view kSlaveAddressMarker = "ADR:";
constexpr std::size_t kSlaveAddressAt = 4;
constexpr std::size_t kSlaveAddressLength = 3;
constexpr std::string_view kDelayAMarker = "XY1:";
constexpr std::string_view kDelayBMarker = "XY2:";
constexpr std::size_t kDelayAt = 4;
constexpr std::string_view kPollIntervalMarker = "JTM:";
constexpr std::size_t kPollIntervalAt = 4;
constexpr std::size_t kPollIntervalLength = 3;
constexpr std::string_view kBaseAddressMarker = "AADR";
// "AADR:" takes five characters, so A's five characters sit at 5 to 9. B's start at 11, after one
// character between them.
constexpr std::size_t kBaseAAt = 5;
constexpr std::size_t kBaseBAt = 11;
constexpr std::size_t kBaseLength = 5;

}  // namespace

std::optional<std::string> ownSlaveAddress(std::string_view reply) {
    for (std::size_t from = 0; from < reply.size();) {
        const std::size_t at = reply.find(kSlaveAddressMarker, from);
        if (at == std::string_view::npos) return std::nullopt;
        // "AADR:" is an "A" before "ADR:".
        if (at == 0 || reply[at - 1] != kBaseAddressMarker.front()) {
            return std::string(replyChars(reply, at + kSlaveAddressAt, kSlaveAddressLength));
        }
        from = at + 1;
    }
    return std::nullopt;
}

bool isAliveReply(std::string_view reply) { return findMarker(reply, kAliveMarker).has_value(); }

SystemParameters decodeSystemReply(std::string_view reply) {
    SystemParameters p;
    // A reply without "QX" leaves isSystemReply false and every field absent.
    if (!findMarker(reply, kSystemReplyMarker)) return p;
    p.isSystemReply = true;
    const auto chars = [&](std::size_t at, std::size_t count) {
        return std::string(replyChars(reply, at, count));
    };
    // replyDigit throws UserError on a character that is not a digit. Catching it outside all the
    // reads keeps the fields read before it and leaves every later field absent.
    try {
        if (const auto at = findMarker(reply, kBaudAMarker)) {
            p.baudA = replyDigit(reply, *at + kBaudAt);
            p.parityA = replyDigit(reply, *at + kParityAt);
        }
        if (const auto at = findMarker(reply, kBaudBMarker)) {
            p.baudB = replyDigit(reply, *at + kBaudAt);
            p.parityB = replyDigit(reply, *at + kParityAt);
        }
        if (const auto at = findMarker(reply, kModeMarker)) {
            p.operatingMode = replyDigit(reply, *at + kModeAt);
        }
        // "ADR:" is also found inside "AADR:" when that stands first.
        if (const auto at = findMarker(reply, kSlaveAddressMarker)) {
            p.slaveAddress = chars(*at + kSlaveAddressAt, kSlaveAddressLength);
        }
        if (const auto at = findMarker(reply, kDelayAMarker)) {
            p.responseTimeA = replyDigit(reply, *at + kDelayAt);
        }
        if (const auto at = findMarker(reply, kDelayBMarker)) {
            p.responseTimeB = replyDigit(reply, *at + kDelayAt);
        }
        if (const auto at = findMarker(reply, kPollIntervalMarker)) {
            p.pollingInterval = chars(*at + kPollIntervalAt, kPollIntervalLength);
        }
        if (const auto at = findMarker(reply, kBaseAddressMarker)) {
            p.baseAddressA = chars(*at + kBaseAAt, kBaseLength);
            p.baseAddressB = chars(*at + kBaseBAt, kBaseLength);
        }
    } catch (const UserError& e) {
        p.error = e.what();
    }
    return p;
}

}  // namespace kt730
