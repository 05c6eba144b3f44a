/*
 * Writes a target Configuration to a module in phases. It first reads the module with a
 * ReadConfigurationJob and plans the differing set commands with planWrite. It then sends those
 * commands one at a time, each only after the previous answer. Finally, when asked, it reads the
 * whole module back and plans again to confirm nothing is left. Each set command's answer is
 * judged accepted, refused or unclear. An unclear one is settled by reading back that one setting
 * through its configuration query. A command that changes the serial line this tool talks on
 * records the new port settings in reopenAt_, and the final read-back is skipped. written_ both
 * counts the commands done and indexes plan_ for the one in flight.
 */
#include "config/config_write_job.h"

#include <algorithm>
#include <utility>

#include "config/configuration_diff.h"

namespace kt730::config {

namespace {

constexpr std::string_view kRefusal = "ERR";
constexpr std::string_view kAcceptance = "OK";
// The characters trimmed from both ends of an answer before it is judged.
constexpr std::string_view kAround = " \t\r\n";

// Line ends are dropped and other bytes outside printable ASCII show as '.': "OK\x01\r\n" is shown
// as "'OK.'".
std::string quotedAnswer(std::string_view answer) {
    std::string text;
    for (const char c : answer) {
        if (c == '\r' || c == '\n') continue;
        text += (c >= 0x20 && c <= 0x7E) ? c : '.';
    }
    return "'" + text + "'";
}

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kAround);
    // An answer of only blanks trims to empty.
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(kAround);
    return text.substr(first, last - first + 1);
}

// "WCAD01" → "WCAD", "HART2" → "HART": the name without its slot or row digits.
std::string_view withoutDigits(std::string_view name) {
    while (!name.empty() && name.back() >= '0' && name.back() <= '9') name.remove_suffix(1);
    return name;
}

}  // namespace

// Any trimmed answer that starts with "ERR" is a refusal, "ERR 3" included.
bool isRefusal(std::string_view answer) { return trimmed(answer).starts_with(kRefusal); }

// A bare "OK" accepts. So does "OK " followed by the command's name, or by that name without its
// trailing digits: for a command named WCAD01, "OK WCAD01" and "OK WCAD" accept, "OK WC" does not.
bool isAcceptance(std::string_view answer, std::string_view command) {
    const std::string_view text = trimmed(answer);
    if (text == kAcceptance) return true;
    // At least one character must follow "OK ", so "OK " alone does not accept.
    if (!text.starts_with(kAcceptance) || text.size() < kAcceptance.size() + 2 ||
        text[kAcceptance.size()] != ' ') {
        return false;
    }
    const std::string_view named = text.substr(kAcceptance.size() + 1);
    const std::string name = commandName(command);
    const std::string_view bare = withoutDigits(name);
    // A name made only of digits strips to empty; it must then be matched in full.
    return named == name || (!bare.empty() && named == bare);
}

WriteConfigurationJob::WriteConfigurationJob(Configuration target, Options options,
                                             std::string toolVersion)
    : target_(std::move(target)),
      options_(std::move(options)),
      toolVersion_(std::move(toolVersion)) {}

std::string WriteConfigurationJob::title() const {
    return options_.dryRun ? "Comparing the configuration with the module"
                           : "Writing the configuration to the module";
}

void WriteConfigurationJob::start(ModuleClient& client, ProgressHandler progress,
                                  EndHandler ended) {
    // Starts with a read of the module, passing on the caller's progress handler. The read's end
    // decides whether anything is planned.
    client_ = &client;
    progress_ = std::move(progress);
    ended_ = std::move(ended);
    hasBefore_ = false;
    answered_ = false;
    after_.reset();
    read_ = std::make_unique<ReadConfigurationJob>(toolVersion_, nullptr);
    read_->start(client, progress_, [this](JobEnd end, const std::string& message) {
        // Copied even when the read fails, so the caller can tell whether the module answered at
        // all.
        answered_ = read_->moduleAnswered();
        if (end != JobEnd::Done) {
            ended_(end, end == JobEnd::Cancelled ? "cancelled before anything was written"
                                                 : message + "; nothing was written");
            return;
        }
        // before_ is both the baseline of the plan and the source of each port's old line
        // settings.
        before_ = read_->configuration();
        hasBefore_ = true;
        planAndSend();
    });
}

