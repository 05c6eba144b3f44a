#include "output/output_commands.h"

namespace kt730::output {

namespace {

constexpr std::string_view kOutputAPrefix = "KVRTNB#IA01:";
constexpr std::string_view kOutputBPrefix = "KVRTNB#IB01:";
constexpr std::string_view kFieldSeparator = ",";
constexpr std::string_view kCommandEnd = "#";
// What would end a field or the command early.
constexpr std::string_view kReservedCharacters = ",#";

// The names the engineer sees: the row label and the column heading.
constexpr std::string_view kOutputARow = "IADOUT";
constexpr std::string_view kOutputBRow = "IBDOUT";
constexpr std::string_view kFourMilliampColumn = "DC4MA";
constexpr std::string_view kTwentyMilliampColumn = "DC20MA";

std::string refusalFor(std::string_view row, std::string_view column) {
    return "The " + std::string(row) + " " + std::string(column) +
           R"( value must not contain "," or "#".)";
}

}  // namespace

CalibrationCommand calibrationCommand(Output output, int channel, std::string_view fourMilliamp,
                                      std::string_view twentyMilliamp) {
    const std::string_view row = output == Output::A ? kOutputARow : kOutputBRow;
    if (fourMilliamp.find_first_of(kReservedCharacters) != std::string_view::npos) {
        return {{}, refusalFor(row, kFourMilliampColumn)};
    }
    if (twentyMilliamp.find_first_of(kReservedCharacters) != std::string_view::npos) {
        return {{}, refusalFor(row, kTwentyMilliampColumn)};
    }
    std::string text(output == Output::A ? kOutputAPrefix : kOutputBPrefix);
    text += std::to_string(channel);
    text += kFieldSeparator;
    text += fourMilliamp;
    text += kFieldSeparator;
    text += twentyMilliamp;
    text += kCommandEnd;
    return {text, {}};
}

}  // namespace kt730::output
