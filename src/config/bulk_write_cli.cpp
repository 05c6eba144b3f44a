/*
 * Writes one configuration to several modules from this thread's event loop. writeToPorts builds a
 * PortWrite for each port and has `prepare` ready its line. It then starts up to `jobs` of them
 * and starts the next whenever one calls its finished callback, until every one has ended. A timer
 * polls for Ctrl+C or a broken standard output and then cancels every write. Each PortWrite opens
 * its line, runs the write job, and may reopen and read back, filling a PortWriteResult that
 * bulkExitStatus folds into one status.
 */
#include "config/bulk_write_cli.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <utility>

#include "cli/line_options.h"
#include "cli/run_job.h"
#include "cli/standard_output.h"
#include "cli/subcommand.h"
#include "config/config_cli.h"
#include "config/config_read_job.h"
#include "config/configuration_diff.h"

namespace kt730::config {

namespace {

constexpr int kWatchIntervalMs = 100;  // how often Ctrl+C and a broken stdout are looked at

// The write to one module, on a line of its own: open, write (the job reads first and, unless
// told not to, reads back), and where the write changed the line under the tool, reopen at the
// new settings and read back there. Each step's end is taken up from the event loop, never from
// within the client's own call, since a reopening replaces the client.
class PortWrite {
  public:
    // A slave address given for the port overrides the configuration's own before anything is
    // planned, and the write options take the port's line in place of the one they carried.
    PortWrite(const QString& command, const PortTarget& port, Configuration target,
              WriteConfigurationJob::Options options, bool dtr, bool rts)
        : command_(command),
          session_(command),
          target_(std::move(target)),
          options_(std::move(options)),
          line_(port.line) {
        result_.port = port.line.name;
        result_.tag = port.tag;
        result_.slaveAddress = port.slaveAddress;
        if (port.slaveAddress) target_.system.slaveAddress = *port.slaveAddress;
        options_.line = port.line;
        session_.setLabel(port.line.name);
        session_.setLineControl(dtr, rts);
    }

    cli::HeadlessLine& session() { return session_; }
    const PortWriteResult& result() const { return result_; }
    bool started() const { return started_; }

    // `finished` is called from finish(); writeToPorts counts running and ended writes through it.
    void start(std::function<void()> finished) {
        started_ = true;
        finished_ = std::move(finished);
        // A device server is connected to in the background: a port that does not answer holds
        // none of the others up (their replies would wait behind it).
        session_.openLater(line_, [this](std::optional<std::string> error) {
            if (error) {
                result_.failure = *error;
                finish(PortOutcome::Unreachable);
                return;
            }
            startWrite();
        });
    }

    // Cancels the write after its exchange in flight; one not started ends as cancelled at once.
    void cancel() {
        // Set first, so that a write that ends after this call does not go on to reopen at new
        // line settings.
        cancelled_ = true;
        // A write that never started is marked ended here without calling `finished`; the watch
        // timer in writeToPorts counts it itself.
        if (!started_) {
            started_ = true;
            result_.failure = "not started: cancelled";
            result_.outcome = PortOutcome::Cancelled;
            return;
        }
        if (ended_) return;
        if (session_.opening()) {
            session_.closeOpening();
            result_.failure = "cancelled while connecting to the device server";
            finish(PortOutcome::Cancelled);
            return;
        }
        // Client and both jobs are cancelled together so that whichever step is in flight stops;
        // an object that is absent is skipped.
        if (session_.hasClient()) session_.client().cancel();
        if (job_) job_->cancel();
        if (read_) read_->cancel();
    }

  private:
    void startWrite() {
        job_ = std::make_unique<WriteConfigurationJob>(
            target_, options_, QCoreApplication::applicationVersion().toStdString());
        job_->start(
            session_.client(), [this](const JobProgress& p) { say(p.step); },
            [this](JobEnd end, const std::string& message) {
                // Deferred through the event loop because written() may reopen the line, which
                // replaces the client whose callback is running; with context_ as context, the
                // call is dropped once the PortWrite is gone.
                QTimer::singleShot(0, &context_, [this, end, message] { written(end, message); });
            });
    }