void WriteConfigurationJob::planAndSend() {
    plan_ = planWrite(before_, target_, options_.write);
    // A dry run, or a plan with nothing in it, ends Done without sending anything.
    if (options_.dryRun || plan_.empty()) {
        ended_(JobEnd::Done, plan_.empty()
                                 ? "the module already holds these settings"
                                 : settingsDiffer(plan_.size()) + "; nothing was sent (dry run)");
        return;
    }
    sendNext();
}

// Uses written_ as an index, so it is only called while a command is still to be sent.
std::string WriteConfigurationJob::progressText() const {
    return "Writing " + plan_[written_].what + " (" + std::to_string(written_ + 1) + " of " +
           std::to_string(plan_.size()) + ")";
}

void WriteConfigurationJob::fail(const std::string& why) {
    // The command that failed is named in `why`; only the commands after it are listed as not
    // sent. For example, a plan of five failing on the third gives "Written: 2 of ...; not sent:"
    // with the fourth and fifth.
    std::string message =
        why + ". Written: " + std::to_string(written_) + " of " + settingCount(plan_.size());
    if (written_ + 1 < plan_.size()) {
        message += "; not sent:";
        for (std::size_t k = written_ + 1; k < plan_.size(); ++k) {
            message += (k == written_ + 1 ? " " : ", ") + plan_[k].what;
        }
    }
    ended_(JobEnd::Failed, message);
}

void WriteConfigurationJob::sendNext() {
    if (written_ == plan_.size()) {
        // A line change skips the final read-back, because the module may now talk only at other
        // settings; so does a write without verify.
        if (reopenAt_ || !options_.verify) {
            // A line command whose answer was unclear is not counted as surely written.
            const std::size_t sure = written_ - (lineUnconfirmed_ ? 1 : 0);
            std::string message = "wrote " + settingCount(sure);
            if (readBack_ > 0) {
                message += " (" + std::to_string(readBack_) +
                           " of them confirmed by reading them back, as their answers were "
                           "unclear)";
            }
            if (lineUnconfirmed_) {
                message += "; " + unconfirmedLine_ +
                           " was sent, but its answer was unclear and the line changed: it is "
                           "read back at the new settings";
            } else if (reopenAt_) {
                message += "; the line changed, so it was not read back here";
            }
            ended_(JobEnd::Done, message);
            return;
        }
        verify();
        return;
    }
    if (progress_)
        progress_({static_cast<int>(written_), static_cast<int>(plan_.size()), progressText()});
    ModuleRequest request = ModuleRequest::text(plan_[written_].command, RequestKind::SetCommand);
    // A set command is not sent twice: an answer that is missing or unclear is settled by
    // reading the setting back.
    request.retries = 0;
    client_->submit(std::move(request), [this](const ExchangeResult& result) { answered(result); });
}

void WriteConfigurationJob::answered(const ExchangeResult& result) {
    const PlannedCommand& c = plan_[written_];
    const std::string named = c.what + " (" + commandName(c.command) + ")";
    switch (result.outcome) {
        case ExchangeOutcome::Cancelled:
            cancelledOnTheLine(result);
            return;
        // Handled before judging, since a port that is gone leaves nothing to read back on.
        case ExchangeOutcome::PortGone:
            // It may have reached the module before the port went.
            stoppedUnconfirmed_ = true;
            fail(named + ": " + std::string(outcomeName(result.outcome)));
            return;
        case ExchangeOutcome::Replied:
        // Timed-out and garbled exchanges fall through to judge, which looks at whether a reply
        // was exchanged.
        case ExchangeOutcome::TimedOut:
        case ExchangeOutcome::Garbled:
            break;
    }
    switch (judge(result)) {
        case Answer::Refused:
            fail(named + ": the module refused it, answering " + quotedAnswer(result.text()));
            return;
        case Answer::Accepted:
            advance();
            return;
        case Answer::Unclear:
            readBackUnconfirmed(unclearWhy(result));
            return;
    }
}

