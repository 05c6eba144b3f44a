/*
 * Builds the fixed list of queries that read a module's whole configuration, and runs them one
 * after another through a ModuleClient. Each ConfigurationQuery pairs a command with a reader that
 * fills its part of a Configuration, and with a holdsAll test that lets the link end a reply
 * early. request() wraps both into a link reader that only ever reads into a throwaway
 * Configuration, so the job's own callback is the one place that fills the real one.
 * ReadConfigurationJob::start resets its state and calls next(0). Each reply's callback reads into
 * configuration_ and calls next with the following index, until the last index ends the job Done
 * with notes on what stayed unknown. A shared alive_ flag keeps callbacks that arrive after the
 * job is destroyed from touching it.
 */
#include "config/config_read_job.h"

#include <utility>

#include "config/config_replies.h"
#include "link/command_language.h"
#include "modbusmap/device_commands.h"
#include "monitor/monitor_commands.h"
#include "output/output_commands.h"
#include "system/system_commands.h"

namespace kt730::config {

namespace {

// The order pushed here is the order of the read's steps and of its progress: identification,
// system, slots 0 to kDeviceSlots-1, command strings 1 to kMonitorRows, then the outputs.
std::vector<ConfigurationQuery> buildQueries() {
    std::vector<ConfigurationQuery> q;
    // The identification is the module's text to its end: only the quiet ends it.
    q.push_back({queryText(kConnectionQueryKeyword), "QV:", "Reading the identification",
                 readIdentification, [](std::string_view) { return false; }});
    // systemReplyWhole is true only once the settings read cleanly and both production values are
    // present, so a system reply without production data is awaited until the module's quiet time.
    q.push_back({queryText(kSystemQueryKeyword), "QX", "Reading the system parameters",
                 readSystemSettings, systemReplyWhole});
    for (int slot = 0; slot < kDeviceSlots; ++slot) {
        const std::string n = std::to_string(slot);
        // Every slot query shares the marker "QQ"; telling one slot's reply from another's is left
        // to readDeviceSlot.
        q.push_back({modbusmap::deviceQuery(slot), "QQ", "Reading device slot " + n,
                     [slot](std::string_view reply, Configuration& c) {
                         return readDeviceSlot(slot, reply, c);
                     },
                     // Its custom meter's settings may be absent: only with them is the reply
                     // known to hold all, and without them it ends in the module's quiet.
                     [slot](std::string_view reply) {
                         // A scratch Configuration, because this test may run again and again as
                         // bytes arrive and must not touch the configuration being built.
                         Configuration scratch;
                         return readDeviceSlot(slot, reply, scratch).empty() &&
                                scratch.devices[static_cast<std::size_t>(slot)].customKnown;
                     }});
    }
    for (int row = 1; row <= kMonitorRows; ++row) {
        const std::string r = std::to_string(row);
        // Rows count from 1, and the marker carries the row: row 3 waits for "RCAD3:". The empty
        // holdsAll is filled in by the loop below.
        q.push_back({monitor::queryCommand(row),
                     "RCAD" + r + ":",
                     "Reading command string " + r,
                     [row](std::string_view reply, Configuration& c) {
                         return readCommandString(row, reply, c);
                     },
                     {}});
    }
    // Like the command strings, the outputs get the default holdsAll from the loop below.
    q.push_back({queryText(output::kCalibrationQueryKeyword),
                 "QX2",
                 "Reading the current outputs",
                 readOutputs,
                 {}});
    // A reader that reads fields of fixed length only holds all once it reads without fault.
    for (ConfigurationQuery& query : q) {
        if (!query.holdsAll) {
            // Captures a copy of read rather than a reference to the query, so the test stays
            // valid after the vector is copied out of this function.
            query.holdsAll = [read = query.read](std::string_view reply) {
                Configuration scratch;
                return read(reply, scratch).empty();
            };
        }
    }
    return q;
}

}  // namespace

// Collects the slots whose customKnown is false into one note. For example, unknown slots 1 and 3
// give "device slots 1, 3"; count chooses "slot" or "slots".
std::vector<std::string> unknownNotes(const Configuration& c) {
    std::vector<std::string> notes;
    std::string slots;
    int count = 0;
    for (std::size_t n = 0; n < c.devices.size(); ++n) {
        if (c.devices[n].customKnown) continue;
        // The first slot number gets no separator.
        slots += (slots.empty() ? "" : ", ") + std::to_string(n);
        ++count;
    }
    if (count > 0) {
        notes.push_back("the custom meter settings (read commands, parse format) of device slot" +
                        std::string(count > 1 ? "s " : " ") + slots +
                        " are unknown: the module's reply did not give them");
    }
    // Either production value missing is enough for the production data to be noted as unknown.
    if (!c.production.serialNumber || !c.production.inspector) {
        notes.push_back("the production data is unknown: the system reply did not give it");
    }
    return notes;
}

// The link's reader runs `read` on scratch and reports its message as the problem. The reply
// counts as whole only when `read` found nothing wrong and holdsAll agrees.
ModuleRequest ConfigurationQuery::request() const {
    ModuleRequest r = ModuleRequest::text(command, RequestKind::TextQuery, marker);
    // Copies of read and holdsAll are captured, so the request does not depend on this query
    // object living on.
    r.reader = [read = read, holdsAll = holdsAll](std::string_view reply) {
        Configuration scratch;
        TextReading reading;
        reading.problem = read(reply, scratch);
        reading.whole = reading.problem.empty() && holdsAll(reply);
        return reading;
    };
    return r;
}

std::string ConfigurationQuery::failure(const ExchangeResult& result) const {
    // A garbled exchange that carries the link's own problem is reported with that problem.
    if (result.outcome == ExchangeOutcome::Garbled && !result.problem.empty()) {
        return "the reply to " + command + " could not be read: " + result.problem;
    }
    // For a reply that came, the text is read once more on scratch to recover the reader's own
    // message.
    if (result.outcome == ExchangeOutcome::Replied) {
        Configuration scratch;
        return "the reply to " + command + " could not be read: " + read(result.text(), scratch);
    }
    return what + ": " + std::string(outcomeName(result.outcome));
}

std::vector<ConfigurationQuery> configurationQueries() {
    // Built once, on the first call; each call returns a copy, so every job owns its own list.
    static const std::vector<ConfigurationQuery> all = buildQueries();
    return all;
}

const ConfigurationQuery* findConfigurationQuery(std::string_view command) {
    // A separate static list, so the pointer returned points into storage that lives as long as
    // the program, not into a copy. The write job keeps such a pointer across an exchange.
    static const std::vector<ConfigurationQuery> all = buildQueries();
    for (const ConfigurationQuery& q : all) {
        if (q.command == command) return &q;
    }
    return nullptr;
}

ReadConfigurationJob::ReadConfigurationJob(std::string toolVersion,
                                           std::function<std::string()> readAt)
    : toolVersion_(std::move(toolVersion)), readAt_(std::move(readAt)) {}

// Callbacks still queued on the client hold their own copy of alive_; clearing it makes them
// return without touching the destroyed job.
ReadConfigurationJob::~ReadConfigurationJob() { *alive_ = false; }

// Builds the list to count it: one identification, one system query, kDeviceSlots slots,
// kMonitorRows command strings and one outputs query.
int ReadConfigurationJob::requestCount() { return static_cast<int>(configurationQueries().size()); }

void ReadConfigurationJob::start(ModuleClient& client, ProgressHandler progress, EndHandler ended) {
    // Everything is reset, so a job can be started again; readAt_ is asked now, so the header's
    // time is when the read began.
    configuration_ = Configuration{};
    answered_ = false;
    configuration_.toolVersion = toolVersion_;
    configuration_.readAt = readAt_ ? readAt_() : std::string();
    queries_ = configurationQueries();
    client_ = &client;
    progress_ = std::move(progress);
    ended_ = std::move(ended);
    next(0);
}

void ReadConfigurationJob::next(std::size_t index) {
    const std::string total = std::to_string(queries_.size());
    // Index equal to the size means every reply was read; the notes of unknown values are
    // appended, each after "; ".
    if (index == queries_.size()) {
        std::string message = title() + ": done, " + total + " of " + total + " steps";
        for (const std::string& note : unknownNotes(configuration_)) message += "; " + note;
        ended_(JobEnd::Done, message);
        return;
    }
    const ConfigurationQuery& query = queries_[index];
    // The progress handler may be empty; the write job's verify passes nullptr, so no progress is
    // reported then.
    if (progress_) {
        progress_({static_cast<int>(index), static_cast<int>(queries_.size()),
                   query.what + " (" + std::to_string(index + 1) + " of " + total + ")"});
    }
    // The callback captures the index and its own copy of alive_, so it can check the job still
    // exists before using `this`.
    client_->submit(query.request(), [this, index, alive = alive_](const ExchangeResult& result) {
        if (!*alive) return;
        // Set for any bytes that came, even from a reply that then fails to read.
        if (!result.reply.empty()) answered_ = true;
        const ConfigurationQuery& q = queries_[index];
        // A cancel reports the steps completed so far, which equals the index of the step that was
        // cut off.
        if (result.outcome == ExchangeOutcome::Cancelled) {
            ended_(JobEnd::Cancelled, title() + ": cancelled after " + std::to_string(index) +
                                          " of " + std::to_string(queries_.size()) + " steps");
            return;
        }
        if (!result.ok()) {
            ended_(JobEnd::Failed, q.failure(result));
            return;
        }
        // The only place the real configuration is filled: the request's reader worked on scratch.
        // A reader error here still fails the whole job.
        if (const std::string error = q.read(result.text(), configuration_); !error.empty()) {
            ended_(JobEnd::Failed, "the reply to " + q.command + " could not be read: " + error);
            return;
        }
        // The next query is submitted only from inside this reply's callback, so there is only
        // ever one request out at a time.
        next(index + 1);
    });
}

}  // namespace kt730::config
