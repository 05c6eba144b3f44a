// The Telnet / RFC 2217 codec against bytes worked out by hand from RFC 854 (IAC 255, SE 240,
// NOP 241, GA 249, SB 250, WILL 251, WONT 252, DO 253, DONT 254), RFC 856/858 (BINARY 0, SGA 3) and
// RFC 2217 (COM-PORT-OPTION 44; SET-BAUDRATE 1, SET-DATASIZE 2, SET-PARITY 3, SET-STOPSIZE 4,
// SET-CONTROL 5; the server's answers are the command plus 100).
#include "link/telnet_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/hex_bytes.h"

namespace {

using kt730::telnet::Bytes;
using kt730::telnet::ClientSession;
using kt730::telnet::Decoder;
using kt730::telnet::Event;

// Turns spaced hex text into Bytes through the test support's parser.
Bytes hex(std::string_view text) {
    const std::string raw = kt730::testing::bytes(text);
    return Bytes(raw.begin(), raw.end());
}

// Events in a test's own spelling: "WILL 44", "SB 44: 65 00 00 4B 00", "SB 44 cut: ...".
std::string describe(const Event& e) {
    // Indexed by verb minus kWill, so WILL, WONT, DO and DONT, which are 251 to 254, map to
    // entries 0 to 3.
    static const char* const verbs[] = {"WILL", "WONT", "DO", "DONT"};
    if (e.kind == Event::Kind::Negotiation) {
        return std::string(verbs[e.verb - kt730::telnet::kWill]) + " " + std::to_string(e.option);
    }
    // A truncated subnegotiation is marked "cut" so that the tests can tell it from a complete
    // one.
    std::string text = "SB " + std::to_string(e.option) + (e.truncated ? " cut:" : ":");
    static const char* const digits = "0123456789ABCDEF";
    for (const auto b : e.payload) {
        text += ' ';
        // High nibble first, then low, as in the wire strings.
        text += digits[b >> 4];
        text += digits[b & 0xF];
    }
    return text;
}

struct Decoded {
    Bytes data;
    std::vector<std::string> events;
};

// Feeds `pieces` one after the other, each to its end.
Decoded decode(const std::vector<Bytes>& pieces, bool peerBinary) {
    // A new decoder for each call, so no state leaks between cases, while state across pieces
    // within a call is kept.
    Decoder decoder;
    decoder.setPeerBinary(peerBinary);
    Decoded out;
    for (const Bytes& piece : pieces) {
        std::span<const std::uint8_t> rest(piece);
        while (!rest.empty()) {
            std::optional<Event> event;
            // feed consumes a prefix, appending data bytes and filling at most one event, so it is
            // called again on the rest until the piece is used up. Each event is recorded right
            // after the call that produced it, keeping events in wire order.
            rest = rest.subspan(decoder.feed(rest, out.data, event));
            if (event) out.events.push_back(describe(*event));
        }
    }
    return out;
}

struct DecodeCase {
    const char* name;
    const char* wire;
    bool binary;
    const char* data;
    std::vector<std::string> events;
};

// Each case is: name, wire bytes, whether the peer sends binary, expected data, expected events.
// FF FF is one data byte, so six FF of a preamble give three. A subnegotiation interrupted by a
// command still yields its payload so far. Outside binary mode CR NUL reads as CR.
const std::vector<DecodeCase> kDecodeCases = {
    {"plain data", "01 02 03", true, "01 02 03", {}},
    {"doubled 0xFF is one data byte", "FF FF 02 80", true, "FF 02 80", {}},
    {"a HART preamble", "FF FF FF FF FF FF 06 80", true, "FF FF FF 06 80", {}},
    {"negotiation between data",
     "41 FF FD 00 42 FF FB 2C 43",
     true,
     "41 42 43",
     {"DO 0", "WILL 44"}},
    {"all four verbs",
     "FF FB 03 FF FC 01 FF FD 03 FF FE 01",
     true,
     "",
     {"WILL 3", "WONT 1", "DO 3", "DONT 1"}},
    {"baud rate answer", "FF FA 2C 65 00 00 4B 00 FF F0", true, "", {"SB 44: 65 00 00 4B 00"}},
    {"0xFF doubled inside a subnegotiation",
     "FF FA 2C 65 00 FF FF 00 00 FF F0 07",
     true,
     "07",
     {"SB 44: 65 00 FF 00 00"}},
    {"NOP and GO AHEAD carry nothing", "01 FF F1 02 FF F9 03", true, "01 02 03", {}},
    {"a stray SE is dropped", "01 FF F0 02", true, "01 02", {}},
    {"a subnegotiation ended by another command",
     "FF FA 2C 6B 00 FF FB 01 05",
     true,
     "05",
     {"SB 44: 6B 00", "WILL 1"}},
    {"CR NUL outside binary mode is CR", "0D 00 0A 0D 0A", false, "0D 0A 0D 0A", {}},
    {"CR NUL in binary mode is data", "0D 00", true, "0D 00", {}},
    {"CR then IAC IAC outside binary mode", "0D FF FF", false, "0D FF", {}},
};

// Each case must decode the same whole, split in two at every position, and fed a byte at a time.
// This proves the decoder keeps its state across reads.
TEST(TelnetDecoder, TakesCommandsOutOfTheDataAtEverySplit) {
    for (const DecodeCase& c : kDecodeCases) {
        const Bytes wire = hex(c.wire);
        const Decoded whole = decode({wire}, c.binary);
        EXPECT_EQ(whole.data, hex(c.data)) << c.name;
        EXPECT_EQ(whole.events, c.events) << c.name;
        // The same read in two pieces at every place, and a byte at a time.
        for (std::size_t cut = 1; cut < wire.size(); ++cut) {
            const Decoded split =
                decode({Bytes(wire.begin(), wire.begin() + static_cast<long>(cut)),
                        Bytes(wire.begin() + static_cast<long>(cut), wire.end())},
                       c.binary);
            EXPECT_EQ(split.data, whole.data) << c.name << ", cut at " << cut;
            EXPECT_EQ(split.events, whole.events) << c.name << ", cut at " << cut;
        }
        std::vector<Bytes> single;
        for (const auto b : wire) single.push_back({b});
        const Decoded bytewise = decode(single, c.binary);
        EXPECT_EQ(bytewise.data, whole.data) << c.name << ", a byte at a time";
        EXPECT_EQ(bytewise.events, whole.events) << c.name << ", a byte at a time";
    }
}

// A lone IAC at the end of a read is consumed and held inside the decoder. The next FF completes
// the doubled FF as one data byte.
TEST(TelnetDecoder, IacAtTheEndOfAReadWaitsForTheNextByte) {
    Decoder decoder;
    decoder.setPeerBinary(true);
    Bytes data;
    std::optional<Event> event;
    const Bytes first = hex("41 FF");
    // Both bytes are counted as consumed even though the IAC produced nothing yet.
    EXPECT_EQ(decoder.feed(first, data, event), 2u);
    EXPECT_EQ(data, hex("41"));  // nothing of the IAC yet
    const Bytes second = hex("FF 42");
    decoder.feed(second, data, event);
    EXPECT_EQ(data, hex("41 FF 42"));
    EXPECT_FALSE(event);
}

// A payload of 10000 bytes is kept only up to kMaxSubnegotiation and reported as cut. The data
// byte after SE is still delivered.
TEST(TelnetDecoder, AnOverlongSubnegotiationIsCutAndKeepsMemoryBounded) {
    Bytes wire = hex("FF FA 2C");
    wire.insert(wire.end(), 10000, 0x01);
    const Bytes end = hex("FF F0 33");
    wire.insert(wire.end(), end.begin(), end.end());
    const Decoded out = decode({wire}, true);
    ASSERT_EQ(out.events.size(), 1u);
    EXPECT_EQ(out.events[0].substr(0, 10), "SB 44 cut:");
    EXPECT_EQ(out.events[0].size(),
              std::string("SB 44 cut:").size() + 3 * kt730::telnet::kMaxSubnegotiation);
    EXPECT_EQ(out.data, hex("33"));
}

struct EncodeCase {
    const char* name;
    Bytes bytes;
    const char* expected;
};

// Takes a captureless lambda, converted to a function pointer, and returns what it appended to an
// empty buffer.
Bytes encoded(void (*append)(Bytes&)) {
    Bytes out;
    append(out);
    return out;
}

TEST(TelnetEncoder, BuildsTheComPortCommandsAndDoublesIac) {
    using namespace kt730::telnet;
    // The baud rate goes out as four bytes, high first: 9600 is 0x2580, giving 00 00 25 80. Any FF
    // in the payload or data is doubled. Outside binary mode each CR gets a NUL after it,
    // including the CR of CR LF.
    const std::vector<EncodeCase> cases = {
        {"9600 baud", encoded([](Bytes& o) { appendSetBaudRate(9600, o); }),
         "FF FA 2C 01 00 00 25 80 FF F0"},
        {"19200 baud", encoded([](Bytes& o) { appendSetBaudRate(19200, o); }),
         "FF FA 2C 01 00 00 4B 00 FF F0"},
        {"115200 baud", encoded([](Bytes& o) { appendSetBaudRate(115200, o); }),
         "FF FA 2C 01 00 01 C2 00 FF F0"},
        {"a baud rate with an 0xFF byte",
         encoded([](Bytes& o) { appendSetBaudRate(0x00FF00FF, o); }),
         "FF FA 2C 01 00 FF FF 00 FF FF FF F0"},
        {"8 data bits", encoded([](Bytes& o) { appendSetByte(kSetDataSize, kEightDataBits, o); }),
         "FF FA 2C 02 08 FF F0"},
        {"even parity", encoded([](Bytes& o) { appendSetByte(kSetParity, kParityEven, o); }),
         "FF FA 2C 03 03 FF F0"},
        {"odd parity", encoded([](Bytes& o) { appendSetByte(kSetParity, kParityOdd, o); }),
         "FF FA 2C 03 02 FF F0"},
        {"one stop bit", encoded([](Bytes& o) { appendSetByte(kSetStopSize, kOneStopBit, o); }),
         "FF FA 2C 04 01 FF F0"},
        {"no flow control",
         encoded([](Bytes& o) { appendSetControl(ControlCode::NoFlowControl, o); }),
         "FF FA 2C 05 01 FF F0"},
        {"DTR on", encoded([](Bytes& o) { appendSetControl(ControlCode::DtrOn, o); }),
         "FF FA 2C 05 08 FF F0"},
        {"DTR off", encoded([](Bytes& o) { appendSetControl(ControlCode::DtrOff, o); }),
         "FF FA 2C 05 09 FF F0"},
        {"RTS on", encoded([](Bytes& o) { appendSetControl(ControlCode::RtsOn, o); }),
         "FF FA 2C 05 0B FF F0"},
        {"RTS off", encoded([](Bytes& o) { appendSetControl(ControlCode::RtsOff, o); }),
         "FF FA 2C 05 0C FF F0"},
        {"binary data", encoded([](Bytes& o) { appendData(hex("FF FF 02 80 0D FF"), true, o); }),
         "FF FF FF FF 02 80 0D FF FF"},
        {"data outside binary mode",
         encoded([](Bytes& o) { appendData(hex("0D 0A 0D FF"), false, o); }),
         "0D 00 0A 0D 00 FF FF"},
    };
    for (const EncodeCase& c : cases) EXPECT_EQ(c.bytes, hex(c.expected)) << c.name;
}

// A session fed the server's bytes: what it answers and what it then knows.
struct SessionRun {
    Bytes data;
    Bytes reply;
};

// receive splits the server's bytes into data for the caller and a reply to send back to the
// server.
SessionRun feed(ClientSession& session, std::string_view wire) {
    SessionRun run;
    session.receive(hex(wire), run.data, run.reply);
    return run;
}

TEST(TelnetSession, OffersBinarySuppressedGoAheadAndComPortControl) {
    ClientSession session;
    // The offers are WILL and DO BINARY, WILL and DO SGA, then WILL COM-PORT-OPTION. A session
    // built with false leaves out the last.
    EXPECT_EQ(session.start(), hex("FF FB 00 FF FD 00 FF FB 03 FF FD 03 FF FB 2C"));
    ClientSession plain(false);
    EXPECT_EQ(plain.start(), hex("FF FB 00 FF FD 00 FF FB 03 FF FD 03"));
}

struct NegotiationCase {
    const char* name;
    bool started;       // our offers went out first
    const char* wire;   // what the server sends
    const char* reply;  // what we answer
    bool comPort;
    bool comPortRefused;
    bool binaryIn;
    bool binaryOut;
};

TEST(TelnetSession, AnswersOnlyChangesAndRefusesUnknownOptions) {
    const std::vector<NegotiationCase> cases = {
        // A server's greeting: everything we offered agreed, its ECHO refused, nothing repeated.
        {"greeting after our offers", true,
         "FF FB 03 FF FD 03 FF FB 01 FF FE 01 FF FD 00 FF FB 00 FF FD 2C", "FF FE 01", true, false,
         true, true},
        {"the same agreement twice gets no second answer", true,
         "FF FD 2C FF FD 2C FF FB 00 FF FB 00", "", true, false, true, false},
        {"com port control refused", true, "FF FE 2C", "", false, true, false, false},
        {"binary refused both ways", true, "FF FE 00 FF FC 00", "", false, false, false, false},
        {"the server asks first", false, "FF FD 00 FF FB 00 FF FD 2C", "FF FB 00 FF FD 00 FF FB 2C",
         true, false, true, true},
        {"unknown options refused", false, "FF FD 18 FF FB 05", "FF FC 18 FF FE 05", false, false,
         false, false},
        {"binary switched off by the server", true, "FF FB 00 FF FC 00", "FF FE 00", false, false,
         false, false},
    };
    // A fresh session for each case. started decides whether our offers are pending, so that an
    // agreement to them needs no answer.
    for (const NegotiationCase& c : cases) {
        // An unstarted session answers the server's requests with agreements. Unknown options get
        // WONT for DO and DONT for WILL. A WONT BINARY after agreement is acknowledged with DONT.
        ClientSession session;
        if (c.started) session.start();
        const SessionRun run = feed(session, c.wire);
        EXPECT_EQ(run.reply, hex(c.reply)) << c.name;
        EXPECT_TRUE(run.data.empty()) << c.name;
        EXPECT_EQ(session.comPortAccepted(), c.comPort) << c.name;
        EXPECT_EQ(session.comPortRefused(), c.comPortRefused) << c.name;
        EXPECT_EQ(session.binaryIn(), c.binaryIn) << c.name;
        EXPECT_EQ(session.binaryOut(), c.binaryOut) << c.name;
    }
}

TEST(TelnetSession, BinaryModeDecidesHowCrComesAndGoes) {
    ClientSession session;
    session.start();
    // Before binary mode a CR NUL is a CR; the WILL BINARY in the middle of the read changes
    // that for the bytes after it.
    SessionRun run = feed(session, "0D 00 FF FB 00 0D 00");
    EXPECT_EQ(run.data, hex("0D 0D 00"));
    Bytes out;
    // The server has not yet sent DO BINARY, so outgoing binary is still off and the CR gets a
    // NUL.
    session.send(hex("0D"), out);
    EXPECT_EQ(out, hex("0D 00"));  // we are not yet agreed to send binary
    // DO BINARY switches outgoing binary on. After it a CR goes alone and FF is still doubled.
    feed(session, "FF FD 00");
    out.clear();
    session.send(hex("0D FF"), out);
    EXPECT_EQ(out, hex("0D FF FF"));
}

TEST(TelnetSession, KeepsTheLineSettingsTheServerConfirmed) {
    ClientSession session;
    session.start();
    // These are answers 101 to 104 for baud 0x4B00, which is 19200, data size 8, parity 3 and stop
    // size 1. Answer 107 is for set-control and changes none of the settings checked. The trailing
    // 40 is data.
    const SessionRun run =
        feed(session,
             "FF FA 2C 65 00 00 4B 00 FF F0 FF FA 2C 66 08 FF F0 FF FA 2C 67 03 FF F0 "
             "FF FA 2C 68 01 FF F0 FF FA 2C 6B 00 FF F0 40");
    EXPECT_EQ(run.data, hex("40"));
    EXPECT_EQ(session.confirmed().baudRate, 19200u);
    EXPECT_EQ(session.confirmed().dataSize, 8);
    EXPECT_EQ(session.confirmed().parity, kt730::telnet::kParityEven);
    EXPECT_EQ(session.confirmed().stopSize, 1);
    // An answer of the wrong length confirms nothing.
    ClientSession other;
    // The baud answer has three bytes instead of four, and the parity answer is empty, so neither
    // is kept.
    feed(other, "FF FA 2C 65 00 4B 00 FF F0 FF FA 2C 67 FF F0");
    EXPECT_FALSE(other.confirmed().baudRate);
    EXPECT_FALSE(other.confirmed().parity);
}

}  // namespace
