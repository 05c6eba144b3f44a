/*
 * Drives a trend as a chain of exchanges on a ModuleClient, each started from the reply to the one
 * before. The chain runs through the module's system query (slave address and polling interval),
 * the device slot's value formats, the instrument's identification and a first command 3 for its
 * units, then the rounds. A timer ticks at the interval; a round reads the Modbus slot first and
 * then HART command 3, and roundDone builds the row, judges each variable against the HART
 * readings kept in the history and hands the row on. Each reply callback holds the shared `alive_`
 * flag, so replies that come after the job is destroyed or started again do nothing. `end` calls
 * the end handler at most once per start, and trendSeries, roundTime, minimumInterval and
 * checkSettings need no running job.
 */
#include "trend/trend_job.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "diag/modbus_request.h"
#include "hart/hart_frame.h"
#include "hart/hart_reply.h"
#include "link/command_language.h"
#include "link/reply_shape.h"
#include "link/user_error.h"
#include "modbusmap/device_commands.h"
#include "system/system_commands.h"
#include "system/system_reply.h"

namespace kt730::trend {

namespace {

constexpr std::int32_t kHartLoopBaud = 1200;  // the module's HART loop runs at HART's own rate
constexpr std::uint8_t kIdentifyCommand = 0;
constexpr std::uint8_t kReadVariablesCommand = 3;
// Keeps an address's low six bits, 0 to 63, for the short frame's address byte.
constexpr std::uint8_t kPollAddressMask = 0x3F;
// Command 3: its request body (delimiter, five address bytes, command, byte count) and check
// byte; its reply with five preamble bytes, delimiter, five address bytes, command, byte count,
// 26 data bytes and the check byte.
constexpr std::size_t kVariablesRequestBody = 8;
// 40 bytes in all.
constexpr std::size_t kVariablesReply = 5 + 1 + 5 + 1 + 1 + 26 + 1;
// What an instrument may take to turn round, in characters of the HART loop, and what the module
// may take to pass a frame on.
constexpr std::size_t kTurnaroundCharacters = 28;
constexpr Millis kModuleMargin{300};
// The Modbus read of ten registers and its reply (slave, function, count, 20 bytes, CRC).
constexpr std::size_t kModbusReply = 3 + 2 * kSlotRegisters + 2;
constexpr std::uint8_t kRegistersPerSlot = kSlotRegisters;
// minimumInterval rounds a round's time up to a whole multiple of this.
constexpr Millis kIntervalStep{100};
constexpr int kLastSlot = 4;
constexpr int kLastPollAddress = 63;
constexpr int kLastSlave = 247;
// checkSettings keeps these ranges, whoever made the settings.
constexpr int kMostPreambles = 30;
// The module's polling interval (the system reply's "JTM:", three digits) counts 20 ms steps; a
// module whose reply does not give it is taken to poll at its default, 050.
constexpr Millis kPollingStep{20};
constexpr int kDefaultPollingSteps = 50;
// JTM: 050 gives 50 × 20 ms = 1000 ms.
constexpr std::size_t kPollingDigits = 3;

// Preambles, body and check byte: 7 preambles give 16 bytes.
std::size_t variablesRequest(int preambles) {
    return static_cast<std::size_t>(preambles) + kVariablesRequestBody + 1;
}

// One decimal: 1500 ms gives "1.5 s".
std::string seconds(Millis time) {
    // to_chars, not printf: the program runs in the engineer's locale, the text always has a point.
    char text[32];
    const auto r =
        std::to_chars(text, text + sizeof text, static_cast<double>(time.count()) / 1000.0,
                      std::chars_format::fixed, 1);
    return std::string(text, r.ptr) + " s";
}

// Sized for the whole frame, then cut to the length buildHartFrame reports it wrote.
std::vector<std::uint8_t> hartFrame(std::span<const std::uint8_t> body, int preambles) {
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(preambles) + body.size() + 1);
    frame.resize(hart::buildHartFrame(body, preambles, frame));
    return frame;
}

// A command 3 reading's five values, the loop current first.
HartHistory::Values hartValues(const HartReading& reading) {
    // Index 0 holds the loop current, and the device variables follow from index 1, as Variable
    // counts them.
    HartHistory::Values values{};
    values[0] = reading.current;
    for (std::size_t k = 0; k < reading.variables.size(); ++k) values[k + 1] = reading.variables[k];
    return values;
}

}  // namespace

