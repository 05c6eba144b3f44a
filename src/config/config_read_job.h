#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "link/job.h"

namespace kt730::config {

// One query of a configuration read: the command, the marker its reply holds, and the reader that
// takes its part of the configuration out of the reply.
struct ConfigurationQuery {
    std::string command;  // "QQQ#QQ3#"
    std::string marker;   // "QQ": the reply's burst holds it; earlier bursts are skipped
    std::string what;     // "Reading device slot 3"
    // Reads the reply into its part of the configuration; gives what was wrong ("" when nothing).
    std::function<std::string(std::string_view, Configuration&)> read;
    // The reply holds everything `read` reads, so nothing more of it need be awaited. A reply whose
    // end this cannot tell ends after the module's quiet time.
    std::function<bool(std::string_view)> holdsAll;

    // The request, with a reader that ends the reply as soon as it holds all, and calls a reply
    // that `read` cannot take cut short or garbled (tried again, never taken).
    ModuleRequest request() const;
    // Why the exchange did not give a reply that was read: "the reply to QQQ#QQ3# could not be
    // read: device slot 3: ..." for a reply that came, "Reading device slot 3: no reply in time"
    // for none.
    std::string failure(const ExchangeResult& result) const;
};

// The queries of a whole read, in order: the identification, the system parameters, the five
// device slots, the six command strings and the current outputs.
std::vector<ConfigurationQuery> configurationQueries();

// The query among configurationQueries() whose command is `command`, or none.
const ConfigurationQuery* findConfigurationQuery(std::string_view command);

// What a read could not give, as notes ("the production data is unknown: ..."): the values that
// `configuration` holds as unknown. The read's summary ends with them.
std::vector<std::string> unknownNotes(const Configuration& configuration);

// Reads a module's whole configuration, one request per section.
class ReadConfigurationJob : public Job {
  public:
    // `toolVersion` and `readAt` (an RFC 3339 time, asked for when the job starts) go into the
    // configuration's header.
    ReadConfigurationJob(std::string toolVersion, std::function<std::string()> readAt);
    ~ReadConfigurationJob() override;

    std::string title() const override { return "Reading the module's configuration"; }
    void start(ModuleClient& client, ProgressHandler progress, EndHandler ended) override;

    // What was read; complete once the job has ended Done.
    const Configuration& configuration() const { return configuration_; }
    // Whether any bytes came back from the module, a reply that could not be read included.
    bool moduleAnswered() const { return answered_; }
    // How many requests a whole read takes.
    static int requestCount();

  private:
    void next(std::size_t index);

    std::string toolVersion_;
    std::function<std::string()> readAt_;
    Configuration configuration_;
    bool answered_ = false;
    std::vector<ConfigurationQuery> queries_;
    ModuleClient* client_ = nullptr;
    ProgressHandler progress_;
    EndHandler ended_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kt730::config