    void say(const std::string& text) const {
        std::fprintf(stderr, "kt730-config %s: %s: %s\n", qPrintable(command_),
                     result_.port.c_str(), text.c_str());
        std::fflush(stderr);
    }

    void written(JobEnd end, const std::string& message) {
        const WriteConfigurationJob& job = *job_;
        takeWriteJob(job, target_, options_.write, result_);
        if (end == JobEnd::Cancelled) {
            result_.failure = message;
            finish(PortOutcome::Cancelled);
            return;
        }
        if (end == JobEnd::Failed) {
            result_.failure = message;
            if (job.after()) result_.readBack = ReadBack::Mismatch;
            // With no reading before the write and no answer at all, the module was never reached;
            // otherwise the failure came after it had answered.
            finish(!job.hasBefore() && !job.moduleAnswered() ? PortOutcome::Unreachable
                                                             : PortOutcome::Failed);
            return;
        }
        result_.verdict = message;
        if (options_.dryRun) {
            // A dry run sends nothing. Any planned change makes it Differs, which bulkExitStatus
            // turns into status 1.
            finish(result_.changes.empty() ? PortOutcome::Unchanged : PortOutcome::Differs);
            return;
        }
        if (result_.plan.empty()) {
            result_.asLeft = result_.asFound;  // nothing was sent
            finish(PortOutcome::Unchanged);
            return;
        }
        // Whole when the job read everything back, Unclear when only some settings were confirmed
        // by reading, None when none were.
        result_.readBack = job.after()                      ? ReadBack::Whole
                           : result_.confirmedByReading > 0 ? ReadBack::Unclear
                                                            : ReadBack::None;
        // Set when the write changed the line the tool talks on, such as a new baud rate, so the
        // old settings no longer reach the module.
        const auto& next = job.reopenAt();
        if (!next) {
            finish(PortOutcome::Written);
            return;
        }
        if (cancelled_) {
            result_.failure = "cancelled before reading it back at the new line settings";
            finish(PortOutcome::Cancelled);
            return;
        }
        say("the module's port now runs at " + std::to_string(next->baudRate) +
            " baud; reopening there to read it back");
        // The settings were already sent at this point, so the message says how many were written
        // before the reopening failed.
        if (const auto error = session_.reopen(*next)) {
            result_.failure = "wrote " + settingCount(result_.written) +
                              ", but the port could not be reopened at the new settings: " + *error;
            finish(PortOutcome::Failed);
            return;
        }
        // A line command whose answer was unclear is only known once read back here.
        if (!options_.verify && !job.lineUnconfirmed()) {
            finish(PortOutcome::Written);
            return;
        }
        read_ = std::make_unique<ReadConfigurationJob>(
            QCoreApplication::applicationVersion().toStdString(), nowRfc3339);
        read_->start(
            session_.client(), [this](const JobProgress& p) { say(p.step); },
            [this](JobEnd readEnd, const std::string& readMessage) {
                QTimer::singleShot(
                    0, &context_, [this, readEnd, readMessage] { readBack(readEnd, readMessage); });
            });
    }

    void readBack(JobEnd end, const std::string& message) {
        if (end != JobEnd::Done) {
            result_.failure = "wrote " + settingCount(result_.written) +
                              ", but reading them back at the new line settings " +
                              (end == JobEnd::Cancelled ? "was cancelled" : "failed: " + message);
            result_.readBack = ReadBack::None;
            finish(end == JobEnd::Cancelled ? PortOutcome::Cancelled : PortOutcome::Failed);
            return;
        }
        result_.asLeft = read_->configuration();
        // The target is planned again against what was read back: an empty plan means the module
        // holds every written setting, and any step left is a mismatch whose first entry is
        // quoted.
        const auto left = planWrite(*result_.asLeft, target_, options_.write);
        if (!left.empty()) {
            result_.readBack = ReadBack::Mismatch;
            result_.failure =
                "the module does not hold every setting written, e.g. " + left.front().what;
            finish(PortOutcome::Failed);
            return;
        }
        result_.readBack = ReadBack::Whole;
        result_.verdict = "wrote " + settingCount(result_.written) +
                          " and read them back at the new line settings";
        finish(PortOutcome::Written);
    }

