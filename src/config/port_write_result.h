#pragma once

// What a write to one module came to, port by port: what a write to several modules sums up in
// one line per port, and what a record of the write is made from.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_write_job.h"
#include "config/configuration.h"
#include "config/configuration_diff.h"
#include "config/write_plan.h"

namespace kt730::config {

enum class PortOutcome {
    Unchanged,    // the module already held the settings: nothing was sent
    Written,      // every setting that differed was written and confirmed
    Differs,      // a dry run found settings that differ; nothing was sent
    Failed,       // the module answered, but the write or its read-back failed
    Unreachable,  // the port did not open, or the module answered nothing: nothing was sent
    Cancelled,    // Ctrl+C (or stdout gone) stopped it, or it never started
};

// "unchanged", "written", "differs", "failed", "unreachable", "cancelled"
std::string_view outcomeName(PortOutcome outcome);

// How far the write's settings were read back from the module.
enum class ReadBack {
    None,      // nothing was read back (nothing written, --no-verify, or the write failed first)
    Unclear,   // only the settings whose answers were unclear (--no-verify)
    Whole,     // the whole module was read back and holds every setting
    Mismatch,  // the whole module was read back and does not hold every setting
};

struct PortWriteResult {
    std::string port;
    std::string tag;                  // from the units file; empty otherwise
    std::optional<int> slaveAddress;  // the units file's, which this module was given
    PortOutcome outcome = PortOutcome::Unreachable;
    std::optional<Configuration> asFound;  // the read before the write, once it succeeded
    std::vector<Difference> changes;       // what differed, in the write's scope, as found
    std::vector<PlannedCommand> plan;      // the set commands the differences took
    std::size_t written = 0;               // set commands sent and confirmed
    std::size_t confirmedByReading = 0;    // of those, confirmed by reading them back
    ReadBack readBack = ReadBack::None;
    std::optional<Configuration> asLeft;  // the read back after the write, when it ran
    // The write's own closing words ("wrote 12 settings and read them back"), or why it failed
    // ("value formats (DFOT2): the module refused it, answering 'ERR'. Written: ...").
    std::string verdict;
    std::string failure;  // empty unless Failed, Unreachable or Cancelled

    bool succeeded() const {
        return outcome == PortOutcome::Unchanged || outcome == PortOutcome::Written ||
               outcome == PortOutcome::Differs;
    }
};

// Takes into `result` what an ended write of `target` came to: the module as found and as read
// back (when they were read), the differences in the write's scope (`options`: the identity and
// calibration only when included, the --only sections), the set commands planned, and how many
// were written and how many of those confirmed by reading them back. The outcome, the verdict and
// the failure are the caller's, who knows how the job ended and what followed it.
void takeWriteJob(const WriteConfigurationJob& job, const Configuration& target,
                  const WriteOptions& options, PortWriteResult& result);

// The port as the summary names it: "/dev/ttyUSB1", "/dev/ttyUSB1 [pump-2, slave address 12]".
std::string portLabel(const PortWriteResult& result);

// The one line that sums up a port's write, e.g.
//   /dev/ttyUSB1 [pump-2, slave address 12]: written; 12 settings written; read back
//   /dev/ttyUSB2: failed; 3 of 12 settings written; not read back; value formats (DFOT2): ...
//   /dev/ttyUSB3: unreachable; nothing written; cannot open /dev/ttyUSB3: No such file ...
//   /dev/ttyUSB1: differs; 4 settings differ, to be written with 2 set commands; nothing sent
// The reason of a failure is made one line: a message of several lines (a port that does not
// open explains itself in paragraphs) has its lines joined.
std::string summaryLine(const PortWriteResult& result);

// `text` on one line: its lines, blank ones dropped, joined by ". " (or a blank after a line that
// ends in a stop or a colon), control characters as blanks.
std::string oneLine(std::string_view text);

}  // namespace kt730::config
