#pragma once

#include <functional>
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

// How a job holds the line while it runs.
struct JobLine {
    enum class Use {
        // The job has the open port to itself: the tabs' sending buttons wait until it ends.
        Held,
        // The tabs stay usable (a trend polling at its own interval): a request a tab sends goes
        // out after the job's exchange in flight, its reply is the tab's, and the job's next
        // request waits until the tab's exchange has ended.
        Shared,
        // The job opens the port itself at each line setting it tries (a search for the module's
        // settings, through changeLine()), switching on `lines` at each opening: it starts with
        // the port closed and leaves it closed.
        Own,
    };
    Use use = Use::Held;
    LineControl lines;  // for Own

    static JobLine held() { return {}; }
    static JobLine shared() { return {Use::Shared, {}}; }
    static JobLine own(LineControl lines) { return {Use::Own, lines}; }
};

// What the one who starts a job learns of it: each step (as the runner's bar shows it too), and
// its end, exactly once, after the line is back with the tabs (so that the caller may start
// another job, or read what the job kept). Either may be empty. Every end leaves a line in the
// status bar that says how the job ended; `ended` may put a more telling one in its place.
struct JobWatch {
    Job::ProgressHandler progress;
    Job::EndHandler ended;
    // `ended` shows a failure's box itself (naming what a write changed and what not), in place
    // of the host's box with the job's message.
    bool reportsFailure = false;
};

// Where a tab or a job's dialog starts a job in the window: the window holds the line for it,
// shows its progress with a Cancel and gives the line back to the tabs when it ends.
class JobHost {
  public:
    virtual ~JobHost() = default;
    // Starts `job`, holding the line as `line` says. The host keeps the job until its end; the
    // caller may keep it too, to read what it found. Refused, with a message box that says why,
    // when the port is closed (open, for an Own line) or another job runs; gives whether it
    // started. A job refused never calls `watch`.
    virtual bool startJob(std::shared_ptr<Job> job, JobLine line, JobWatch watch) = 0;
    virtual bool jobRunning() const = 0;

    // For a job on its own line: closes the port and opens it at `settings`; the job's client
    // then runs at their baud rate. Gives that client, or null with `error` set.
    virtual ModuleClient* changeLine(const PortSettings& settings, std::string& error) = 0;
    // Ends the running job after the exchange in flight, as the job bar's Cancel does: a job that
    // waits between requests of its own ends at once.
    virtual void cancelJob() = 0;
};

}  // namespace kt730
