#pragma once

#include <QString>
#include <string>

#include "link/job.h"
#include "link/module_client.h"

namespace kt730::cli {

struct JobOutcome {
    JobEnd end = JobEnd::Failed;
    std::string message;
};

// While it lives, Ctrl+C does not end the program but is noted: a runner looks at caught() a few
// times a second and cancels its work after the exchange in flight. One at a time.
class InterruptCatcher {
  public:
    InterruptCatcher();
    ~InterruptCatcher();
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;
    bool caught() const;

  private:
    void (*previous_)(int);
};

// Runs `job` on `client` to its end in the event loop, showing its progress on stderr: a bar
// that updates in place on a terminal, one line per step otherwise. Ctrl+C cancels it after the
// exchange in flight.
JobOutcome runJob(const QString& command, Job& job, ModuleClient& client);

}  // namespace kt730::cli
