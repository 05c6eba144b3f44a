#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hart/hart_identity.h"
#include "link/clock.h"
#include "link/job.h"
#include "trend/difference.h"
#include "trend/trend_series.h"
#include "trend/value_decoding.h"

namespace kt730::trend {

// Which sources a trend reads each round.
enum class Sources { Hart, Modbus, Both };

// What a trend polls and how often.
struct TrendSettings {
    // The instrument's HART polling address (0..63); its identification gives the long address.
    int pollAddress = 0;
    // The module's device slot (0..4) whose holding registers carry the instrument's values.
    int slot = 0;
    // The module's Modbus slave address (1..247); read from the module at start when absent.
    std::optional<int> slaveAddress;
    Sources sources = Sources::Both;
    Millis interval{1000};
    // A variable is marked as differing when its Modbus value is neither between the HART values
    // read around it (as the module publishes them) nor within this of them (difference.h).
    Tolerance tolerance;
    // HART request frames as the transparent-mode tab builds them: this many preamble bytes (its
    // preamble setting plus one), the master bit, and the instrument's unique address.
    int preambles = 7;
    bool primaryMaster = true;
    // The instrument as the transparent-mode tab identified it; identified at start when absent.
    std::optional<hart::InstrumentIdentity> identity;
};

// The series a trend of `sources` records, in order: for each variable (Current, PV .. QV) its
// HART series, then its Modbus series.
std::vector<SeriesInfo> trendSeries(Sources sources);

// The time one round of requests takes on the lines at best: its bytes on the PC's line at
// `baudRate` and, for the HART request, on the module's HART loop at 1200 baud, both ways. No
// interval can be shorter.
struct RoundTime {
    Millis portLine{0};  // the round's bytes on the PC's line
    Millis hartLoop{0};  // the HART request and reply on the HART loop (none without HART)
    Millis total() const { return portLine + hartLoop; }
};
RoundTime roundTime(Sources sources, int preambles, std::int32_t baudRate);

// The smallest interval a trend of `sources` may poll at `baudRate`: the round time, rounded up
// to a tenth of a second.
Millis minimumInterval(Sources sources, int preambles, std::int32_t baudRate);

// What is wrong with `settings` for a line at `baudRate`, in a sentence the engineer can act on
// ("the interval 0.2 s is shorter than one round takes at 9600 baud (0.7 s at least)"), or an
// empty text when they can be used.
std::string checkSettings(const TrendSettings& settings, std::int32_t baudRate);

// The trend's polling: at start it reads what the rounds need (the module's slave address when
// not given and, with both sources, its polling interval; the slot's value formats and
// coefficients, the instrument's identification when not given, and its units from a first
// command 3), then runs one round each interval on the clock: a Modbus read of the slot's ten
// holding registers, then HART command 3. Each round goes to the round handler; a failed read
// leaves a gap in it and a line in the session log, and never ends the job. The job shares the
// line: the tabs' requests go out between its exchanges.
//
// With both sources a round marks a variable whose Modbus value disagrees with the HART values
// read around it (difference.h): the module republishes what it polls from the instrument once
// each polling interval, so its copy may be as old as that interval and its own poll. The HART
// read after the Modbus read and those before it, back to the copy's greatest age, bracket it.
//
// It ends Done after the round limit (when one is set), Cancelled after cancel() or a Cancelled
// exchange (the exchange in flight ends first), and Failed when what it reads at start is missing
// (no slot parameters, no instrument) or the port goes away. To pause, cancel it; to go on, start
// it again (it reads everything afresh).
class TrendJob : public Job {
  public:
    using RoundHandler = std::function<void(const Round&)>;
    using SeriesHandler = std::function<void(const std::vector<SeriesInfo>&)>;
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    // `clock` times the rounds; `wallClock` stamps them (the system clock when empty).
    TrendJob(TrendSettings settings, Clock& clock, WallClock wallClock = {});
    ~TrendJob() override;

    std::string title() const override { return "Trend"; }
    void start(ModuleClient& client, ProgressHandler progress, EndHandler ended) override;

    // Each round as it completes.
    void setRoundHandler(RoundHandler handler) { roundHandler_ = std::move(handler); }
    // The series with their units, once the start has read them (before the first round), and
    // again when the instrument names another unit. A Modbus series of a variable the module
    // scales names its unit with the factor: "m3/h*3600".
    void setSeriesHandler(SeriesHandler handler) { seriesHandler_ = std::move(handler); }
    // Ends the job Done after `rounds` rounds; 0 (the default) runs until cancelled.
    void setRoundLimit(int rounds) { roundLimit_ = rounds; }
    // What the job has to say beyond the traffic (a reply that could not be read, a gap, a unit
    // that changed), one line each: for the session log. The client notes time-outs itself.
    void setNoteHandler(std::function<void(const std::string&)> handler) {
        noteHandler_ = std::move(handler);
    }

    // Ends the job: at once while it waits for the next round, else after the exchange in flight.
    void cancel() override;

    const TrendSettings& settings() const { return settings_; }
    const std::vector<SeriesInfo>& series() const { return series_; }
    // What the start read of the slot (the formats and the scaling of its values).
    const SlotValues& slotValues() const { return slot_; }
    int roundsDone() const { return roundsDone_; }
    // How old the module's copy of the instrument's values may be (its polling interval as read
    // at the start, and its own poll): the span of HART readings a Modbus value is compared with.
    Millis modbusCopyAge() const { return history_.age(); }

  private:
    void readSystem();
    void readSlot();
    void identify();
    void readUnits();
    void nameUnits();
    void beginRounds();
    void tick();
    void runRound();
    void readHart();
    void readModbus();
    void roundDone();
    void submit(ModuleRequest request, std::function<void(const ExchangeResult&)> then);
    void end(JobEnd how, const std::string& message);
    // Ends the job when the exchange was cancelled or the port went away; true when it did.
    bool endedBy(const ExchangeResult& result, const std::string& during);
    void note(const std::string& text);
    bool hasHart() const { return settings_.sources != Sources::Modbus; }
    bool hasModbus() const { return settings_.sources != Sources::Hart; }

    TrendSettings settings_;
    Clock& clock_;
    WallClock wallClock_;
    RoundHandler roundHandler_;
    SeriesHandler seriesHandler_;
    std::function<void(const std::string&)> noteHandler_;
    int roundLimit_ = 0;

    ModuleClient* client_ = nullptr;
    ProgressHandler progress_;
    EndHandler ended_;
    std::unique_ptr<ClockTimer> timer_;
    std::shared_ptr<bool> alive_;

    std::uint8_t slave_ = 1;
    hart::InstrumentIdentity identity_;
    SlotValues slot_;
    std::vector<SeriesInfo> series_;
    std::array<std::uint8_t, 4> unitCodes_{};
    bool unitsKnown_ = false;

    bool running_ = false;     // between start and end
    bool inRound_ = false;     // a round's exchanges run
    bool due_ = false;         // the interval passed while a round ran: the next starts at once
    bool cancelling_ = false;  // cancel() came: end after the exchange in flight
    bool exchanging_ = false;  // one of the job's requests is with the client
    int roundsDone_ = 0;
    std::chrono::system_clock::time_point roundAt_;
    std::optional<HartReading> hart_;
    std::optional<std::array<double, kVariableCount>> modbus_;
    Millis modbusAt_{0};   // when the round's Modbus reply came
    HartHistory history_;  // the HART readings a Modbus value may come from
    std::vector<double> around_;
};

}  // namespace kt730::trend
