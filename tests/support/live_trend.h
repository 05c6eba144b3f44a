#pragma once

#include "support/live_window.h"
#include "trend/trend_job.h"
#include "trend/trend_window.h"

namespace kt730::testing {

// The Trend window on the live window's runner and line, as Ctrl+T makes it, shown; the line at
// 9600 baud and the trend's HART settings its own rather than the tab's. The main window owns it.
inline trend::TrendWindow* openTrend(LiveWindow& w) {
    auto* trend = new trend::TrendWindow(trend::TrendContext{
                                             w.window.jobs(),
                                             w.window.engine().messages(),
                                             w.window.engine().observers(),
                                             [&w] { return w.port.isOpen(); },
                                             [] { return 9600; },
                                             {},
                                             trend::modulePoller(w.clock),
                                         },
                                         &w.window);
    trend->show();
    return trend;
}

}  // namespace kt730::testing