WriteConfigurationJob::Answer WriteConfigurationJob::judge(const ExchangeResult& result) {
    const std::string& command = plan_[written_].command;
    // A missing answer is unclear and marks an answer as outstanding; from then on a bare "OK" no
    // longer proves anything.
    if (result.exchanged != ExchangeOutcome::Replied) {
        // Its answer may still come, after the time-out: from now on it could stand where a later
        // command's answer is awaited.
        answerOutstanding_ = true;
        return Answer::Unclear;
    }
    if (isRefusal(result.text())) return Answer::Refused;
    if (!isAcceptance(result.text(), command)) return Answer::Unclear;
    // A bare "OK" after an earlier command went unanswered may be that command's late answer:
    // only an acceptance that names this command is then its own.
    if (answerOutstanding_ && trimmed(result.text()) == kAcceptance) return Answer::Unclear;
    return Answer::Accepted;
}

// Gives the reason for each way judge reaches Unclear: no answer in time, a bare "OK" while an
// answer is outstanding, or text that neither accepts nor refuses.
std::string WriteConfigurationJob::unclearWhy(const ExchangeResult& result) const {
    if (result.exchanged != ExchangeOutcome::Replied) return "the module gave no answer in time";
    if (answerOutstanding_ && isAcceptance(result.text(), plan_[written_].command)) {
        return "the module's answer " + quotedAnswer(result.text()) +
               " names no command, and may be the late answer of one sent before";
    }
    return "the module's answer " + quotedAnswer(result.text()) + " neither accepts nor refuses it";
}

// Cancelled with a set command out: its answer was still awaited, so the line is quiet, and it
// counts as what that answer says. Nothing more goes out, so an unclear one is not read back.
void WriteConfigurationJob::cancelledOnTheLine(const ExchangeResult& result) {
    const PlannedCommand& c = plan_[written_];
    std::string what;
    // The request was cancelled before it went out, so nothing was sent.
    if (result.exchanged == ExchangeOutcome::Cancelled) {
        what = "; " + c.what + " was not sent";
    } else {
        switch (judge(result)) {
            case Answer::Accepted:
                // An accepted answer is counted, and may record that the module's port now runs at
                // new settings.
                accept();
                if (reopenAt_) {
                    what = "; the module's port now runs at " +
                           std::to_string(reopenAt_->baudRate) + " baud";
                }
                break;
            case Answer::Refused:
                what = "; the module refused " + c.what + " (" + commandName(c.command) +
                       "), answering " + quotedAnswer(result.text());
                break;
            case Answer::Unclear:
                stoppedUnconfirmed_ = true;
                what = "; " + c.what + " (" + commandName(c.command) + ") was sent, but " +
                       unclearWhy(result) +
                       ": it is not confirmed, and was not read back as the write was cancelled";
                break;
        }
    }
    ended_(JobEnd::Cancelled, "cancelled after " + std::to_string(written_) + " of " +
                                  std::to_string(plan_.size()) + " settings were written" + what);
}

