#pragma once

#include <memory>

#include "link/job.h"

namespace kt730 {

// Where a tab or a job's dialog starts a job in the window: the window holds the line for it,
// shows its progress with a Cancel and gives the line back to the tabs when it ends.
class JobHost {
  public:
    virtual ~JobHost() = default;
    // Starts `job` on the open port. Refused, with a message box that says why, when the port is
    // closed or another job runs; gives whether it started.
    virtual bool startJob(std::unique_ptr<Job> job) = 0;
    virtual bool jobRunning() const = 0;
};

}  // namespace kt730
