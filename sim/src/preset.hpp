// A module whose every setting is a pseudo-random but valid value, the same
// for the same seed on every platform, so that a tool can be seen to read a
// whole configuration and write it to another module.
#pragma once

#include <cstdint>

#include "module_state.hpp"

namespace kt730sim {

// Every value lies within what the module's set and factory commands accept.
// The instrument's polling address lies outside the state and stays as it is.
ModuleState presetModuleState(std::uint32_t seed);

}  // namespace kt730sim