void WriteConfigurationJob::readBackUnconfirmed(const std::string& why) {
    const PlannedCommand& c = plan_[written_];
    const std::string named = c.what + " (" + commandName(c.command) + ")";
    // lineOfPort is 0 for port A and another value at or above 0 for port B; below 0 the command
    // does not change a line.
    if (c.lineOfPort >= 0) {
        const SerialLine& was = c.lineOfPort == 0 ? before_.system.rs485a : before_.system.rs485b;
        // Only when the port being changed is the one this tool talks through, judged by its old
        // baud rate and parity, is the setting counted and left to be read back at the new
        // settings.
        if (kBaudRates[static_cast<std::size_t>(was.baudCode)] == options_.line.baudRate &&
            was.parityCode == static_cast<int>(options_.line.parity)) {
            // The module may now talk at the new settings only: it is read back there.
            lineUnconfirmed_ = true;
            unconfirmedLine_ = c.what;
            advance();
            return;
        }
    }
    // readBack names the query that can read the setting back; without one, an unclear answer
    // cannot be settled.
    const ConfigurationQuery* query = findConfigurationQuery(c.readBack);
    if (query == nullptr) {
        stoppedUnconfirmed_ = true;
        fail(named + ": " + why + ", and it cannot be read back");
        return;
    }
    if (progress_) {
        progress_({static_cast<int>(written_), static_cast<int>(plan_.size()),
                   "Reading back " + c.what + ", whose answer was unclear"});
    }
    // The captured query pointer stays valid, since it points into findConfigurationQuery's static
    // list.
    client_->submit(query->request(), [this, query, why, named](const ExchangeResult& result) {
        if (result.outcome == ExchangeOutcome::Cancelled) {
            stoppedUnconfirmed_ = true;
            ended_(JobEnd::Cancelled, "cancelled after " + std::to_string(written_) + " of " +
                                          std::to_string(plan_.size()) +
                                          " settings were written, while reading back " +
                                          plan_[written_].what);
            return;
        }
        if (!result.ok()) {
            stoppedUnconfirmed_ = true;
            fail(named + ": " + why + ", and reading it back failed: " + query->failure(result));
            return;
        }
        // The reply is read into a copy of before_, so only the section read back differs from the
        // first read.
        Configuration now = before_;
        if (const std::string error = query->read(result.text(), now); !error.empty()) {
            stoppedUnconfirmed_ = true;
            fail(named + ": " + why + ", and the reply to " + query->command +
                 " could not be read: " + error);
            return;
        }
        const std::string& command = plan_[written_].command;
        // Plans again against the target: the setting is held when this command no longer appears
        // in the new plan.
        const std::vector<PlannedCommand> left = planWrite(now, target_, options_.write);
        const bool held = std::none_of(left.begin(), left.end(), [&](const PlannedCommand& p) {
            return p.command == command;
        });
        if (!held) {
            fail(named + ": " + why +
                 ", and reading it back shows that the module does not "
                 "hold it");
            return;
        }
        // Counted for the summary's note on settings confirmed by reading them back.
        ++readBack_;
        advance();
    });
}

void WriteConfigurationJob::advance() {
    accept();
    sendNext();
}

// The plan entry is taken before written_ is raised, so `c` still names the command just accepted.
void WriteConfigurationJob::accept() {
    const PlannedCommand& c = plan_[written_];
    ++written_;
    if (c.lineOfPort >= 0) {
        const SerialLine& was = c.lineOfPort == 0 ? before_.system.rs485a : before_.system.rs485b;
        const SerialLine& now = c.lineOfPort == 0 ? target_.system.rs485a : target_.system.rs485b;
        // Only when the changed port is this tool's own line is reopenAt_ set, built from the
        // target's baud code through kBaudRates and the target's parity.
        if (kBaudRates[static_cast<std::size_t>(was.baudCode)] == options_.line.baudRate &&
            was.parityCode == static_cast<int>(options_.line.parity)) {
            // The other port settings come from the current line; only the baud rate and parity
            // change.
            PortSettings next = options_.line;
            next.baudRate = kBaudRates[static_cast<std::size_t>(now.baudCode)];
            next.parity = static_cast<Parity>(now.parityCode);
            reopenAt_ = next;
        }
    }
}

void WriteConfigurationJob::verify() {
    if (progress_)
        progress_({static_cast<int>(plan_.size()), static_cast<int>(plan_.size()),
                   "Reading the module back"});
    // Replacing read_ destroys the first read job, whose alive flag then stops any late callback
    // of that job.
    read_ = std::make_unique<ReadConfigurationJob>(toolVersion_, nullptr);
    // No progress handler is passed, so the whole-module read reports no steps of its own.
    read_->start(*client_, nullptr, [this](JobEnd end, const std::string& message) {
        if (end != JobEnd::Done) {
            ended_(end, "wrote " + settingCount(written_) + ", but reading them back " +
                            (end == JobEnd::Cancelled ? "was cancelled" : "failed: " + message));
            return;
        }
        after_ = read_->configuration();
        // Plans again from what was read back: any command still planned names a setting the
        // module does not hold.
        const std::vector<PlannedCommand> left = planWrite(*after_, target_, options_.write);
        if (!left.empty()) {
            std::string why =
                "wrote " + settingCount(written_) + ", but the module does not hold them all:";
            for (std::size_t k = 0; k < left.size(); ++k) {
                why += (k == 0 ? " " : ", ") + left[k].what;
            }
            ended_(JobEnd::Failed, why);
            return;
        }
        ended_(JobEnd::Done, "wrote " + settingCount(written_) +
                                 (written_ == 1 ? " and read it back" : " and read them back"));
    });
}

}  // namespace kt730::config
