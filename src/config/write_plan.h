#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "config/configuration_section.h"

namespace kt730::config {

// What a write may change. The identity and line (the slave address, each port's baud rate and
// parity) and the calibration are left alone unless asked for; the production data never goes.
struct WriteOptions {
    bool includeIdentity = false;
    bool includeCalibration = false;
    // Only these kinds of section, when not empty (`--only`).
    std::set<SectionKind> only;
};

// One set command of a write, and what it sets.
struct PlannedCommand {
    std::string command;  // the bytes that go to the module
    std::string what;     // "device slot 2: value formats"
    Section section;
    std::string readBack;  // the query whose reply shows the setting ("QQQ#QQ2#")
    // A baud rate or parity command: the port it changes runs at new settings from then on.
    int lineOfPort = -1;  // 0 RS485 A, 1 RS485 B
};

// The set commands that make a module holding `current` hold `target`, for the settings that
// differ and the options allow, in an order the module takes them: the coefficients and the device
// slots, the command strings, the outputs, the other system settings, and last the identity and
// line (the slave address, then RS485 B, then RS485 A), since after a line command the module
// may no longer be reachable at the old settings.
std::vector<PlannedCommand> planWrite(const Configuration& current, const Configuration& target,
                                      const WriteOptions& options);

// A set or factory command's name, whole, for messages: what stands between its prefix and its
// parameters ("HART2", "CAMD41", "IA01", "RESET").
std::string commandName(std::string_view command);

}  // namespace kt730::config
