/*
 * Sweeps the module's serial line settings. lineTries() orders the candidates. tryAt() reopens the
 * port at each one through the Reopen callback and sends the connection query, and the exchange's
 * completion handler then ends the job, records a find, or moves on to the next index. Each try is
 * one asynchronous exchange, so the sweep only advances from that handler, which is also where
 * tried_ and found_ change before callers read them through tried() and found(). tryTimeout()
 * sizes each wait from the baud rate, and bound() adds those waits up.
 */
#include "find/line_scan_job.h"

#include <algorithm>
#include <array>

#include "link/command_language.h"
#include "link/reply_shape.h"
#include "system/system_commands.h"
#include "system/system_reply.h"

namespace kt730::find {

namespace {

// Passed with the query; isAliveReply() decides from the reply text whether the module answered.
constexpr std::string_view kAliveMarker = "QV:";
constexpr Millis kLongestResponse{500};
// Seven characters for the "QQQ#QV#" request and 24 for the reply.
constexpr std::size_t kExchangeCharacters = 7 + 24;  // the request and a reply with some margin
// Listed fastest first; eight rates with three parities give at most 24 settings.
constexpr std::array<std::int32_t, 8> kBaudRates = {115200, 57600, 38400, 19200,
                                                    9600,   4800,  2400,  1200};
constexpr std::array<Parity, 3> kParities = {Parity::None, Parity::Even, Parity::Odd};

// Only baud rate and parity decide sameness; every other field is copied from `first` and so never
// differs.
bool sameLine(const PortSettings& a, const PortSettings& b) {
    return a.baudRate == b.baudRate && a.parity == b.parity;
}

}  // namespace

std::vector<PortSettings> lineTries(const PortSettings& first) {
    std::vector<PortSettings> tries;
    // Each candidate copies `first`, so port name and other fields carry over, and a candidate
    // already in the list is skipped. For example, with `first` at 19200 even the list starts
    // 19200 even, 9600 none, 115200 none, and still holds 24 entries.
    const auto add = [&](std::int32_t baud, Parity parity) {
        PortSettings s = first;
        s.baudRate = baud;
        s.parity = parity;
        if (std::none_of(tries.begin(), tries.end(),
                         [&](const PortSettings& t) { return sameLine(t, s); })) {
            tries.push_back(s);
        }
    };
    // A baud rate outside the table is not tried at all, and neither is its parity; the list then
    // starts at 9600 none.
    if (std::find(kBaudRates.begin(), kBaudRates.end(), first.baudRate) != kBaudRates.end()) {
        add(first.baudRate, first.parity);
    }
    add(9600, Parity::None);
    for (const std::int32_t baud : kBaudRates) {
        for (const Parity parity : kParities) add(baud, parity);
    }
    return tries;
}

Millis tryTimeout(std::int32_t baudRate) {
    return kLongestResponse + charactersTime(kExchangeCharacters, baudRate) +
           textQuietTime(baudRate);
}

std::string lineText(const PortSettings& settings) {
    const char* parity = settings.parity == Parity::Even  ? "even"
                         : settings.parity == Parity::Odd ? "odd"
                                                          : "none";
    return std::to_string(settings.baudRate) + " " + parity;
}

LineScanJob::LineScanJob(std::vector<PortSettings> tries, bool all, Reopen reopen)
    : tries_(std::move(tries)), all_(all), reopen_(std::move(reopen)) {}

// Adds up each try's time-out; a full 24-setting sweep is the sum over the eight rates, three
// times each.
Millis LineScanJob::bound() const {
    Millis total{0};
    for (const PortSettings& s : tries_) total += tryTimeout(s.baudRate);
    return total;
}

// The given client is not used: every try, the first included, gets its client from reopen_.
// Clearing found_ and tried_ lets the same job be started again.
void LineScanJob::start(ModuleClient& /*client*/, ProgressHandler progress, EndHandler ended) {
    progress_ = std::move(progress);
    ended_ = std::move(ended);
    found_.clear();
    tried_ = 0;
    tryAt(0);
}

void LineScanJob::tryAt(std::size_t index) {
    // With `all` off, a find ends the job in the handler, so a non-empty found_ reaches this point
    // only when `all` is set.
    if (index == tries_.size()) {
        if (found_.empty()) {
            ended_(JobEnd::Failed,
                   "no answer at any of the " + std::to_string(tries_.size()) +
                       " line settings tried (every baud rate from 115200 down to 1200, each with "
                       "no, even and odd parity). Check the module's power, swap the A and B "
                       "wires, and for a converter powered from the port " +
                       lineControlAdvice_);
        } else {
            std::string list;
            for (const PortSettings& s : found_) list += (list.empty() ? "" : ", ") + lineText(s);
            ended_(JobEnd::Done, "the module answers at " + list);
        }
        return;
    }
    const PortSettings& settings = tries_[index];
    if (progress_) {
        // `done` is the number of settings already tried, so the bar reaches the total only when
        // the job ends.
        progress_({static_cast<int>(index), static_cast<int>(tries_.size()),
                   "Trying " + lineText(settings) + " (" + std::to_string(index + 1) + " of " +
                       std::to_string(tries_.size()) + ")"});
    }
    std::string error;
    ModuleClient* client = reopen_(settings, error);
    // A port that cannot be reopened ends the whole sweep instead of skipping that setting.
    if (client == nullptr) {
        ended_(JobEnd::Failed, "cannot open the port at " + lineText(settings) + ": " + error);
        return;
    }
    ModuleRequest request = ModuleRequest::text(queryText(kConnectionQueryKeyword),
                                                RequestKind::TextQuery, kAliveMarker);
    request.timeout = tryTimeout(settings.baudRate);
    // No retries, so a wrong setting costs exactly one time-out.
    request.retries = 0;
    // The handler captures `this`, so the job must stay alive until the exchange completes.
    client->submit(request, [this, index](const ExchangeResult& result) {
        // Counts this setting whether it answered or not, including when it was cancelled.
        tried_ = index + 1;
        if (result.outcome == ExchangeOutcome::Cancelled) {
            ended_(JobEnd::Cancelled, "cancelled after " + std::to_string(index + 1) + " of " +
                                          std::to_string(tries_.size()) + " line settings");
            return;
        }
        if (result.outcome == ExchangeOutcome::PortGone) {
            ended_(JobEnd::Failed, "the port went away");
            return;
        }
        // A failed exchange or a reply without the marker just moves on to the next setting.
        if (result.ok() && isAliveReply(result.text())) {
            found_.push_back(tries_[index]);
            if (!all_) {
                ended_(JobEnd::Done, "the module answers at " + lineText(tries_[index]));
                return;
            }
        }
        tryAt(index + 1);
    });
}

}  // namespace kt730::find
