#pragma once

#include <functional>
#include <memory>
#include <string>

#include "config/configuration.h"
#include "link/job.h"

namespace kt730::config {

// Reads a module's whole configuration, one request per section: the identification, the system
// parameters, the five device slots, the six command strings and the current outputs.
class ReadConfigurationJob : public Job {
  public:
    // `toolVersion` and `readAt` (an RFC 3339 time, asked for when the job starts) go into the
    // configuration's header.
    ReadConfigurationJob(std::string toolVersion, std::function<std::string()> readAt);

    std::string title() const override { return "Reading the module's configuration"; }
    void start(ModuleClient& client, ProgressHandler progress, EndHandler ended) override;

    // What was read; complete once the job has ended Done.
    const Configuration& configuration() const { return configuration_; }
    // How many requests a whole read takes.
    static int requestCount();

  private:
    std::string toolVersion_;
    std::function<std::string()> readAt_;
    Configuration configuration_;
    std::unique_ptr<RequestSequenceJob> sequence_;
};

}  // namespace kt730::config
