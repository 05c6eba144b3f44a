/*
 * Turns a Telnet connection's bytes into serial-line data plus negotiation events, and builds the
 * bytes that go out. Decoder is a byte-by-byte state machine that stops right after each event, so
 * ClientSession::receive can act on it before feeding the rest; acting on it may switch the
 * decoder's CR NUL handling. ClientSession keeps an on/asked state per option for each side and
 * answers a negotiation only when that state changes. It also stores the line settings the server
 * echoes in its Com Port Control answers. start() marks its opening offers as asked, so the peer's
 * answers to them draw no reply.
 */
#include "link/telnet_codec.h"

namespace kt730::telnet {

namespace {

constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kNul = 0;

// Offsets in a server's Com Port Control answer: the command, then its value.
constexpr std::size_t kAnswerCommand = 0;
constexpr std::size_t kAnswerValue = 1;
constexpr std::size_t kBaudRateBytes = 4;

bool isVerb(std::uint8_t byte) { return byte >= kWill && byte <= kDont; }

}  // namespace

// IAC IAC yields one 0xFF of data, a verb waits for its option byte, and SB waits for the option
// that names the subnegotiation.
void Decoder::command(std::uint8_t byte, Bytes& data) {
    if (byte == kIac) {
        data.push_back(kIac);
        state_ = State::Data;
    } else if (isVerb(byte)) {
        verb_ = byte;
        state_ = State::Option;
    } else if (byte == kSb) {
        state_ = State::SbOption;
    } else {
        state_ = State::Data;  // NOP, GO AHEAD, a stray SE and the like carry nothing for us
    }
}

std::size_t Decoder::feed(std::span<const std::uint8_t> bytes, Bytes& data,
                          std::optional<Event>& event) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t byte = bytes[i++];
        switch (state_) {
            // After a CR outside binary mode, a NUL is padding and is dropped; any other byte
            // falls through and is read as ordinary data. Example: 0D 00 41 gives the data 0D 41.
            case State::Cr:
                state_ = State::Data;
                if (byte == kNul) break;
                [[fallthrough]];
            case State::Data:
                if (byte == kIac) {
                    state_ = State::Iac;
                } else {
                    data.push_back(byte);
                    // Once the peer is in binary mode, no Cr state is entered, so a NUL after CR
                    // is kept as data.
                    if (byte == kCr && !peerBinary_) state_ = State::Cr;
                }
                break;
            case State::Iac:
                command(byte, data);
                break;
            case State::Option:
                state_ = State::Data;
                event = Event{Event::Kind::Negotiation, verb_, byte, {}, false};
                // Returning here lets the caller apply the negotiation, for example a WILL BINARY,
                // before the bytes right behind it are decoded.
                return i;
            case State::SbOption:
                sub_ = Event{Event::Kind::Subnegotiation, 0, byte, {}, false};
                state_ = State::SbData;
                break;
            case State::SbData:
                if (byte == kIac) {
                    state_ = State::SbIac;
                    break;
                }
                [[fallthrough]];
            case State::SbIac:
                // Reached from SbIac, or by fallthrough from SbData with a byte other than IAC;
                // the state test tells the two apart. In SbIac, an IAC stores one 0xFF.
                if (state_ == State::SbIac && byte != kIac) {
                    // IAC SE ends it; any other command ends it too (the peer broke the rule
                    // that a subnegotiation ends with SE) and is then read as a command.
                    event = std::move(sub_);
                    sub_ = {};
                    if (byte == kSe) {
                        state_ = State::Data;
                    } else {
                        command(byte, data);
                    }
                    return i;
                }
                state_ = State::SbData;
                // Bytes past kMaxSubnegotiation are read but not stored; the truncated flag then
                // makes subnegotiation() ignore the whole event.
                if (sub_.payload.size() < kMaxSubnegotiation) {
                    sub_.payload.push_back(byte);
                } else {
                    sub_.truncated = true;
                }
                break;
        }
    }
    return i;
}

void appendData(std::span<const std::uint8_t> data, bool binary, Bytes& out) {
    for (const std::uint8_t byte : data) {
        out.push_back(byte);
        // Example: outside binary mode, the data 0D FF goes out as 0D 00 FF FF.
        if (byte == kIac) out.push_back(kIac);
        if (byte == kCr && !binary) out.push_back(kNul);
    }
}

void appendNegotiation(std::uint8_t verb, std::uint8_t option, Bytes& out) {
    out.insert(out.end(), {kIac, verb, option});
}

void appendComPortCommand(std::uint8_t command, std::span<const std::uint8_t> value, Bytes& out) {
    out.insert(out.end(), {kIac, kSb, kComPortOption, command});
    for (const std::uint8_t byte : value) {
        out.push_back(byte);
        if (byte == kIac) out.push_back(kIac);
    }
    out.insert(out.end(), {kIac, kSe});
}

void appendSetBaudRate(std::uint32_t baudRate, Bytes& out) {
    // Most significant byte first: 9600 (0x2580) becomes 00 00 25 80.
    const std::array<std::uint8_t, kBaudRateBytes> value{
        static_cast<std::uint8_t>(baudRate >> 24), static_cast<std::uint8_t>(baudRate >> 16),
        static_cast<std::uint8_t>(baudRate >> 8), static_cast<std::uint8_t>(baudRate)};
    appendComPortCommand(kSetBaudRate, value, out);
}