// Each variable's HART series comes before its Modbus one: with both sources the series run
// current HART, current Modbus, then the next variable. Units stay empty until nameUnits.
std::vector<SeriesInfo> trendSeries(Sources sources) {
    std::vector<SeriesInfo> series;
    for (int v = 0; v < kVariableCount; ++v) {
        const auto variable = static_cast<Variable>(v);
        if (sources != Sources::Modbus) series.push_back({variable, Source::Hart, {}});
        if (sources != Sources::Hart) series.push_back({variable, Source::Modbus, {}});
    }
    return series;
}

// A HART exchange counts twice: its request and reply on the port's line at `baudRate`, and again
// on the module's loop at 1200 baud. The Modbus read counts only on the port's line. With 7
// preambles a HART exchange is 16 + 40 = 56 characters.
RoundTime roundTime(Sources sources, int preambles, std::int32_t baudRate) {
    RoundTime time;
    if (sources != Sources::Modbus) {
        const std::size_t bytes = variablesRequest(preambles) + kVariablesReply;
        time.portLine += charactersTime(bytes, baudRate);
        time.hartLoop = charactersTime(bytes, kHartLoopBaud);
    }
    if (sources != Sources::Hart) {
        time.portLine += charactersTime(kModbusReadFrameLength + kModbusReply, baudRate);
    }
    return time;
}

// Rounds up to whole 100 ms: 1234 ms gives 1300 ms, and 1200 ms stays 1200 ms.
Millis minimumInterval(Sources sources, int preambles, std::int32_t baudRate) {
    const Millis total = roundTime(sources, preambles, baudRate).total();
    return (total + kIntervalStep - Millis{1}) / kIntervalStep * kIntervalStep;
}

// Gives the message of the first rule broken, or an empty text. The interval is checked last, as
// the only rule that needs the baud rate.
std::string checkSettings(const TrendSettings& s, std::int32_t baudRate) {
    if (s.pollAddress < 0 || s.pollAddress > kLastPollAddress) {
        return "the polling address " + std::to_string(s.pollAddress) + " is not one of 0..63";
    }
    if (s.slot < 0 || s.slot > kLastSlot) {
        return "the device slot " + std::to_string(s.slot) + " is not one of 0..4";
    }
    if (s.slaveAddress && (*s.slaveAddress < 1 || *s.slaveAddress > kLastSlave)) {
        return "the Modbus slave address " + std::to_string(*s.slaveAddress) +
               " is not one of 1..247";
    }
    if (!std::isfinite(s.tolerance.absolute) || s.tolerance.absolute < 0) {
        return "the tolerance must be a number of 0 or more";
    }
    if (!std::isfinite(s.tolerance.relative) || s.tolerance.relative < 0) {
        return "the relative tolerance must be a number of 0 or more";
    }
    if (s.preambles < 0 || s.preambles > kMostPreambles) {
        return "the preamble count " + std::to_string(s.preambles) + " is not one of 0..30";
    }
    const Millis least = minimumInterval(s.sources, s.preambles, baudRate);
    if (s.interval < least) {
        return "the interval " + seconds(s.interval) + " is shorter than one round takes at " +
               std::to_string(baudRate) + " baud: give " + seconds(least) + " or more";
    }
    return {};
}

// Without a wall clock, the system clock gives each row's time. series_ is made here too, so it is
// there before start.
TrendJob::TrendJob(TrendSettings settings, Clock& clock, WallClock wallClock)
    : settings_(std::move(settings)),
      clock_(clock),
      wallClock_(wallClock ? std::move(wallClock)
                           : [] { return std::chrono::system_clock::now(); }),
      series_(trendSeries(settings_.sources)) {}

