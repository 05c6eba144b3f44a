#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/headless_line.h"
#include "config/config_write_job.h"
#include "config/configuration.h"
#include "config/port_write_result.h"

namespace kt730::config {

// One module of a write to several: its line, and what the units file gives it.
struct PortTarget {
    PortSettings line;
    std::string tag;
    std::optional<int> slaveAddress;  // written instead of the file's (with the identity)
};

// Writes `target` to the module on each port, each on its own line and all on this thread's event
// loop, at most `jobs` at a time, each with the single write's rules (`options`; its line is each
// port's own). A port that fails never stops the others. Progress goes to stderr, one line per
// event, each naming its port; Ctrl+C cancels every write after its exchange in flight, and a
// port not yet started ends as cancelled. `prepare` readies each port's line before any opens
// (its traffic log); when it fails for one, the message is on stderr, nothing is opened and
// nothing is given back. The results come in the ports' order.
std::optional<std::vector<PortWriteResult>> writeToPorts(
    const QString& command, const Configuration& target,
    const WriteConfigurationJob::Options& options, const std::vector<PortTarget>& ports, bool dtr,
    bool rts, std::size_t jobs,
    const std::function<std::optional<std::string>(cli::HeadlessLine&)>& prepare);

// The exit status of a write to several modules: 2 when any port did not succeed, else 1 when a
// dry run found differences on any, else 0.
int bulkExitStatus(const std::vector<PortWriteResult>& results);

}  // namespace kt730::config
