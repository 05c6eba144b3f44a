/*
 * Words the outcome of a set or factory command for the log and the status bar, quoting the answer
 * through barText and giving the wait in seconds or milliseconds.
 */
#include "log/set_report.h"

#include "log/log_entry.h"

namespace kt730::sessionlog {

namespace {
constexpr Millis::rep kMillisPerSecond = 1000;
}  // namespace

std::string setAnsweredText(std::string_view name, std::span<const std::uint8_t> answer) {
    return std::string(name) + ": the module answered '" + barText(answer) + "'";
}

std::string setUnansweredText(std::string_view name, Millis waited) {
    const Millis::rep ms = waited.count();
    // Whole seconds read as seconds: 3000 ms gives "3 s", 2500 ms gives "2500 ms", and 0 gives "0
    // s".
    const std::string wait = ms % kMillisPerSecond == 0
                                 ? std::to_string(ms / kMillisPerSecond) + " s"
                                 : std::to_string(ms) + " ms";
    return std::string(name) + ": no answer in " + wait;
}

}  // namespace kt730::sessionlog