// Replies still in flight hold the flag and return before they touch the destroyed job.
TrendJob::~TrendJob() {
    if (alive_) *alive_ = false;
}

// Sets up a run from nothing: a previous run's flag is turned off so its late replies are dropped,
// and the state and the series are reset. The timer is made here but started only by beginRounds.
void TrendJob::start(ModuleClient& client, ProgressHandler progress, EndHandler ended) {
    client_ = &client;
    progress_ = std::move(progress);
    ended_ = std::move(ended);
    if (alive_) *alive_ = false;
    alive_ = std::make_shared<bool>(true);
    timer_ = clock_.createTimer([this] { tick(); });
    running_ = true;
    inRound_ = due_ = cancelling_ = exchanging_ = false;
    roundsDone_ = 0;
    unitsKnown_ = false;
    series_ = trendSeries(settings_.sources);
    // Checked against the client's own baud rate; a failure ends the run inside start, before
    // anything is sent.
    if (const std::string wrong = checkSettings(settings_, client.baudRate()); !wrong.empty()) {
        end(JobEnd::Failed, wrong);
        return;
    }
    history_.clear();
    // The system query is needed when Modbus values are read and either the slave address is not
    // given or HART values are read too, whose history needs the polling interval. Otherwise the
    // slave is the given one, or 1 where no Modbus read uses it. Modbus alone goes straight to the
    // slot, and HART alone to the identification.
    if (hasModbus() && (!settings_.slaveAddress || hasHart())) {
        readSystem();
    } else {
        slave_ = static_cast<std::uint8_t>(settings_.slaveAddress.value_or(1));
        if (hasModbus()) {
            readSlot();
        } else {
            identify();
        }
    }
}

// `exchanging_` stays true until the reply comes, so cancel knows whether something is in flight.
// The callback keeps its own copy of the flag rather than reading the member, which start may
// replace.
void TrendJob::submit(ModuleRequest request, std::function<void(const ExchangeResult&)> then) {
    exchanging_ = true;
    client_->submit(std::move(request),
                    [this, alive = alive_, then = std::move(then)](const ExchangeResult& result) {
                        if (!*alive) return;
                        exchanging_ = false;
                        then(result);
                    });
}

// The time the module's own poll of an instrument takes on its HART loop, with what it may take to
// put the values into its registers: a command 3 exchange as the trend's, and the module's margin.
static Millis modulePollTime(int preambles) {
    // With 7 preambles that is 16 + 40 + 28 = 84 characters at 1200 baud, plus 300 ms.
    return charactersTime(variablesRequest(preambles) + kVariablesReply + kTurnaroundCharacters,
                          kHartLoopBaud) +
           kModuleMargin;
}

// The polling interval of the system reply's "JTM:" field, or nothing when it is not three digits.
static std::optional<Millis> pollingInterval(const SystemParameters& p) {
    // "050" gives 50 steps, 1000 ms; "50", "0a0" or no field give nothing.
    if (!p.pollingInterval || p.pollingInterval->size() != kPollingDigits) return std::nullopt;
    int steps = 0;
    for (const char c : *p.pollingInterval) {
        if (c < '0' || c > '9') return std::nullopt;
        steps = steps * 10 + (c - '0');
    }
    return steps * kPollingStep;
}

