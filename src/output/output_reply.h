#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kt730::output {

// One output as the read-back reply gives it. Each field holds the characters the reply has: a
// reply that ends inside a calibration value gives fewer than five, one that ends before it none.
struct OutputSettings {
    std::optional<int> channel;  // the channel digit 0..9; absent when the reply ends before it
    std::string fourMilliamp;
    std::string twentyMilliamp;
};

// The read-back reply to "QQQ#QX2#": each output whose marker ("IA01:", "IB01:") stands in the
// reply. A channel character other than a digit ends the reading there: that output and any
// after it are absent, and `channelError` holds the integer conversion message.
struct CalibrationReply {
    std::optional<OutputSettings> a;
    std::optional<OutputSettings> b;
    std::string channelError;
};

// Nothing when the reply does not hold "QX2". Each marker is searched from the reply's start;
// after it come the channel digit at 5, the 4 mA value at 7..11 and the 20 mA value at 13..17.
CalibrationReply parseCalibrationReply(std::string_view reply);

// The present output values from the reply to "QQQ#QX3#": nine characters after "AVAL:" and after
// "BVAL:" (fewer where the reply ends). Nothing when the reply does not hold "QX3".
struct PresentValues {
    std::optional<std::string> a;
    std::optional<std::string> b;
};
PresentValues parsePresentValues(std::string_view reply);

}  // namespace kt730::output
