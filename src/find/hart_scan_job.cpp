/*
 * Scans HART polling addresses through the module one request at a time. HartScanJob::start first
 * sends the system query and refuses when the module reports an operating mode other than 0.
 * scan() then sends command 0 to each address in turn. Each reply's callback either records an
 * entry and moves on to the next address, or for an instrument first calls askTag(), which sends
 * command 13 in long-frame form and then continues. The free functions build frames, time a try
 * and decode the identity and tag replies. The command line and the dialog share these functions.
 */
#include "find/hart_scan_job.h"

#include "hart/hart_frame.h"
#include "hart/hart_reply.h"
#include "link/command_language.h"
#include "link/hex_text.h"
#include "link/reply_shape.h"
#include "system/system_commands.h"
#include "system/system_reply.h"

namespace kt730::find {

namespace {

// HART command numbers: 0 reads the identity and 13 reads the tag.
constexpr std::uint8_t kIdentifyCommand = 0;
constexpr std::uint8_t kReadTagCommand = 13;
// Keeps the low six bits, enough for polling addresses 0 to 63. It also takes the six manufacturer
// bits of a long address.
constexpr std::uint8_t kAddressMask = 0x3F;
constexpr std::size_t kAddressAt = 2;  // from m, the last preamble byte
constexpr std::size_t kCommandAt = 3;
constexpr std::size_t kByteCountAt = 4;
constexpr std::size_t kLongCommandAt = 7;  // after five address bytes
constexpr std::size_t kLongByteCountAt = 8;
constexpr std::size_t kLongDataAt = 11;  // after response code and device status
constexpr std::size_t kTagBytes = 6;

// Lays out the request as `preambles` preamble bytes, then the body, then the check byte computed
// over the body only.
std::vector<std::uint8_t> frame(std::span<const std::uint8_t> body, int preambles) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(preambles), hart::kPreambleByte);
    out.insert(out.end(), body.begin(), body.end());
    out.push_back(hart::checkByte(body));
    return out;
}

std::uint8_t masterBit(bool primary) { return primary ? hart::kPrimaryMasterBit : 0; }

constexpr std::int32_t kHartBaud = 1200;
constexpr std::size_t kRequestBody = 5;         // delimiter, address, command, count, check
// Counts the expected identity reply's bytes so the timeout can cover it.
constexpr std::size_t kIdentityReply = 5 + 19;  // preamble, and the frame with 14 data bytes
constexpr std::size_t kTurnaroundCharacters = 28;
constexpr Millis kModuleMargin{100};

}  // namespace

std::string identityCodeText(std::uint8_t code) {
    return std::to_string(code) + " (0x" + byteToHex(code) + ")";
}

// Adds up three parts: the request and reply at the fixed 1200-baud HART rate, plus 28 characters
// of turnaround; the same bytes again at the port's own rate; and a fixed 100 ms. Example: with 5
// preambles there are 5 + 5 + 24 = 34 bytes, so the HART leg times 62 characters at 1200 baud and
// the port leg times 34 characters at portBaud.
Millis hartTryTimeout(int preambles, std::int32_t portBaud) {
    const std::size_t bytes = static_cast<std::size_t>(preambles) + kRequestBody + kIdentityReply;
    return charactersTime(bytes + kTurnaroundCharacters, kHartBaud) +
           charactersTime(bytes, portBaud) + kModuleMargin;
}

// The body is the delimiter, the master bit combined with the polling address, the command, and a
// byte count of 0. The requests carry no data.
std::vector<std::uint8_t> shortFrame(int address, std::uint8_t command, int preambles,
                                     bool primaryMaster) {
    const std::uint8_t body[] = {
        hart::kShortRequestDelimiter,
        static_cast<std::uint8_t>(masterBit(primaryMaster) | (address & kAddressMask)), command, 0};
    return frame(body, preambles);
}

// The long address is the master bit with the manufacturer's low six bits, the device type, and
// the three low bytes of deviceId, high byte first. Example: deviceId 0x123456 gives 0x12, 0x34,
// 0x56.
std::vector<std::uint8_t> longFrame(const ScanEntry& instrument, std::uint8_t command,
                                    int preambles, bool primaryMaster) {
    const std::uint8_t body[] = {
        hart::kLongRequestDelimiter,
        static_cast<std::uint8_t>(masterBit(primaryMaster) |
                                  (instrument.manufacturer & kAddressMask)),
        instrument.deviceType,
        static_cast<std::uint8_t>(instrument.deviceId >> 16),
        static_cast<std::uint8_t>(instrument.deviceId >> 8),
        static_cast<std::uint8_t>(instrument.deviceId),
        command,
        0};
    return frame(body, preambles);
}