void TrendJob::readSystem() {
    if (progress_) {
        progress_({0, 4,
                   settings_.slaveAddress ? "Reading the module's polling interval"
                                          : "Reading the module's Modbus slave address"});
    }
    submit(ModuleRequest::text(queryText(kSystemQueryKeyword), RequestKind::TextQuery, "QX"),
           [this](const ExchangeResult& result) {
               if (endedBy(result, "reading the slave address")) return;
               // A failed reply still yields parameters, all of them empty, so the polling
               // interval falls back to the default below.
               const SystemParameters p =
                   result.ok() ? decodeSystemReply(result.text()) : SystemParameters{};
               if (!settings_.slaveAddress) {
                   int address = 0;
                   // The slave address is taken from the reply only when none was given; atoi of a
                   // text that is no number gives 0, which the range check refuses.
                   const auto own = result.ok() ? ownSlaveAddress(result.text()) : std::nullopt;
                   if (own) {
                       const std::string& text = *own;
                       address = std::atoi(text.c_str());
                   }
                   if (address < 1 || address > kLastSlave) {
                       end(JobEnd::Failed,
                           result.ok() ? "the module's system reply holds no slave address (1..247)"
                                       : "the module did not answer the system query (" +
                                             std::string(outcomeName(result.outcome)) + ")");
                       return;
                   }
                   slave_ = static_cast<std::uint8_t>(address);
               } else {
                   slave_ = static_cast<std::uint8_t>(*settings_.slaveAddress);
               }
               // The history's age is the polling interval plus the module's own poll: JTM: 050
               // gives 1000 ms plus that poll time. Only HART readings need it, as only they are
               // compared.
               if (hasHart()) {
                   std::optional<Millis> interval = pollingInterval(p);
                   if (!interval) {
                       interval = kDefaultPollingSteps * kPollingStep;
                       note("Trend: the module's polling interval could not be read (" +
                            (result.ok() ? std::string("no JTM: in its system reply")
                                         : std::string(outcomeName(result.outcome))) +
                            "); its Modbus values are taken to be at most " +
                            seconds(*interval + modulePollTime(settings_.preambles)) + " old");
                   }
                   history_.setAge(*interval + modulePollTime(settings_.preambles));
               }
               readSlot();
           });
}

// Reached only when Modbus values are read. The slot's formats and scaling, kept in slot_, decode
// every Modbus reply and scale the comparison.
void TrendJob::readSlot() {
    const std::string n = std::to_string(settings_.slot);
    if (progress_) progress_({1, 4, "Reading device slot " + n + "'s value formats"});
    // The reply needs only "QQ" somewhere, as the Modbus tab's parse asks.
    submit(
        ModuleRequest::text(modbusmap::deviceQuery(settings_.slot), RequestKind::TextQuery, "QQ"),
        [this, n](const ExchangeResult& result) {
            if (endedBy(result, "reading device slot " + n)) return;
            if (!result.ok()) {
                end(JobEnd::Failed, "the module did not answer the query of device slot " + n +
                                        " (" + std::string(outcomeName(result.outcome)) + ")");
                return;
            }
            std::string error;
            const auto slot = readSlotValues(result.text(), error);
            if (!slot) {
                end(JobEnd::Failed, "device slot " + n + ": " + error);
                return;
            }
            slot_ = *slot;
            identify();
        });
}

void TrendJob::identify() {
    // Settings that carry the instrument's identity skip command 0.
    if (settings_.identity) {
        identity_ = *settings_.identity;
        readUnits();
        return;
    }
    const auto address = static_cast<std::uint8_t>(settings_.pollAddress & kPollAddressMask);
    if (progress_) {
        progress_(
            {2, 4, "Identifying the instrument at polling address " + std::to_string(address)});
    }
    // The transparent-mode tab's identification frame: command 0 in a short frame.
    const std::uint8_t master = settings_.primaryMaster ? hart::kPrimaryMasterBit : 0;
    // Short frame: the delimiter, the master bit with the polling address, command 0 and a byte
    // count of 0.
    const std::uint8_t body[] = {hart::kShortRequestDelimiter,
                                 static_cast<std::uint8_t>(master | address), kIdentifyCommand, 0};
    ModuleRequest request =
        ModuleRequest::frame(hartFrame(body, settings_.preambles), RequestKind::HartPassThrough);
    if (!hasHart()) request.retries = 0;  // only for the units' names
    submit(std::move(request), [this, address](const ExchangeResult& result) {
        if (endedBy(result, "identifying the instrument")) return;
        const auto id = result.ok() ? hart::decodeIdentification(result.reply, result.reply.size())
                                    : std::nullopt;
        // When HART values are recorded, no identification ends the run; with Modbus alone the
        // rounds go on and the series keep empty units.
        if (!id) {
            const std::string why =
                "the instrument at polling address " + std::to_string(address) +
                " gave no identification (command 0: " +
                (result.ok() ? std::string("no reply frame")
                             : std::string(outcomeName(result.outcome))) +
                "); the module passes HART frames only in transparent mode (operating mode 0)";
            if (hasHart()) {
                end(JobEnd::Failed, why);
            } else {
                note("Trend: " + why + "; the Modbus values are recorded without units");
                beginRounds();
            }
            return;
        }
        identity_.pollAddress = address;
        identity_.manufacturerId = id->manufacturerId;
        identity_.deviceType = id->deviceType;
        identity_.deviceId = id->deviceId;
        readUnits();
    });
}