void appendSetByte(std::uint8_t command, std::uint8_t value, Bytes& out) {
    appendComPortCommand(command, std::span<const std::uint8_t>(&value, 1), out);
}

void appendSetControl(ControlCode code, Bytes& out) {
    appendSetByte(kSetControl, static_cast<std::uint8_t>(code), out);
}

ClientSession::ClientSession(bool comPort) : wantComPort_(comPort) {}

Bytes ClientSession::start() {
    Bytes out;
    // Each offer is marked asked before it is sent, so the peer's matching DO or WILL is taken as
    // an answer and is not answered again.
    for (const std::uint8_t option : {kBinary, kSuppressGoAhead}) {
        us_[option].asked = true;
        appendNegotiation(kWill, option, out);
        him_[option].asked = true;
        appendNegotiation(kDo, option, out);
    }
    if (wantComPort_) {
        us_[kComPortOption].asked = true;
        appendNegotiation(kWill, kComPortOption, out);
    }
    return out;
}

void ClientSession::receive(std::span<const std::uint8_t> bytes, Bytes& data, Bytes& reply) {
    while (!bytes.empty()) {
        std::optional<Event> event;
        // feed() returns how many bytes it read; the remainder is fed only after this event has
        // been handled.
        bytes = bytes.subspan(decoder_.feed(bytes, data, event));
        if (!event) continue;
        if (event->kind == Event::Kind::Negotiation) {
            negotiation(event->verb, event->option, reply);
        } else {
            subnegotiation(*event);
        }
    }
}

void ClientSession::send(std::span<const std::uint8_t> data, Bytes& out) const {
    appendData(data, binaryOut(), out);
}

void ClientSession::negotiation(std::uint8_t verb, std::uint8_t option, Bytes& reply) {
    // ours covers the options we may turn on at our end, and his covers those we accept at the
    // peer's end. Com Port Control is only ours, and only when the session wants it.
    const bool ours = option == kBinary || option == kSuppressGoAhead ||
                      (option == kComPortOption && wantComPort_);
    const bool his = option == kBinary || option == kSuppressGoAhead;
    // A request to enter the state an option is in, or the answer to our own request, gets no
    // answer; a change asked by the peer gets one; an option we do not have is refused.
    const auto agree = [&](OptionState& state, std::uint8_t yes) {
        // Example: a DO BINARY after our WILL BINARY finds asked set, so it turns the option on
        // silently; an unasked DO BINARY draws a WILL back.
        if (!state.on && !state.asked) appendNegotiation(yes, option, reply);
        state.on = true;
        state.asked = false;
    };
    const auto stop = [&](OptionState& state, std::uint8_t no) {
        if (state.on && !state.asked) appendNegotiation(no, option, reply);
        state.on = false;
        state.asked = false;
    };
    switch (verb) {
        case kDo:
            if (ours) {
                agree(us_[option], kWill);
                if (option == kComPortOption) comPortRefused_ = false;
            } else {
                // The refusal goes out every time the request comes, and no state is kept for the
                // option.
                appendNegotiation(kWont, option, reply);
            }
            break;
        case kDont:
            stop(us_[option], kWont);
            // A DONT is taken as a refusal of Com Port Control even when it answers our own WILL.
            if (option == kComPortOption && wantComPort_) comPortRefused_ = true;
            break;
        case kWill:
            if (his) {
                agree(him_[option], kDo);
            } else {
                appendNegotiation(kDont, option, reply);
            }
            break;
        case kWont:
            stop(him_[option], kDont);
            break;
        default:
            break;
    }
    // Runs after every negotiation, so the decoder's CR NUL handling follows the peer's binary
    // state from the next byte on.
    decoder_.setPeerBinary(him_[kBinary].on);
}

void ClientSession::subnegotiation(const Event& event) {
    if (event.option != kComPortOption || event.truncated) return;
    const Bytes& p = event.payload;
    // An answer needs at least the command byte and one value byte; anything shorter is ignored.
    if (p.size() <= kAnswerValue) return;
    const std::uint8_t command = p[kAnswerCommand];
    const std::uint8_t value = p[kAnswerValue];
    // The baud-rate answer must carry exactly four value bytes and every other answer exactly one;
    // answers of any other length, and unknown commands, change nothing.
    if (command == kServerReply + kSetBaudRate && p.size() == kAnswerValue + kBaudRateBytes) {
        confirmed_.baudRate = (std::uint32_t{p[1]} << 24) | (std::uint32_t{p[2]} << 16) |
                              (std::uint32_t{p[3]} << 8) | std::uint32_t{p[4]};
    } else if (p.size() != kAnswerValue + 1) {
        return;
    } else if (command == kServerReply + kSetDataSize) {
        confirmed_.dataSize = value;
    } else if (command == kServerReply + kSetParity) {
        confirmed_.parity = value;
    } else if (command == kServerReply + kSetStopSize) {
        confirmed_.stopSize = value;
    }
}

}  // namespace kt730::telnet
