/*
 * Runs the parts of a commissioning record as a chain of sub-jobs, each started from the end
 * callback of the one before it: first the configuration read, then the optional HART scan, then
 * one trend job per enabled device slot. The check's results build up in `check_`: `addRound` runs
 * on every trend round, and `judge` runs once a slot's trend ends, after which `checkSlot` moves
 * on to the next index. `end` reports one outcome however many paths reach it, and `record` copies
 * what was read into a CommissioningRecord.
 */
#include "record/record_job.h"

#include <utility>

namespace kt730::record {

namespace {

// HART requests of the check as the trend sends them by default: the HART tab's six preamble
// bytes and one, as the primary master.
constexpr int kCheckPreambles = 7;

}  // namespace

// A round's values interleave the two sources: variable v has HART at 2v and Modbus at 2v+1, so
// variable 2 reads indexes 4 and 5. A source that answered updates its last value on its own, but
// a round counts as read only when both answered, and only such a round can count as differing.
void addRound(CheckedSlot& slot, const trend::Round& round) {
    // The variables are made on first use, one per trend variable in enum order, so index v stays
    // the trend's variable number.
    if (slot.variables.empty()) {
        for (int v = 0; v < trend::kVariableCount; ++v) {
            CheckedVariable variable;
            variable.name = std::string(trend::variableName(static_cast<trend::Variable>(v)));
            slot.variables.push_back(std::move(variable));
        }
    }
    for (std::size_t v = 0; v < slot.variables.size(); ++v) {
        CheckedVariable& variable = slot.variables[v];
        const std::size_t hart = 2 * v;
        const std::size_t modbus = 2 * v + 1;
        if (modbus >= round.values.size()) continue;
        const auto& h = round.values[hart];
        const auto& m = round.values[modbus];
        if (h) variable.lastHart = *h;
        if (m) variable.lastModbus = *m;
        if (!h || !m) continue;
        ++variable.roundsRead;
        if (v < round.differs.size() && round.differs[v]) ++variable.roundsDiffering;
    }
}

// A difference outranks everything: one differing round fails the variable even if other rounds
// were missed. Otherwise, with rounds 10, 0 read gives NotRead, 7 read gives Incomplete and 10
// read gives Pass.
void judge(CheckedSlot& slot, int rounds) {
    for (CheckedVariable& v : slot.variables) {
        if (v.roundsDiffering > 0) {
            v.result = CheckResult::Fail;
        } else if (v.roundsRead == 0) {
            v.result = CheckResult::NotRead;
        } else if (v.roundsRead < rounds) {
            v.result = CheckResult::Incomplete;
        } else {
            v.result = CheckResult::Pass;
        }
    }
}

RecordJob::RecordJob(RecordOptions options, Clock& clock, std::string toolVersion,
                     std::function<std::string()> now)
    : options_(options),
      clock_(clock),
      toolVersion_(std::move(toolVersion)),
      now_(std::move(now)) {}

RecordJob::~RecordJob() = default;

void RecordJob::start(ModuleClient& client, ProgressHandler progress, EndHandler ended) {
    client_ = &client;
    progress_ = std::move(progress);
    ended_ = std::move(ended);
    // Cleared so that a flag from an earlier run does not end this run at its first slot.
    cancelled_ = false;
    read_ = std::make_unique<config::ReadConfigurationJob>(toolVersion_, now_);
    // Any outcome but Done passes straight to `end`. On Done the configuration is copied before
    // the scan, because `beginCheck` picks the slots from it.
    read_->start(client, progress_, [this](JobEnd how, const std::string& message) {
        if (how != JobEnd::Done) {
            end(how, message);
            return;
        }
        configuration_ = read_->configuration();
        scan();
    });
}

void RecordJob::cancel() {
    // `running_` is set only while a slot's trend runs; at any other time only the flag records
    // the cancel, and `checkSlot` reads it.
    cancelled_ = true;
    if (running_ != nullptr) running_->cancel();
}

void RecordJob::scan() {
    if (!options_.hartScan) {
        beginCheck();
        return;
    }
    scan_ = std::make_unique<find::HartScanJob>(kScanFirst, kScanLast, kScanPreambles, true);
    scan_->start(*client_, progress_, [this](JobEnd how, const std::string& message) {
        if (how != JobEnd::Done) {
            // The message of a failed scan is prefixed so that the end message names the scan; a
            // cancel keeps its message as given.
            end(how, how == JobEnd::Failed ? "the HART scan failed: " + message : message);
            return;
        }
        instruments_ = scan_->entries();
        beginCheck();
    });
}

void RecordJob::beginCheck() {
    // With zero or fewer rounds `check_` stays empty, so the record has no check.
    if (options_.checkRounds <= 0) {
        end(JobEnd::Done, "read the module");
        return;
    }
    check_ = Check{};
    check_->rounds = options_.checkRounds;
    check_->tolerance = options_.tolerance;
    slots_.clear();
    // Slots are listed in ascending order, and each is checked against the instrument at the
    // polling address of its own number.
    for (int n = 0; n < config::kDeviceSlots; ++n) {
        if (configuration_.devices[static_cast<std::size_t>(n)].enabled) slots_.push_back(n);
    }
    checkSlot(0);
}

void RecordJob::checkSlot(std::size_t index) {
    if (cancelled_) {
        end(JobEnd::Cancelled, "cancelled during the check");
        return;
    }
    if (index >= slots_.size()) {
        // An example: three slots give "checked 3 device slots".
        end(JobEnd::Done, slots_.empty()
                              ? "read the module; no device slot is enabled to check"
                              : "read the module and checked " + std::to_string(slots_.size()) +
                                    " device slot" + (slots_.size() == 1 ? "" : "s"));
        return;
    }
    const int n = slots_[index];
    // The slot's entry is pushed before its trend starts, and the handlers below write to
    // `back()`. This holds because slots run one at a time.
    check_->slotChecks.push_back(CheckedSlot{n, n, {}, {}});
    trend::TrendSettings settings;
    settings.pollAddress = n;
    settings.slot = n;
    settings.slaveAddress = configuration_.system.slaveAddress;
    settings.sources = trend::Sources::Both;
    settings.preambles = kCheckPreambles;
    // The shortest interval the trend allows for both sources at these preambles and the client's
    // baud rate.
    settings.interval =
        trend::minimumInterval(settings.sources, settings.preambles, client_->baudRate());
    settings.tolerance = options_.tolerance;
    // Each trend job is kept rather than replaced, because its end handler calls `checkSlot` while
    // it is still running.
    trends_.push_back(std::make_unique<trend::TrendJob>(settings, clock_));
    trend::TrendJob& job = *trends_.back();
    running_ = &job;
    job.setRoundLimit(options_.checkRounds);
    job.setRoundHandler([this](const trend::Round& round) {
        CheckedSlot& slot = check_->slotChecks.back();
        addRound(slot, round);
        if (progress_) {
            progress_({running_->roundsDone(), options_.checkRounds,
                       "Checking device slot " + std::to_string(slot.slot) + ": round " +
                           std::to_string(running_->roundsDone()) + " of " +
                           std::to_string(options_.checkRounds)});
        }
    });
    job.setSeriesHandler([this](const std::vector<trend::SeriesInfo>& series) {
        CheckedSlot& slot = check_->slotChecks.back();
        // The series may arrive before any round. An empty round makes the variables without
        // reading a value, so the units have a place. Only HART series set a unit.
        if (slot.variables.empty()) addRound(slot, trend::Round{});
        for (const trend::SeriesInfo& s : series) {
            if (s.source != trend::Source::Hart) continue;
            const auto v = static_cast<std::size_t>(s.variable);
            if (v < slot.variables.size()) slot.variables[v].unit = s.unit;
        }
    });
    if (progress_) {
        progress_({0, options_.checkRounds,
                   "Checking device slot " + std::to_string(n) +
                       " against the instrument at "
                       "polling address " +
                       std::to_string(n)});
    }
    job.start(*client_, nullptr, [this, index](JobEnd how, const std::string& message) {
        running_ = nullptr;
        CheckedSlot& slot = check_->slotChecks.back();
        // A cancel, from the trend or from the flag, ends the whole job without judging the slot.
        // A failed trend is kept as the slot's problem and is judged, so the check goes on with
        // the next slot.
        if (how == JobEnd::Cancelled || cancelled_) {
            end(JobEnd::Cancelled,
                "cancelled during the check of device slot " + std::to_string(slot.slot));
            return;
        }
        if (how == JobEnd::Failed) {
            slot.problem = message;
        }
        judge(slot, options_.checkRounds);
        checkSlot(index + 1);
    });
}

void RecordJob::end(JobEnd how, const std::string& message) {
    // `ended_` is moved out and cleared before the call, so each run reports once and any later
    // call returns here.
    if (!ended_) return;
    EndHandler ended = std::move(ended_);
    ended_ = nullptr;
    ended(how, message);
}

CommissioningRecord RecordJob::record(const LineUsed& line, const EngineerFields& engineer) const {
    CommissioningRecord r;
    // The time and tool version come from the configuration read. `instruments` and `check` stay
    // empty for parts that did not run.
    r.madeAt = configuration_.readAt;
    r.toolVersion = configuration_.toolVersion;
    r.line = line;
    r.engineer = engineer;
    r.asFound = configuration_;
    r.instruments = instruments_;
    r.check = check_;
    return r;
}

}  // namespace kt730::record
