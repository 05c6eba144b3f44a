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

// While it lives, Ctrl+C, a SIGTERM (kill, timeout, a service's stop) and a SIGHUP (the terminal
// closed) do not end the program but are noted: a runner looks at caught() a few times a second
// and cancels its work after the exchange in flight, so a module is never left in the middle of a
// command and a file never ends inside a line. One at a time.
class InterruptCatcher {
  public:
    InterruptCatcher();
    ~InterruptCatcher();
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;
    bool caught() const;

  private:
    void (*previousInterrupt_)(int);
    void (*previousTerminate_)(int);
    void (*previousHangUp_)(int);
};

// Runs `job` on `client` to its end in the event loop, showing its progress on stderr: a bar
// that updates in place on a terminal, one line per step otherwise. Ctrl+C cancels it after the
// exchange in flight.
JobOutcome runJob(const QString& command, Job& job, ModuleClient& client);

}  // namespace kt730::cli