// The transparent-mode tab's "HART Command Query" frame: command 3 in a long frame to the
// identified instrument, the manufacturer byte as the identification gave it.
static std::vector<std::uint8_t> variablesFrame(const TrendSettings& settings,
                                                const hart::InstrumentIdentity& identity) {
    // The long address is the master bit with the manufacturer byte, then the device type and the
    // three bytes of the device ID.
    const std::uint8_t master = settings.primaryMaster ? hart::kPrimaryMasterBit : 0;
    const std::uint8_t body[] = {
        hart::kLongRequestDelimiter, static_cast<std::uint8_t>(master | identity.manufacturerId),
        identity.deviceType,         identity.deviceId[0],
        identity.deviceId[1],        identity.deviceId[2],
        kReadVariablesCommand,       0};
    return hartFrame(body, settings.preambles);
}

// One command 3 before the rounds: its unit codes name the series, and its values seed the history
// so the first Modbus value has a HART reading before it.
void TrendJob::readUnits() {
    if (progress_) progress_({3, 4, "Reading the instrument's units"});
    ModuleRequest request =
        ModuleRequest::frame(variablesFrame(settings_, identity_), RequestKind::HartPassThrough);
    if (!hasHart()) request.retries = 0;
    submit(std::move(request), [this](const ExchangeResult& result) {
        if (endedBy(result, "reading the units")) return;
        std::string error = result.ok() ? std::string() : std::string(outcomeName(result.outcome));
        const auto reading = result.ok() ? decodeHartVariables(result.reply, error) : std::nullopt;
        if (!reading) {
            const std::string why =
                "the instrument did not give its variables (command 3: " + error + ")";
            if (hasHart()) {
                end(JobEnd::Failed, why);
                return;
            }
            note("Trend: " + why + "; the Modbus values are recorded without units");
        } else {
            unitCodes_ = reading->units;
            unitsKnown_ = true;
            nameUnits();
            // The HART values before the first round's Modbus read.
            if (hasModbus()) history_.add(clock_.now(), hartValues(*reading));
        }
        beginRounds();
    });
}

// The current is always in mA. Every other variable takes its unit code at index variable − 1,
// since the current has none. A Modbus series whose slot scales it gets "*" and the factor: with
// bar and a factor of 10, the unit is "bar*10".
void TrendJob::nameUnits() {
    for (SeriesInfo& s : series_) {
        if (s.variable == Variable::Current) {
            s.unit = "mA";
            continue;
        }
        s.unit = unitSymbol(unitCodes_[static_cast<std::size_t>(s.variable) - 1]);
        // The module publishes a scaled variable in the instrument's unit times its factor.
        const double factor = scaleFactor(slot_.scaling, s.variable);
        if (s.source == Source::Modbus && hasModbus() && factor != 1.0) {
            char text[32];
            const auto r = std::to_chars(text, text + sizeof text, factor);
            s.unit += "*" + std::string(text, r.ptr);
        }
    }
}

