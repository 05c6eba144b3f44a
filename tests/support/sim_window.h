#pragma once

#include "support/live_window.h"
#include "support/sim_process.h"

namespace kt730::testing {

// The live window opened on the module simulator's port.
struct SimWindow : LiveWindow {
    explicit SimWindow(const SimProcess& sim) : LiveWindow(sim.device()) {}
};

}  // namespace kt730::testing
