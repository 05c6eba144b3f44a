// The replies to the current output queries: the read-back of channel and calibration ("QX2",
// "IA01:", "IB01:") and the present values ("QX3", "AVAL:", "BVAL:").
#include "output/output_reply.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace kt730::output {

// Equality and PrintTo sit in the namespace of OutputSettings so that EXPECT_EQ on
// optional<OutputSettings> finds them by argument-dependent lookup and can print a failing value.
bool operator==(const OutputSettings& x, const OutputSettings& y) {
    return x.channel == y.channel && x.fourMilliamp == y.fourMilliamp &&
           x.twentyMilliamp == y.twentyMilliamp;
}
// A missing channel prints as "none", and the calibration texts are quoted so empty or blank texts
// can be seen.
void PrintTo(const OutputSettings& s, std::ostream* os) {
    *os << (s.channel ? std::to_string(*s.channel) : "none") << " '" << s.fourMilliamp << "' '"
        << s.twentyMilliamp << "'";
}

namespace {

using namespace std::string_literals;

OutputSettings settings(std::optional<int> channel, std::string low, std::string high) {
    return {channel, std::move(low), std::move(high)};
}

// A reply counts only if "QX2" appears somewhere in it. The first "IA01:" then fills a and the
// first "IB01:" fills b, each with a channel digit and the 4 mA and 20 mA texts, separated by any
// single character. For example, "IB01:2;11111;22222" gives channel 2, "11111" and "22222". Text
// that is cut short leaves the missing parts empty or the channel absent. A channel that is not a
// digit drops only that output and sets channelError.
TEST(CalibrationReply, EachOutputFromItsMarker) {
    struct Case {
        const char* what;
        std::string reply;
        std::optional<OutputSettings> a;
        std::optional<OutputSettings> b;
        std::string error;
    };
    const Case cases[] = {
        {"both outputs", "QX2:IA01:3,00812,04061;IB01:0,00800,04000", settings(3, "00812", "04061"),
         settings(0, "00800", "04000"), ""},
        {"only output B", "QX2:IB01:1,00100,00200", std::nullopt, settings(1, "00100", "00200"),
         ""},
        {"only output A", "QX2:IA01:4,00900,05000", settings(4, "00900", "05000"), std::nullopt,
         ""},
        {"QX2 anywhere, separators any character", "IB01:2;11111;22222 IA01:1 33333 44444 QX2",
         settings(1, "33333", "44444"), settings(2, "11111", "22222"), ""},
        {"channel 5 to 9 is still read", "QX2 IA01:9,00800,04000", settings(9, "00800", "04000"),
         std::nullopt, ""},
        {"first marker of each kind", "QX2 IA01:1,11111,11111 IA01:2,22222,22222",
         settings(1, "11111", "11111"), std::nullopt, ""},
        {"cut inside the 4 mA value", "QX2:IA01:1,008", settings(1, "008", ""), std::nullopt, ""},
        {"cut inside the 20 mA value", "QX2:IB01:0,00800,04", std::nullopt,
         settings(0, "00800", "04"), ""},
        {"cut after the marker", "QX2:IA01:", settings(std::nullopt, "", ""), std::nullopt, ""},
        {"zero bytes are characters", "QX2:IA01:1,0\0800,04000"s, settings(1, "0\0800"s, "04000"),
         std::nullopt, ""},
        {"channel of output A not a digit: nothing", "QX2:IA01:x,00812,04061;IB01:0,00800,04000",
         std::nullopt, std::nullopt, "'x' is not a valid integer value"},
        {"channel of output B not a digit: A kept", "QX2:IA01:3,00812,04061;IB01:-,00800,04000",
         settings(3, "00812", "04061"), std::nullopt, "'-' is not a valid integer value"},
        {"no QX2: nothing", "IA01:3,00812,04061;IB01:0,00800,04000", std::nullopt, std::nullopt,
         ""},
        {"QX3 is not QX2", "QX3:IA01:3,00812,04061", std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const CalibrationReply reply = parseCalibrationReply(c.reply);
        EXPECT_EQ(reply.a, c.a) << c.what;
        EXPECT_EQ(reply.b, c.b) << c.what;
        EXPECT_EQ(reply.channelError, c.error) << c.what;
    }
}

// A value is read only when "QX3" appears somewhere in the reply, and it is at most the nine
// characters after "AVAL:" or "BVAL:". For example, "12.34567890123" gives "12.345678". A marker
// at the very end gives an empty value, which is not the same as an absent one.
TEST(PresentValues, NineCharactersAfterEachMarker) {
    struct Case {
        const char* what;
        std::string reply;
        std::optional<std::string> a;
        std::optional<std::string> b;
    };
    const Case cases[] = {
        {"both values", "QX3:AVAL:12.000000;BVAL:4.0000000", "12.000000", "4.0000000"},
        {"only B", "QX3 BVAL:20.000000", std::nullopt, "20.000000"},
        {"longer value cut at nine", "QX3 AVAL:12.34567890123", "12.345678", std::nullopt},
        {"cut short", "QX3:AVAL:12.0", "12.0", std::nullopt},
        {"marker at the end", "QX3:BVAL:", std::nullopt, ""},
        {"no QX3: nothing", "AVAL:12.000000;BVAL:4.0000000", std::nullopt, std::nullopt},
        {"QX2 is not QX3", "QX2:AVAL:12.000000", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const PresentValues values = parsePresentValues(c.reply);
        EXPECT_EQ(values.a, c.a) << c.what;
        EXPECT_EQ(values.b, c.b) << c.what;
    }
}

}  // namespace
}  // namespace kt730::output
