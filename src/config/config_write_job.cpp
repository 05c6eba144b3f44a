#include "config/config_write_job.h"

#include <utility>

#include "config/configuration_diff.h"

namespace kt730::config {

namespace {

constexpr std::string_view kRefusal = "ERR";

std::string quotedAnswer(std::string_view answer) {
    std::string text;
    for (const char c : answer) {
        if (c == '\r' || c == '\n') continue;
        text += (c >= 0x20 && c <= 0x7E) ? c : '.';
    }
    return "'" + text + "'";
}

}  // namespace

bool isRefusal(std::string_view answer) { return answer.starts_with(kRefusal); }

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
    client_ = &client;
    progress_ = std::move(progress);
    ended_ = std::move(ended);
    read_ = std::make_unique<ReadConfigurationJob>(toolVersion_, nullptr);
    read_->start(client, progress_, [this](JobEnd end, const std::string& message) {
        if (end != JobEnd::Done) {
            ended_(end, end == JobEnd::Cancelled ? "cancelled before anything was written"
                                                 : message + "; nothing was written");
            return;
        }
        before_ = read_->configuration();
        planAndSend();
    });
}

void WriteConfigurationJob::planAndSend() {
    plan_ = planWrite(before_, target_, options_.write);
    if (options_.dryRun || plan_.empty()) {
        ended_(JobEnd::Done, plan_.empty()
                                 ? "the module already holds these settings"
                                 : settingsDiffer(plan_.size()) + "; nothing was sent (dry run)");
        return;
    }
    sendNext();
}

std::string WriteConfigurationJob::progressText() const {
    return "Writing " + plan_[written_].what + " (" + std::to_string(written_ + 1) + " of " +
           std::to_string(plan_.size()) + ")";
}

void WriteConfigurationJob::fail(const std::string& why) {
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
        if (reopenAt_ || !options_.verify) {
            ended_(JobEnd::Done,
                   "wrote " + settingCount(written_) +
                       (reopenAt_ ? "; the line changed, so it was not read back here" : ""));
            return;
        }
        verify();
        return;
    }
    if (progress_)
        progress_({static_cast<int>(written_), static_cast<int>(plan_.size()), progressText()});
    const PlannedCommand& command = plan_[written_];
    client_->submit(
        ModuleRequest::text(command.command, RequestKind::SetCommand),
        [this](const ExchangeResult& result) {
            const PlannedCommand& c = plan_[written_];
            if (result.outcome == ExchangeOutcome::Cancelled) {
                ended_(JobEnd::Cancelled, "cancelled after " + std::to_string(written_) + " of " +
                                              std::to_string(plan_.size()) +
                                              " settings were written");
                return;
            }
            if (!result.ok()) {
                fail(c.what + " (" + commandKeyword(c.command) +
                     "): " + std::string(outcomeName(result.outcome)));
                return;
            }
            if (isRefusal(result.text())) {
                fail(c.what + " (" + commandKeyword(c.command) + "): the module refused it, " +
                     "answering " + quotedAnswer(result.text()));
                return;
            }
            ++written_;
            if (c.lineOfPort >= 0) {
                const SerialLine& was =
                    c.lineOfPort == 0 ? before_.system.rs485a : before_.system.rs485b;
                const SerialLine& now =
                    c.lineOfPort == 0 ? target_.system.rs485a : target_.system.rs485b;
                if (kBaudRates[static_cast<std::size_t>(was.baudCode)] == options_.line.baudRate &&
                    was.parityCode == static_cast<int>(options_.line.parity)) {
                    PortSettings next = options_.line;
                    next.baudRate = kBaudRates[static_cast<std::size_t>(now.baudCode)];
                    next.parity = static_cast<Parity>(now.parityCode);
                    reopenAt_ = next;
                }
            }
            sendNext();
        });
}

void WriteConfigurationJob::verify() {
    if (progress_)
        progress_({static_cast<int>(plan_.size()), static_cast<int>(plan_.size()),
                   "Reading the module back"});
    read_ = std::make_unique<ReadConfigurationJob>(toolVersion_, nullptr);
    read_->start(*client_, nullptr, [this](JobEnd end, const std::string& message) {
        if (end != JobEnd::Done) {
            ended_(end, "wrote " + settingCount(written_) + ", but reading them back " +
                            (end == JobEnd::Cancelled ? "was cancelled" : "failed: " + message));
            return;
        }
        const std::vector<PlannedCommand> left =
            planWrite(read_->configuration(), target_, options_.write);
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
