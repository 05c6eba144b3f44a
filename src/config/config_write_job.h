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
// (planWrite), then reads it back and checks that it now holds them. Each set command's answer is
// whole (the line quiet after it) before the next goes out. An answer that clearly accepts the
// command confirms it; a refusal ("ERR...") stops the write at once; any other answer, or none,
// leaves the setting unconfirmed, and the job reads it back before it goes on, also without the
// final read-back: a setting neither confirmed nor read back is never reported as written. A
// failure's message says what was written, what failed and what was not sent.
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
    bool readBefore() const { return readBefore_; }
    // The module read back after the write, once it was (with verify, when the line stayed).
    const std::optional<Configuration>& after() const { return after_; }
    // The set commands planned, and how many of them went out and were acknowledged.
    const std::vector<PlannedCommand>& plan() const { return plan_; }
    std::size_t written() const { return written_; }
    // Of those, how many were confirmed by reading them back rather than by their answer.
    std::size_t readBack() const { return readBack_; }
    // A line command whose answer was unclear changed the line the tool is on: it can only be read
    // back after reopening at reopenAt(), and must be, verify or not.
    bool lineUnconfirmed() const { return lineUnconfirmed_; }
    // Set when the write changed the line the tool is on: reopen at these settings (and read
    // back there, as the write could not).
    const std::optional<PortSettings>& reopenAt() const { return reopenAt_; }

  private:
    void planAndSend();
    void sendNext();
    void answered(const ExchangeResult& result);
    void readBackUnconfirmed(const std::string& why);
    void advance();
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
    std::optional<Configuration> after_;
    bool readBefore_ = false;
    std::vector<PlannedCommand> plan_;
    std::size_t written_ = 0;
    std::size_t readBack_ = 0;
    bool lineUnconfirmed_ = false;
    std::string unconfirmedLine_;
    std::optional<PortSettings> reopenAt_;
};

// The module's answer to a set command that refuses it: "ERR...".
bool isRefusal(std::string_view answer);
// An answer that clearly accepts `command`: "OK", or "OK" and the command's name (whole, or
// without its slot and row digits: "OK HART" for "QQS#HART2:..."), blanks and line ends around it
// aside. The module's documentation does not define the answer's text: this is our assumption,
// and any other answer leaves the setting unconfirmed.
bool isAcceptance(std::string_view answer, std::string_view command);

}  // namespace kt730::config
