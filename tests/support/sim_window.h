#pragma once

#include "support/live_window.h"
#include "support/sim_process.h"

namespace kt730::testing {

// The live window opened on the module simulator's port.
struct SimWindow : LiveWindow {
    explicit SimWindow(const SimProcess& sim) : LiveWindow(sim.device()) {}
};

// One engineer's session against the simulator: the simulator started with `options`, then the
// live window opened on its port; the window goes before the simulator ends. device() is empty
// when the simulator did not start.
struct SimSession : SimProcess, SimWindow {
    explicit SimSession(const QStringList& options = {})
        : SimProcess(options), SimWindow(static_cast<const SimProcess&>(*this)) {}
};

}  // namespace kt730::testing
