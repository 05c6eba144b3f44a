/*
 * Builds the factory command that sets one current output's channel and its 4 mA and 20 mA
 * calibration texts. calibrationCommand first checks both texts for the parameter separator and
 * the command end character. On a hit it returns a refusal naming the output's row label and the
 * column heading, with no command text.
 */
#include "output/output_commands.h"

#include <array>

#include "link/command_language.h"

namespace kt730::output {

namespace {

// The keywords after "KVRTNB#".
constexpr std::string_view kOutputAKeyword = "IA01:";
constexpr std::string_view kOutputBKeyword = "IB01:";
// What would end a field or the command early.
constexpr std::array<char, 2> kReservedCharacters = {kParameterSeparator, kCommandEnd[0]};

// The names the engineer sees: the row label and the column heading.
constexpr std::string_view kOutputARow = "IADOUT";
constexpr std::string_view kOutputBRow = "IBDOUT";
constexpr std::string_view kFourMilliampColumn = "DC4MA";
constexpr std::string_view kTwentyMilliampColumn = "DC20MA";

// For example, refusalFor("IADOUT", "DC4MA") gives: The IADOUT DC4MA value must not contain "," or
// "#".
std::string refusalFor(std::string_view row, std::string_view column) {
    return "The " + std::string(row) + " " + std::string(column) +
           R"( value must not contain "," or "#".)";
}

}  // namespace

CalibrationCommand calibrationCommand(Output output, int channel, std::string_view fourMilliamp,
                                      std::string_view twentyMilliamp) {
    const std::string_view row = output == Output::A ? kOutputARow : kOutputBRow;
    // The two characters are viewed as one string so that find_first_of checks for either in one
    // pass.
    const std::string_view reserved(kReservedCharacters.data(), kReservedCharacters.size());
    // The 4 mA text is checked first, so when both texts hold a reserved character only the DC4MA
    // column is named.
    if (fourMilliamp.find_first_of(reserved) != std::string_view::npos) {
        return {{}, refusalFor(row, kFourMilliampColumn)};
    }
    if (twentyMilliamp.find_first_of(reserved) != std::string_view::npos) {
        return {{}, refusalFor(row, kTwentyMilliampColumn)};
    }
    // Output A, channel 2, "00800" and "04000" give kFactoryHead, "IA01:", "2", the separator,
    // "00800", the separator, "04000" and kCommandEnd. The channel goes in decimal, so -1 gives
    // "-1".
    std::string text(kFactoryHead);
    text += output == Output::A ? kOutputAKeyword : kOutputBKeyword;
    text += std::to_string(channel);
    text += kParameterSeparator;
    text += fourMilliamp;
    text += kParameterSeparator;
    text += twentyMilliamp;
    text += kCommandEnd;
    return {text, {}};
}

}  // namespace kt730::output
