#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/config_read_job.h"
#include "find/hart_scan_job.h"
#include "link/clock.h"
#include "link/job.h"
#include "record/commissioning_record.h"
#include "trend/trend_job.h"

namespace kt730::record {

// What a record holds beyond the module's configuration.
struct RecordOptions {
    bool hartScan = false;  // the instruments at HART polling addresses 0..15
    int checkRounds = 0;    // rounds of the HART-against-Modbus check per enabled slot; 0: none
    trend::Tolerance tolerance;
};

// The HART polling addresses the record's scan covers, as `hart-scan` does by default.
inline constexpr int kScanFirst = 0;
inline constexpr int kScanLast = 15;
inline constexpr int kScanPreambles = 5;
// The most check rounds a record takes (an hour's worth at the slowest line).
inline constexpr int kMostCheckRounds = 1000;

// Reads what a commissioning record holds of the module: its whole configuration, then with
// `hartScan` the instruments (the module must be in transparent mode, or the job fails), then
// with `checkRounds` the check of each enabled device slot against the instrument at the polling
// address of its number: that many rounds of the trend's Modbus read and HART command 3, each
// variable compared as the trend compares them. A slot that cannot be checked (no instrument
// answers there) is recorded as such; the check goes on with the next. It ends Done with
// everything read, Failed when the configuration or the scan cannot be read, Cancelled on cancel.
class RecordJob : public Job {
  public:
    RecordJob(RecordOptions options, Clock& clock, std::string toolVersion,
              std::function<std::string()> now);
    ~RecordJob() override;

    std::string title() const override { return "Making the commissioning record"; }
    void start(ModuleClient& client, ProgressHandler progress, EndHandler ended) override;
    void cancel() override;

    // What was read; whole once the job ended Done.
    const config::Configuration& configuration() const { return configuration_; }
    const std::optional<std::vector<find::ScanEntry>>& instruments() const { return instruments_; }
    const std::optional<Check>& check() const { return check_; }

    // The record of what was read, with the engineer's fields and the line it was read over.
    CommissioningRecord record(const LineUsed& line, const EngineerFields& engineer) const;

  private:
    void scan();
    void beginCheck();
    void checkSlot(std::size_t index);
    void end(JobEnd how, const std::string& message);

    RecordOptions options_;
    Clock& clock_;
    std::string toolVersion_;
    std::function<std::string()> now_;
    ModuleClient* client_ = nullptr;
    ProgressHandler progress_;
    EndHandler ended_;
    // Each part's job is kept to the end: its end call runs the next part from within it.
    std::unique_ptr<config::ReadConfigurationJob> read_;
    std::unique_ptr<find::HartScanJob> scan_;
    std::vector<std::unique_ptr<trend::TrendJob>> trends_;
    trend::TrendJob* running_ = nullptr;
    bool cancelled_ = false;

    config::Configuration configuration_;
    std::optional<std::vector<find::ScanEntry>> instruments_;
    std::optional<Check> check_;
    std::vector<int> slots_;  // the enabled device slots to check
};

// Adds `round` of a check's trend (both sources, series as trendSeries gives them) to `slot`'s
// variables (made on the first round, Current .. QV).
void addRound(CheckedSlot& slot, const trend::Round& round);
// Sets each variable's result once its rounds are in.
void judge(CheckedSlot& slot, int rounds);

}  // namespace kt730::record
