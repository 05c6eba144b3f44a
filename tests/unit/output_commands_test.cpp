// The factory commands that set a current output's channel and calibration.
#include "output/output_commands.h"

#include <gtest/gtest.h>

#include <string>

namespace kt730::output {
namespace {

// Each case expects the command to be "KVRTNB#", then "IA01:" or "IB01:" by output, then the
// channel, the 4 mA text and the 20 mA text joined by commas, then a closing "#". The texts go in
// exactly as typed, so blanks, empty fields, long fields and a channel of -1 all pass through. For
// example, output A with channel 2, "00800" and "04000" gives "KVRTNB#IA01:2,00800,04000#".
TEST(CalibrationCommand, ChannelAndCalibrationTextsAsTyped) {
    struct Case {
        const char* what;
        Output output;
        int channel;
        std::string fourMilliamp;
        std::string twentyMilliamp;
        std::string text;
    };
    const Case cases[] = {
        {"Variable_2, 00800, 04000", Output::A, 2, "00800", "04000", "KVRTNB#IA01:2,00800,04000#"},
        {"nothing chosen, start texts", Output::B, -1, "IA4MA", "IA20MA",
         "KVRTNB#IB01:-1,IA4MA,IA20MA#"},
        {"empty calibration fields", Output::A, 0, "", "", "KVRTNB#IA01:0,,#"},
        {"blanks kept", Output::B, 4, " 8 ", "  ", "KVRTNB#IB01:4, 8 ,  #"},
        {"any length", Output::A, 1, "123456789012", "4", "KVRTNB#IA01:1,123456789012,4#"},
        {"other punctuation is sent", Output::B, 3, "8.00;", ":-", "KVRTNB#IB01:3,8.00;,:-#"},
    };
    for (const Case& c : cases) {
        const CalibrationCommand command =
            calibrationCommand(c.output, c.channel, c.fourMilliamp, c.twentyMilliamp);
        // An empty refusal marks a command that may be sent, and every case here expects one.
        EXPECT_EQ(command.refusal, "") << c.what;
        EXPECT_EQ(command.text, c.text) << c.what;
    }
}

// A "," or "#" inside a value would end a field or the command early on the module's side.
TEST(CalibrationCommand, CommaOrHashInAValueIsRefusedNamingTheField) {
    struct Case {
        Output output;
        std::string fourMilliamp;
        std::string twentyMilliamp;
        std::string refusal;
    };
    // The field named in a refusal depends on the output and the end of the range: IADOUT or
    // IBDOUT, then DC4MA or DC20MA.
    const std::string a4 = R"(The IADOUT DC4MA value must not contain "," or "#".)";
    const std::string a20 = R"(The IADOUT DC20MA value must not contain "," or "#".)";
    const std::string b4 = R"(The IBDOUT DC4MA value must not contain "," or "#".)";
    const std::string b20 = R"(The IBDOUT DC20MA value must not contain "," or "#".)";
    // In the last case both values hold a forbidden character, and only the 4 mA field is named.
    // So the 4 mA value is checked before the 20 mA value.
    const Case cases[] = {
        {Output::A, "00,800", "04000", a4},  {Output::A, "00800", "040#0", a20},
        {Output::A, "00800", ",", a20},      {Output::B, "#", "04000", b4},
        {Output::B, "00800", "04000#", b20}, {Output::B, "1,2", "3#4", b4},  // the first named
    };
    for (const Case& c : cases) {
        const CalibrationCommand command =
            calibrationCommand(c.output, 1, c.fourMilliamp, c.twentyMilliamp);
        EXPECT_EQ(command.refusal, c.refusal) << c.fourMilliamp << " / " << c.twentyMilliamp;
        // Each refused command is expected to carry an empty text next to its refusal, so no
        // partial command comes out.
        EXPECT_EQ(command.text, "") << c.fourMilliamp << " / " << c.twentyMilliamp;
    }
}

}  // namespace
}  // namespace kt730::output
