#pragma once

#include <memory>
#include <string>

#include "link/job.h"
#include "link/module_client.h"
#include "link/serial_port.h"

namespace kt730 {

// The modem lines a job that opens the port itself switches on at each opening, as Open does
// with the COM_DTR and COM_RTS boxes: a converter powered from the port needs them to answer.
struct LineControl {
    bool dtr = false;
    bool rts = false;
};

// Where a tab or a job's dialog starts a job in the window: the window holds the line for it,
// shows its progress with a Cancel and gives the line back to the tabs when it ends.
class JobHost {
  public:
    virtual ~JobHost() = default;
    // Starts `job` on the open port. Refused, with a message box that says why, when the port is
    // closed or another job runs; gives whether it started.
    virtual bool startJob(std::unique_ptr<Job> job) = 0;
    virtual bool jobRunning() const = 0;

    // Starts `job`, which opens the port itself at each line setting it tries (a search for the
    // module's settings, through changeLine()): it starts with the port closed and leaves it
    // closed. Refused, with a message box that says why, when the port is open or another job
    // runs; gives whether it started.
    virtual bool startJobOnOwnLine(std::unique_ptr<Job> job, LineControl lines) = 0;
    // For the job started by startJobOnOwnLine(): closes the port and opens it at `settings`; the
    // job's client then runs at their baud rate. Gives that client, or null with `error` set.
    virtual ModuleClient* changeLine(const PortSettings& settings, std::string& error) = 0;
    // Ends the running job after the exchange in flight, as the job bar's Cancel does.
    virtual void cancelJob() = 0;
};

}  // namespace kt730
