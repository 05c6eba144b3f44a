#pragma once

#include <string>
#include <string_view>

namespace kt730::output {

// The module's two 4-20 mA current outputs.
enum class Output { A, B };

// The query keywords (after "QQQ#"): both outputs' channel and calibration read back, and both
// outputs' present values.
inline constexpr std::string_view kCalibrationQueryKeyword = "QX2";
inline constexpr std::string_view kPresentValuesQueryKeyword = "QX3";

// The factory command that sets one output, or why it cannot be sent.
struct CalibrationCommand {
    std::string text;     // the command, when `refusal` is empty
    std::string refusal;  // the message to show instead; nothing is to be sent
};

// "KVRTNB#IA01:" (or "IB01:") channel "," 4 mA text "," 20 mA text "#". The channel is the list's
// item index in decimal, "-1" with no item selected; the calibration texts go as typed, any length
// and empty included. A text holding "," or "#" would end a field or the command early on the
// module's side and calibrate the output with the wrong values, so it is refused with a message
// naming the field.
CalibrationCommand calibrationCommand(Output output, int channel, std::string_view fourMilliamp,
                                      std::string_view twentyMilliamp);

}  // namespace kt730::output
