// The module's line settings: --line's text, how the peer's settings compare
// with the module's, and what bytes become when read at other settings
// (bit streams worked out by hand).
#include "line_settings.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace kt730sim {
namespace {

struct ParseCase {
    const char* text;
    std::optional<LineSettings> line;
    const char* error;
};

TEST(LineSettings, ParsesBaudAndParity) {
    const std::vector<ParseCase> cases = {
        {"19200E", LineSettings{19200, Parity::Even}, ""},
        {"9600", LineSettings{9600, Parity::None}, ""},
        {"4800O", LineSettings{4800, Parity::Odd}, ""},
        {"115200n", LineSettings{115200, Parity::None}, ""},
        {"1200e", LineSettings{1200, Parity::Even}, ""},
        {"", std::nullopt, "no baud rate"},
        {"E", std::nullopt, "no baud rate"},
        {"-9600", std::nullopt, "no baud rate"},
        {"9601", std::nullopt, "baud rate 9601 is none of the module's"},
        {"230400", std::nullopt, "baud rate 230400 is none of the module's"},
        {"99999999999", std::nullopt, "baud rate 99999999999 is none"},
        {"19200X", std::nullopt, "parity X is none of N, O, E"},
        {"19200EE", std::nullopt, "more than one character"},
        {"9600 ", std::nullopt, "parity   is none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_EQ(parseLineSettings(c.text, error), c.line);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

struct SeenCase {
    bool parityEnable;
    bool parityOdd;
    bool keeps;
    SeenParity seen;
};

TEST(LineSettings, WhatTheFlagsShowOfTheParity) {
    const std::vector<SeenCase> cases = {
        {false, false, true, SeenParity::None},
        {true, false, true, SeenParity::Even},
        {true, true, true, SeenParity::Odd},
        // An odd bit left over without parity enable means no parity where it is kept.
        {false, true, true, SeenParity::None},
        // A Linux pseudo-terminal clears the enable bit: none and even look the same.
        {false, false, false, SeenParity::NoneOrEven},
        {false, true, false, SeenParity::Odd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.parityEnable << c.parityOdd << c.keeps);
        EXPECT_EQ(seenParity(c.parityEnable, c.parityOdd, c.keeps), c.seen);
    }
}

struct MatchCase {
    LineSettings module;
    SeenLine peer;
    LineMatch match;
};

TEST(LineSettings, ComparesThePeersLineWithTheModules) {
    const std::vector<MatchCase> cases = {
        {{9600, Parity::None}, {9600, SeenParity::None}, LineMatch::Same},
        {{9600, Parity::None}, {9600, SeenParity::NoneOrEven}, LineMatch::Same},
        {{19200, Parity::Even}, {19200, SeenParity::NoneOrEven}, LineMatch::Same},
        {{19200, Parity::Even}, {19200, SeenParity::Even}, LineMatch::Same},
        {{4800, Parity::Odd}, {4800, SeenParity::Odd}, LineMatch::Same},
        {{4800, Parity::Odd}, {4800, SeenParity::NoneOrEven}, LineMatch::WrongParity},
        {{9600, Parity::None}, {9600, SeenParity::Odd}, LineMatch::WrongParity},
        {{19200, Parity::Even}, {19200, SeenParity::None}, LineMatch::WrongParity},
        {{9600, Parity::None}, {9600, SeenParity::Even}, LineMatch::WrongParity},
        {{9600, Parity::None}, {19200, SeenParity::None}, LineMatch::WrongBaud},
        // The baud rate is the first thing that goes wrong.
        {{9600, Parity::Odd}, {4800, SeenParity::NoneOrEven}, LineMatch::WrongBaud},
        {{9600, Parity::None}, {0, SeenParity::None}, LineMatch::WrongBaud},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(lineText(c.module) + " against " + std::to_string(c.peer.baud));
        EXPECT_EQ(compareLine(c.module, c.peer), c.match);
    }
}

struct ReadCase {
    const char* name;
    Bytes sent;
    LineSettings sender;
    LineSettings receiver;
    Bytes read;
};

TEST(LineSettings, BytesReadAtOtherSettings) {
    const std::vector<ReadCase> cases = {
        {"same_settings",
         {0x55, 0x00, 0xFF, 0x3A},
         {9600, Parity::None},
         {9600, Parity::None},
         {0x55, 0x00, 0xFF, 0x3A}},
        {"same_settings_with_parity",
         {0x55, 0x00, 0xFF, 0x3A},
         {19200, Parity::Odd},
         {19200, Parity::Odd},
         {0x55, 0x00, 0xFF, 0x3A}},
        // Read twice as fast: samples fall on the start bit, then each data
        // bit twice; the line is high long before the stop sample.
        {"read_at_double_rate", {0xFF}, {4800, Parity::None}, {9600, Parity::None}, {0xFE}},
        // Read at half the rate: every second bit of the first byte and the
        // following start bit make 0x08, and the second byte's stop bit ends it.
        {"read_at_half_rate", {0x00, 0x00}, {19200, Parity::None}, {9600, Parity::None}, {0x08}},
        // Sent 9600 even, read 9600 without parity: the parity bit is taken for
        // the stop bit; 0x03's is 0, a framing error that loses the byte.
        {"even_parity_read_as_none",
         {0x03, 0x01},
         {9600, Parity::Even},
         {9600, Parity::None},
         {0x01}},
        // Sent without parity, read with: the reader's stop bit falls on the
        // next start bit; it then finds a start in the second byte's bits.
        {"none_read_as_even", {0x01, 0x01}, {9600, Parity::None}, {9600, Parity::Even}, {0xC0}},
        // Read eight times slower: the start sample falls within the byte,
        // every later sample on the idle line.
        {"read_far_slower", {0x00}, {9600, Parity::None}, {1200, Parity::None}, {0xFF}},
        {"nothing_sent", {}, {9600, Parity::None}, {19200, Parity::None}, {}},
        {"unknown_reader_rate", {0x41}, {9600, Parity::None}, {0, Parity::None}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readAtOtherSettings(c.sent, c.sender, c.receiver), c.read);
    }
}

}  // namespace
}  // namespace kt730sim