// Returns nothing when no short reply frame is found; the scan then moves on without an entry, as
// it does after a timeout. An entry of kind OtherAddress is returned when the frame is too short,
// answers another address or command, or identificationAt cannot decode it.
std::optional<ScanEntry> readIdentity(int address, std::span<const std::uint8_t> reply) {
    const auto m = hart::findHartReply(reply, reply.size(), hart::kShortReplyDelimiter);
    if (!m) return std::nullopt;
    ScanEntry entry;
    entry.address = address;
    // Checks the byte-count offset first, so the address and command bytes read next are within
    // the reply.
    if (*m + kByteCountAt >= reply.size() ||
        (reply[*m + kAddressAt] & kAddressMask) != (address & kAddressMask) ||
        reply[*m + kCommandAt] != kIdentifyCommand) {
        entry.kind = ScanEntry::Kind::OtherAddress;
        return entry;
    }
    const auto id = hart::identificationAt(reply, *m);
    if (!id) {
        entry.kind = ScanEntry::Kind::OtherAddress;
        return entry;
    }
    entry.manufacturer = id->manufacturerId;
    entry.deviceType = id->deviceType;
    entry.preambles = id->preambles;
    // On success the kind stays at the ScanEntry default, and the identity fields come from the
    // decoded command 0 data.
    entry.deviceId = id->uniqueId();
    return entry;
}

// Accepts only a long reply to command 13 whose byte count covers the response code, the status
// and all six tag bytes. Any other reply gives no tag.
std::optional<std::string> readTag(std::span<const std::uint8_t> reply) {
    const auto m = hart::findHartReply(reply, reply.size(), hart::kLongReplyDelimiter);
    if (!m || *m + kLongByteCountAt >= reply.size() ||
        reply[*m + kLongCommandAt] != kReadTagCommand ||
        *m + kLongDataAt + kTagBytes > reply.size() ||
        reply[*m + kLongByteCountAt] < 2 + kTagBytes) {
        return std::nullopt;
    }
    std::string tag;
    const auto packed = reply.subspan(*m + kLongDataAt, kTagBytes);
    // Each 3-byte group holds four 6-bit characters, so the 6 tag bytes give 8 characters.
    // Example: 0x04 0x10 0x41 form 0x041041, which splits into four 6-bit values of 1. Each of
    // them becomes 0x41, giving "AAAA".
    for (std::size_t group = 0; group < kTagBytes; group += 3) {
        const std::uint32_t bits = static_cast<std::uint32_t>(packed[group]) << 16 |
                                   static_cast<std::uint32_t>(packed[group + 1]) << 8 |
                                   packed[group + 2];
        for (int k = 3; k >= 0; --k) {
            std::uint32_t c = (bits >> (6 * k)) & 0x3F;
            // Packed ASCII: 0x20..0x3F stand as they are, 0x00..0x1F for 0x40..0x5F.
            if (c < 0x20) c += 0x40;
            tag += static_cast<char>(c);
        }
    }
    while (!tag.empty() && tag.back() == ' ') tag.pop_back();
    // Trailing spaces have been removed, so an all-blank tag comes back as an empty string, not as
    // no tag.
    return tag;
}

HartScanJob::HartScanJob(int from, int to, int preambles, bool primaryMaster)
    : from_(from), to_(to), preambles_(preambles), primaryMaster_(primaryMaster) {}

// Saves the client and handlers that every later callback uses; the client must stay valid until
// ended_ has been called. Clearing entries_ lets a restarted job begin empty.
void HartScanJob::start(ModuleClient& client, ProgressHandler progress, EndHandler ended) {
    client_ = &client;
    progress_ = std::move(progress);
    ended_ = std::move(ended);
    entries_.clear();
    // Progress counts one step for the mode check plus one per address. For addresses 0..15 the
    // total is 17, and this first step is 0.
    if (progress_) progress_({0, to_ - from_ + 2, "Checking the module's operating mode"});
    client.submit(
        ModuleRequest::text(queryText(kSystemQueryKeyword), RequestKind::TextQuery, "QX"),
        [this](const ExchangeResult& result) {
            if (result.outcome == ExchangeOutcome::Cancelled) {
                ended_(JobEnd::Cancelled, "cancelled before the scan");
                return;
            }
            if (!result.ok()) {
                ended_(JobEnd::Failed, "the module did not answer the system query (" +
                                           std::string(outcomeName(result.outcome)) + ")");
                return;
            }
            const SystemParameters p = decodeSystemReply(result.text());
            // A reply that does not give the mode (the window's parse takes one
            // without "MD:") is no reason to refuse: the scan goes on and says so.
            modeUnknown_ = !p.operatingMode.has_value();
            // Only a reported mode other than 0 stops the scan. A missing mode lets it run, and
            // done() adds a warning.
            if (p.operatingMode && *p.operatingMode != 0) {
                ended_(JobEnd::Failed,
                       "the module is in operating mode " + std::to_string(*p.operatingMode) +
                           ", not 0 (transparent): it passes HART frames to the "
                           "instruments only in transparent mode. Set the mode on the "
                           "System Parameter tab, then scan again");
                return;
            }
            scan(from_);
        });
}