    void finish(PortOutcome outcome) {
        // Makes any later cancel() do nothing.
        ended_ = true;
        result_.outcome = outcome;
        say(oneLine(result_.succeeded() ? result_.verdict : result_.failure));
        finished_();
    }

    QString command_;
    cli::HeadlessLine session_;
    Configuration target_;
    WriteConfigurationJob::Options options_;
    PortSettings line_;
    PortWriteResult result_;
    std::unique_ptr<WriteConfigurationJob> job_;
    std::unique_ptr<ReadConfigurationJob> read_;
    std::function<void()> finished_;
    bool started_ = false;
    bool ended_ = false;
    bool cancelled_ = false;
    QObject context_;  // ends the deferred steps with the write
};

}  // namespace

std::optional<std::vector<PortWriteResult>> writeToPorts(
    const QString& command, const Configuration& target,
    const WriteConfigurationJob::Options& options, const std::vector<PortTarget>& ports, bool dtr,
    bool rts, std::size_t jobs,
    const std::function<std::optional<std::string>(cli::HeadlessLine&)>& prepare) {
    // Each write sits behind a unique_ptr so its address stays fixed while callbacks hold `this`.
    std::vector<std::unique_ptr<PortWrite>> writes;
    for (const PortTarget& port : ports) {
        writes.push_back(std::make_unique<PortWrite>(command, port, target, options, dtr, rts));
        // Every port is prepared before any opens, so a failed preparation leaves nothing open;
        // the writes built so far are destroyed on return.
        if (const auto error = prepare(writes.back()->session())) {
            cli::complain(command, *error);
            return std::nullopt;
        }
    }
    QEventLoop loop;
    std::size_t next = 0;
    std::size_t running = 0;
    std::size_t ended = 0;
    bool stopping = false;
    const auto allEnded = [&] { return ended == writes.size(); };
    // A std::function, so that a write's finished callback can call it again and fill the freed
    // slot. With 5 ports and jobs 2, ports 1 and 2 start, and each end starts the next one until
    // all 5 have ended.
    std::function<void()> launch = [&] {
        while (!stopping && running < jobs && next < writes.size()) {
            PortWrite& write = *writes[next++];
            ++running;
            write.start([&] {
                --running;
                ++ended;
                if (allEnded()) {
                    loop.quit();
                } else {
                    launch();
                }
            });
        }
    };

    // Installed before any write starts and kept until the results are gathered, so Ctrl+C during
    // any write is noted instead of ending the program.
    const cli::InterruptCatcher interrupt;
    QTimer watch;
    watch.setInterval(kWatchIntervalMs);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // After stopping, the timer does nothing more; writes that were running are still counted
        // by their own callbacks.
        if (stopping || allEnded()) return;
        if (interrupt.caught()) {
            std::fprintf(stderr,
                         "kt730-config %s: cancelling every write after its exchange in flight\n",
                         qPrintable(command));
        } else if (!cli::standardOutputBroken()) {
            return;
        }
        stopping = true;
        for (const auto& write : writes) {
            // Asked before cancel(), which marks an unstarted write as started; such a write never
            // calls its finished callback, so it is counted as ended here.
            const bool waiting = !write->started();
            write->cancel();
            if (waiting) ++ended;
        }
        // When no write was running, no callback is left to quit the loop.
        if (allEnded()) loop.quit();
    });
    watch.start();
    launch();
    // With no ports, or when every write ended inside launch(), exec() is skipped because no
    // callback would quit it.
    if (!allEnded()) loop.exec();

    std::vector<PortWriteResult> results;
    results.reserve(writes.size());
    for (const auto& write : writes) results.push_back(write->result());
    return results;
}

int bulkExitStatus(const std::vector<PortWriteResult>& results) {
    int status = cli::kExitDone;
    for (const PortWriteResult& r : results) {
        // A port that did not succeed gives 2 at once, while Differs only raises 0 to 1:
        // Unchanged, Differs and Written give 1.
        if (!r.succeeded()) return cli::kExitError;
        if (r.outcome == PortOutcome::Differs) status = cli::kExitDifferences;
    }
    return status;
}

}  // namespace kt730::config
