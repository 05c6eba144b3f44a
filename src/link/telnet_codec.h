#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kt730::telnet {

// Telnet (RFC 854, 855) with the Com Port Control option (RFC 2217): the bytes on a connection to
// a serial device server, which carry the line's data with 0xFF doubled, and the commands that
// negotiate options and set the server's serial line.

using Bytes = std::vector<std::uint8_t>;

// Telnet commands (RFC 854): each follows an IAC.
inline constexpr std::uint8_t kSe = 240;    // end of subnegotiation
inline constexpr std::uint8_t kNop = 241;   // no operation
inline constexpr std::uint8_t kSb = 250;    // start of subnegotiation
inline constexpr std::uint8_t kWill = 251;  // the sender will use an option / does use it
inline constexpr std::uint8_t kWont = 252;  // the sender refuses an option / stops using it
inline constexpr std::uint8_t kDo = 253;    // the sender asks the receiver to use an option
inline constexpr std::uint8_t kDont = 254;  // the sender asks the receiver to stop using it
inline constexpr std::uint8_t kIac = 255;   // "interpret as command"; doubled, a data byte 0xFF

// Options.
inline constexpr std::uint8_t kBinary = 0;           // RFC 856: 8-bit data, no CR NUL
inline constexpr std::uint8_t kEcho = 1;             // RFC 857
inline constexpr std::uint8_t kSuppressGoAhead = 3;  // RFC 858
inline constexpr std::uint8_t kComPortOption = 44;   // RFC 2217

// Com Port Control commands from the client (RFC 2217); the server answers each with the same
// number plus kServerReply, carrying the value it has now.
inline constexpr std::uint8_t kSetBaudRate = 1;  // 4 bytes, most significant first
inline constexpr std::uint8_t kSetDataSize = 2;  // 1 byte: 5 to 8
inline constexpr std::uint8_t kSetParity = 3;    // 1 byte: 1 none, 2 odd, 3 even
inline constexpr std::uint8_t kSetStopSize = 4;  // 1 byte: 1 one, 2 two, 3 one and a half
inline constexpr std::uint8_t kSetControl = 5;   // 1 byte: see ControlCode
inline constexpr std::uint8_t kServerReply = 100;

inline constexpr std::uint8_t kParityNone = 1;
inline constexpr std::uint8_t kParityOdd = 2;
inline constexpr std::uint8_t kParityEven = 3;
inline constexpr std::uint8_t kOneStopBit = 1;
inline constexpr std::uint8_t kEightDataBits = 8;

// SET-CONTROL values the client sends.
enum class ControlCode : std::uint8_t {
    NoFlowControl = 1,  // outbound flow control: none
    DtrOn = 8,
    DtrOff = 9,
    RtsOn = 11,
    RtsOff = 12,
};

// The longest subnegotiation kept: the longest Com Port Control command is a baud rate (one
// command byte, four value bytes); a longer one is cut to this and marked.
inline constexpr std::size_t kMaxSubnegotiation = 32;

// One thing the peer said besides data.
struct Event {
    enum class Kind { Negotiation, Subnegotiation };
    Kind kind = Kind::Negotiation;
    std::uint8_t verb = 0;    // Negotiation: kWill, kWont, kDo or kDont
    std::uint8_t option = 0;  // both kinds
    Bytes payload;            // Subnegotiation: the bytes after the option, IAC IAC made one
    bool truncated = false;   // Subnegotiation: longer than kMaxSubnegotiation
};

// Reads the bytes of a Telnet connection as they arrive, in pieces of any size: the data goes out
// with IAC IAC made one 0xFF; negotiations and subnegotiations come out as events; other commands
// (NOP, GO AHEAD, ...) are dropped. A command or subnegotiation split between two pieces is held
// until its end arrives. Memory stays bounded whatever the peer sends.
class Decoder {
  public:
    // Whether the peer sends in binary mode; outside it a CR is followed by NUL or LF, and the NUL
    // is no data (RFC 854).
    void setPeerBinary(bool binary) { peerBinary_ = binary; }

    // Reads `bytes` up to the end of the first event, or all of them when none ends in them:
    // appends their data to `data`, sets `event` when one ended, and returns how many bytes it
    // read. The caller acts on the event (it may change binary mode) before feeding the rest.
    std::size_t feed(std::span<const std::uint8_t> bytes, Bytes& data, std::optional<Event>& event);

  private:
    enum class State { Data, Cr, Iac, Option, SbOption, SbData, SbIac };
    // The byte after an IAC outside a subnegotiation.
    void command(std::uint8_t byte, Bytes& data);

    State state_ = State::Data;
    std::uint8_t verb_ = 0;
    Event sub_;
    bool peerBinary_ = false;
};

// Appends `data` for the connection: every 0xFF doubled, and outside binary mode a NUL after every
// CR.
void appendData(std::span<const std::uint8_t> data, bool binary, Bytes& out);
// Appends IAC `verb` `option`.
void appendNegotiation(std::uint8_t verb, std::uint8_t option, Bytes& out);
// Appends IAC SB COM-PORT-OPTION `command` `value` IAC SE, 0xFF in the value doubled.
void appendComPortCommand(std::uint8_t command, std::span<const std::uint8_t> value, Bytes& out);
void appendSetBaudRate(std::uint32_t baudRate, Bytes& out);
void appendSetByte(std::uint8_t command, std::uint8_t value, Bytes& out);
void appendSetControl(ControlCode code, Bytes& out);

// The line settings a server confirmed, each once its answer came.
struct ConfirmedLine {
    std::optional<std::uint32_t> baudRate;
    std::optional<std::uint8_t> dataSize;
    std::optional<std::uint8_t> parity;
    std::optional<std::uint8_t> stopSize;
};

// The client's side of a Telnet session with Com Port Control: which options are on, what to
// answer the peer's negotiations, and what the server confirmed of the line. It offers binary mode
// both ways, suppressed go-ahead both ways and Com Port Control from its side; it refuses every
// other option, and it answers a negotiation only when the option's state changes, so two peers
// never loop (RFC 854's rule).
class ClientSession {
  public:
    // With `comPort` false the session asks for no Com Port Control (a plain Telnet port).
    explicit ClientSession(bool comPort = true);

    // The opening offers, sent once the connection stands.
    Bytes start();
    // Feeds what was read; appends the line's data to `data` and the answers to `reply`.
    void receive(std::span<const std::uint8_t> bytes, Bytes& data, Bytes& reply);
    // Appends `data` as it goes out.
    void send(std::span<const std::uint8_t> data, Bytes& out) const;

    // Whether the server agreed to Com Port Control (it said DO), refused it (DONT), or has not
    // answered yet.
    bool comPortAccepted() const { return us_[kComPortOption].on; }
    bool comPortRefused() const { return comPortRefused_; }
    bool binaryOut() const { return us_[kBinary].on; }
    bool binaryIn() const { return him_[kBinary].on; }
    const ConfirmedLine& confirmed() const { return confirmed_; }

  private:
    struct OptionState {
        bool on = false;
        bool asked = false;  // we asked and wait for the answer
    };
    void negotiation(std::uint8_t verb, std::uint8_t option, Bytes& reply);
    void subnegotiation(const Event& event);

    Decoder decoder_;
    std::array<OptionState, 256> us_{};   // options on our side (WILL/WONT from us)
    std::array<OptionState, 256> him_{};  // options on the server's side (DO/DONT from us)
    bool wantComPort_ = true;
    bool comPortRefused_ = false;
    ConfirmedLine confirmed_;
};

}  // namespace kt730::telnet
