#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "link/clock.h"

namespace kt730::sessionlog {

// What the status bar and the session log say of a set or factory command once its answer came
// or did not: "Set slave address: the module answered 'OK ADR'", the answer quoted as received
// with the bytes a log line shows as "." shown so here too.
std::string setAnsweredText(std::string_view name, std::span<const std::uint8_t> answer);
// "Set slave address: no answer in 3 s" (in ms where the wait is not whole seconds).
std::string setUnansweredText(std::string_view name, Millis waited);

}  // namespace kt730::sessionlog
