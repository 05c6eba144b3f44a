#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/config_read_job.h"
#include "config/configuration.h"
#include "config/write_plan.h"
#include "link/job.h"
#include "link/serial_port.h"

namespace kt730::config {

// Writes a configuration to a module: reads the module first, sends only the settings that differ
// (planWrite), then reads it back and checks that it now holds them. A set command that the
// module refuses ("ERR") or leaves unanswered stops the write at once; the message says what was
// written, what failed and what was not sent.
class WriteConfigurationJob : public Job {
  public:
    struct Options {
        WriteOptions write;
        bool verify = true;
        bool dryRun = false;  // read and plan only; no set command goes out
        // The PC's line: a baud rate or parity command for the module's port that runs at these
        // settings now changes the line under the tool, which must then reopen at the new ones.
        PortSettings line;
    };

    WriteConfigurationJob(Configuration target, Options options, std::string toolVersion);

    std::string title() const override;
    void start(ModuleClient& client, ProgressHandler progress, EndHandler ended) override;

    // The module's configuration before the write, once read.
    const Configuration& before() const { return before_; }
    // The set commands planned, and how many of them went out and were acknowledged.
    const std::vector<PlannedCommand>& plan() const { return plan_; }
    std::size_t written() const { return written_; }
    // Set when the write changed the line the tool is on: reopen at these settings (and read
    // back there, as the write could not).
    const std::optional<PortSettings>& reopenAt() const { return reopenAt_; }

  private:
    void planAndSend();
    void sendNext();
    void verify();
    std::string progressText() const;
    void fail(const std::string& why);

    Configuration target_;
    Options options_;
    std::string toolVersion_;
    ModuleClient* client_ = nullptr;
    ProgressHandler progress_;
    EndHandler ended_;
    std::unique_ptr<ReadConfigurationJob> read_;
    Configuration before_;
    std::vector<PlannedCommand> plan_;
    std::size_t written_ = 0;
    std::optional<PortSettings> reopenAt_;
};

// The text of a module's answer to a set command that refuses it.
bool isRefusal(std::string_view answer);

}  // namespace kt730::config