// The series go out before the first round, so a header comes before any row. The handler may end
// the job, which is why `alive` and running_ are checked after it. The first round runs at once,
// not a tick later.
void TrendJob::beginRounds() {
    if (progress_) progress_({4, 4, "Polling every " + seconds(settings_.interval)});
    if (seriesHandler_) {
        const std::shared_ptr<bool> alive = alive_;
        seriesHandler_(series_);
        if (!*alive || !running_) return;
    }
    timer_->start(settings_.interval);
    runRound();
}

// A tick during a round only marks the next one due, and roundDone starts it as soon as the round
// is over. Ticks missed meanwhile make one round, not many.
void TrendJob::tick() {
    if (!running_) return;
    if (inRound_) {
        due_ = true;
        return;
    }
    runRound();
}

void TrendJob::runRound() {
    inRound_ = true;
    due_ = false;
    // The row's time is the wall clock at the round's start; the comparison uses the job's clock
    // at the Modbus reply instead.
    roundAt_ = wallClock_();
    hart_.reset();
    modbus_.reset();
    // The Modbus read first: the HART read after it brackets the module's copy from above.
    if (hasModbus()) {
        readModbus();
    } else {
        readHart();
    }
}

void TrendJob::readHart() {
    ModuleRequest request =
        ModuleRequest::frame(variablesFrame(settings_, identity_), RequestKind::HartPassThrough);
    // A round does not try again: a missed reply is a gap, and the next round comes soon.
    request.retries = 0;
    // The timeout covers the exchange on the HART loop with the instrument's turnaround, the same
    // bytes on the port's line, and the module's margin.
    const std::size_t bytes = variablesRequest(settings_.preambles) + kVariablesReply;
    request.timeout = charactersTime(bytes + kTurnaroundCharacters, kHartLoopBaud) +
                      charactersTime(bytes, client_->baudRate()) + kModuleMargin;
    request.label = "trend: HART command 3";
    submit(std::move(request), [this](const ExchangeResult& result) {
        if (endedBy(result, "round " + std::to_string(roundsDone_ + 1))) return;
        std::string error = std::string(outcomeName(result.outcome));
        // `error` keeps the exchange's outcome name unless decoding replaces it.
        if (result.ok()) hart_ = decodeHartVariables(result.reply, error);
        if (!hart_) {
            note("Trend round " + std::to_string(roundsDone_ + 1) + ": no HART values (" + error +
                 "), a gap");
        } else {
            // Kept only when Modbus values will be compared against it.
            if (hasModbus()) history_.add(clock_.now(), hartValues(*hart_));
            // Units that change mid-run are named again and the series handed on again. This is
            // checked only when readUnits got the first units.
            if (unitsKnown_ && hart_->units != unitCodes_) {
                note("Trend: the instrument now gives other units");
                unitCodes_ = hart_->units;
                nameUnits();
                if (seriesHandler_) seriesHandler_(series_);
            }
        }
        roundDone();
    });
}

void TrendJob::readModbus() {
    // Slot 2 starts at register 20 and reads ten registers.
    const auto frame = modbusReadFrame(
        slave_, static_cast<std::uint8_t>(settings_.slot * kRegistersPerSlot), kRegistersPerSlot);
    ModuleRequest request = ModuleRequest::frame(frame, RequestKind::ModbusRead);
    request.retries = 0;
    request.label = "trend: Modbus read";
    submit(std::move(request), [this](const ExchangeResult& result) {
        if (endedBy(result, "round " + std::to_string(roundsDone_ + 1))) return;
        std::string error = std::string(outcomeName(result.outcome));
        if (result.ok()) modbus_ = decodeSlotReply(result.reply, slot_, error);
        // Stamped whether or not the read gave values; roundDone uses it only when modbus_ is set.
        modbusAt_ = clock_.now();
        if (!modbus_) {
            note("Trend round " + std::to_string(roundsDone_ + 1) + ": no Modbus values (" + error +
                 "), a gap");
        }
        if (hasHart()) {
            readHart();
        } else {
            roundDone();
        }
    });
}

