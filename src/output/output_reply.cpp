/*
 * Reads the calibration read-back and present value replies. Each parse first checks that the
 * reply holds its query keyword. It then finds each output's marker with findMarker and takes
 * fixed-width fields at set offsets through replyDigit and replyChars. Output A is read before
 * output B, and a UserError from a channel character ends the reading, keeping the message.
 */
#include "output/output_reply.h"

#include "link/reply_fields.h"
#include "link/user_error.h"

namespace kt730::output {

namespace {

constexpr std::string_view kCalibrationReplyMarker = "QX2";
constexpr std::string_view kOutputAMarker = "IA01:";
constexpr std::string_view kOutputBMarker = "IB01:";
// Offsets from the marker's first character; one separator character stands between the fields.
constexpr std::size_t kChannelAt = 5;
constexpr std::size_t kFourMilliampAt = 7;
constexpr std::size_t kTwentyMilliampAt = 13;
constexpr std::size_t kCalibrationLength = 5;

constexpr std::string_view kPresentValuesMarker = "QX3";
constexpr std::string_view kValueAMarker = "AVAL:";
constexpr std::string_view kValueBMarker = "BVAL:";
constexpr std::size_t kValueAt = 5;
constexpr std::size_t kValueLength = 9;

// The output after `marker`, or nothing when the marker is missing. Throws the conversion error
// for a channel character that is not a digit.
std::optional<OutputSettings> readOutput(std::string_view reply, std::string_view marker) {
    const auto at = findMarker(reply, marker);
    if (!at) return std::nullopt;
    OutputSettings settings;
    // The channel is read before the two values, so a throw here returns no settings for this
    // output.
    settings.channel = replyDigit(reply, *at + kChannelAt);
    settings.fourMilliamp = replyChars(reply, *at + kFourMilliampAt, kCalibrationLength);
    settings.twentyMilliamp = replyChars(reply, *at + kTwentyMilliampAt, kCalibrationLength);
    return settings;
}

std::optional<std::string> readValue(std::string_view reply, std::string_view marker) {
    const auto at = findMarker(reply, marker);
    if (!at) return std::nullopt;
    return std::string(replyChars(reply, *at + kValueAt, kValueLength));
}

}  // namespace

CalibrationReply parseCalibrationReply(std::string_view reply) {
    CalibrationReply result;
    if (!findMarker(reply, kCalibrationReplyMarker)) return result;
    try {
        // When A's channel throws, `a` stays absent and B is never read. When B's channel throws,
        // A is kept.
        result.a = readOutput(reply, kOutputAMarker);
        result.b = readOutput(reply, kOutputBMarker);
    } catch (const UserError& e) {
        result.channelError = e.what();
    }
    return result;
}

PresentValues parsePresentValues(std::string_view reply) {
    if (!findMarker(reply, kPresentValuesMarker)) return {};
    // Each value marker is searched on its own, so a missing "AVAL:" leaves only `a` absent.
    return {readValue(reply, kValueAMarker), readValue(reply, kValueBMarker)};
}

}  // namespace kt730::output