// Each reply's callback calls scan(address + 1) or askTag. Only one request is ever in flight, and
// entries stay in address order.
void HartScanJob::scan(int address) {
    if (address > to_) {
        done();
        return;
    }
    if (progress_) {
        // Address `address` is step address - from + 1, so the last address is step to - from + 1,
        // one short of the total. The final step is reached only through ended_.
        progress_({address - from_ + 1, to_ - from_ + 2,
                   "Polling address " + std::to_string(address) + " of " + std::to_string(from_) +
                       ".." + std::to_string(to_)});
    }
    ModuleRequest request =
        ModuleRequest::frame(shortFrame(address, kIdentifyCommand, preambles_, primaryMaster_),
                             RequestKind::HartPassThrough);
    // No retries: a silent address should cost one timeout. The timeout is sized by hartTryTimeout
    // for the preamble count and the current port baud rate.
    request.retries = 0;
    request.timeout = hartTryTimeout(preambles_, client_->baudRate());
    client_->submit(request, [this, address](const ExchangeResult& result) {
        switch (result.outcome) {
            case ExchangeOutcome::Cancelled:
                ended_(JobEnd::Cancelled,
                       "cancelled at polling address " + std::to_string(address));
                return;
            case ExchangeOutcome::PortGone:
                ended_(JobEnd::Failed, "the port went away");
                return;
            // A garbled reply is recorded at its address and the scan goes on.
            case ExchangeOutcome::Garbled: {
                ScanEntry e;
                e.address = address;
                e.kind = ScanEntry::Kind::Garbled;
                entries_.push_back(e);
                break;
            }
            case ExchangeOutcome::Replied:
                if (const auto entry = readIdentity(address, result.reply)) {
                    // An identity that was recorded but is not an instrument moves straight on. An
                    // instrument first has its tag asked, and askTag continues the scan.
                    entries_.push_back(*entry);
                    if (entry->kind == ScanEntry::Kind::Instrument) {
                        askTag(address, entries_.size() - 1);
                        return;
                    }
                }
                break;
            // A silent address adds no entry.
            case ExchangeOutcome::TimedOut:
                break;
        }
        scan(address + 1);
    });
}

// Takes the entry's index rather than a reference. entries_ only grows during a run, so the index
// stays valid across the asynchronous reply.
void HartScanJob::askTag(int address, std::size_t entry) {
    ModuleRequest request = ModuleRequest::frame(
        longFrame(entries_[entry], kReadTagCommand, preambles_, primaryMaster_),
        RequestKind::HartPassThrough);
    request.retries = 0;
    client_->submit(request, [this, address, entry](const ExchangeResult& result) {
        if (result.outcome == ExchangeOutcome::Cancelled) {
            ended_(JobEnd::Cancelled, "cancelled at polling address " + std::to_string(address));
            return;
        }
        // Any outcome other than cancellation or success leaves the tag unset, and the scan goes
        // on to the next address.
        if (result.ok()) entries_[entry].tag = readTag(result.reply);
        scan(address + 1);
    });
}

// Reports Done with a count of Instrument entries only. Example: one instrument over 0..15 gives
// "1 instrument at polling addresses 0..15".
void HartScanJob::done() {
    int instruments = 0;
    for (const ScanEntry& e : entries_) instruments += e.kind == ScanEntry::Kind::Instrument;
    ended_(JobEnd::Done,
           std::to_string(instruments) + " instrument" + (instruments == 1 ? "" : "s") +
               " at polling addresses " + std::to_string(from_) + ".." + std::to_string(to_) +
               (modeUnknown_ ? "; the module's system reply did not give its operating mode, "
                               "which must be 0 (transparent) for instruments to answer"
                             : ""));
}

}  // namespace kt730::find