void TrendJob::roundDone() {
    Round round;
    round.at = roundAt_;
    round.differs.assign(kVariableCount, false);
    // A round without HART values gives gaps for all of them.
    const HartHistory::Values hart = hart_ ? hartValues(*hart_) : HartHistory::Values{};
    // Values follow the series' order, so each row's columns match the header's.
    for (const SeriesInfo& s : series_) {
        const auto v = static_cast<std::size_t>(s.variable);
        if (s.source == Source::Hart) {
            round.values.push_back(hart[v]);
        } else {
            round.values.push_back(modbus_ ? std::optional<double>((*modbus_)[v]) : std::nullopt);
        }
    }
    if (settings_.sources == Sources::Both && modbus_) {
        // A variable is judged where the round has both of its values; the HART values read
        // around the Modbus one (this round's among them) are what it may come from.
        for (std::size_t v = 0; v < kVariableCount; ++v) {
            if (!hart[v]) continue;
            const auto variable = static_cast<Variable>(v);
            // around_ is a buffer kept between rounds, which around fills for each variable.
            history_.around(modbusAt_, variable, around_);
            round.differs[v] =
                modbusDiffers((*modbus_)[v], around_, slot_, variable, settings_.tolerance);
        }
    }
    // Only a round with a Modbus read moves the history's start forward, as the next Modbus read
    // comes after this one.
    if (modbus_) history_.forgetBefore(modbusAt_);
    ++roundsDone_;
    inRound_ = false;
    // The handler may destroy the job or end it; the copied flag and running_ tell which before
    // anything more is touched.
    const std::shared_ptr<bool> alive = alive_;
    if (roundHandler_) roundHandler_(round);
    if (!*alive || !running_) return;
    if (cancelling_) {
        end(JobEnd::Cancelled, "the trend stopped after " + std::to_string(roundsDone_) + " round" +
                                   (roundsDone_ == 1 ? "" : "s"));
        return;
    }
    // A limit of 0 means no limit.
    if (roundLimit_ > 0 && roundsDone_ >= roundLimit_) {
        end(JobEnd::Done,
            std::to_string(roundsDone_) + " round" + (roundsDone_ == 1 ? "" : "s") + " recorded");
        return;
    }
    // A tick that came during the round starts the next one now.
    if (due_) runRound();
}

// With nothing in flight the run ends at once. Otherwise the client is asked to cancel, and
// endedBy ends the run when the reply comes.
void TrendJob::cancel() {
    if (!running_) return;
    if (!exchanging_) {
        end(JobEnd::Cancelled, "the trend stopped after " + std::to_string(roundsDone_) + " round" +
                                   (roundsDone_ == 1 ? "" : "s"));
        return;
    }
    cancelling_ = true;
    client_->cancel();
}

// True when a reply must go no further: the run has already ended, it is cancelled, or the port is
// gone. Any other failure returns false, and the caller makes it a gap or a failure as its step
// needs.
bool TrendJob::endedBy(const ExchangeResult& result, const std::string& during) {
    if (!running_) return true;
    if (result.outcome == ExchangeOutcome::Cancelled || cancelling_) {
        end(JobEnd::Cancelled, "the trend stopped after " + std::to_string(roundsDone_) + " round" +
                                   (roundsDone_ == 1 ? "" : "s") + ", " + during);
        return true;
    }
    if (result.outcome == ExchangeOutcome::PortGone) {
        end(JobEnd::Failed, "the port went away while " + during);
        return true;
    }
    return false;
}

// running_ falls first, so an end handler that calls cancel or end again does nothing.
void TrendJob::end(JobEnd how, const std::string& message) {
    if (!running_) return;
    running_ = false;
    inRound_ = false;
    if (timer_) timer_->stop();
    if (ended_) ended_(how, message);
}

// Notes are dropped when no handler is set.
void TrendJob::note(const std::string& text) {
    if (noteHandler_) noteHandler_(text);
}

}  // namespace kt730::trend
