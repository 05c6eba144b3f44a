#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "link/module_client.h"

namespace kt730 {

// How far a job has come: `done` of `total` steps, and what it does now ("Reading device slot 3
// of 8").
struct JobProgress {
    int done = 0;
    int total = 0;
    std::string step;
};

enum class JobEnd {
    Done,       // every step ran; `message` sums up what was done
    Failed,     // a step failed; `message` says which and why
    Cancelled,  // the engineer cancelled it; the exchange in flight ended first
};

// Work of many requests in a row on the module client: reading or writing a whole
// configuration, a scan. It needs no widgets, so the same job runs in the window (which holds
// the line for it and shows its progress with a Cancel) and from a subcommand.
class Job {
  public:
    using ProgressHandler = std::function<void(const JobProgress&)>;
    using EndHandler = std::function<void(JobEnd, const std::string& message)>;

    virtual ~Job() = default;
    // What the job does, for the progress display ("Reading the module's configuration").
    virtual std::string title() const = 0;
    // Submits the job's requests to `client`. `ended` runs exactly once, after the job's last
    // exchange has ended. A Cancelled result from the client (the runner cancelled it) ends the
    // job as Cancelled, and it submits nothing more.
    virtual void start(ModuleClient& client, ProgressHandler progress, EndHandler ended) = 0;
    // The engineer cancelled (or the window is closing). The runner also cancels the client, which
    // ends a job that has a request queued or on the line; a job that waits between requests of
    // its own (a trend between rounds) must end here, at once, so that Cancel and Close win.
    virtual void cancel() {}
};

// A job that is a fixed list of requests, each of which must be answered; `answered` sees each
// reply as it comes (and may fail the job by returning a message).
class RequestSequenceJob : public Job {
  public:
    struct Step {
        ModuleRequest request;
        std::string what;  // "Reading device slot 3"
        // Gives an error message to end the job as Failed, or an empty one to go on. The message
        // is the job's failure as it stands, so it names what it was reading ("device slot 3: the
        // reply holds no ...").
        std::function<std::string(const ExchangeResult&)> answered;
    };

    RequestSequenceJob(std::string title, std::vector<Step> steps)
        : title_(std::move(title)), steps_(std::move(steps)) {}

    std::string title() const override { return title_; }

    void start(ModuleClient& client, ProgressHandler progress, EndHandler ended) override {
        client_ = &client;
        progress_ = std::move(progress);
        ended_ = std::move(ended);
        next(0);
    }

  private:
    void next(std::size_t index) {
        if (index == steps_.size()) {
            ended_(JobEnd::Done, title_ + ": done, " + std::to_string(steps_.size()) + " of " +
                                     std::to_string(steps_.size()) + " steps");
            return;
        }
        const Step& step = steps_[index];
        if (progress_) {
            progress_({static_cast<int>(index), static_cast<int>(steps_.size()),
                       step.what + " (" + std::to_string(index + 1) + " of " +
                           std::to_string(steps_.size()) + ")"});
        }
        client_->submit(step.request, [this, index](const ExchangeResult& result) {
            const Step& s = steps_[index];
            if (result.outcome == ExchangeOutcome::Cancelled) {
                ended_(JobEnd::Cancelled, title_ + ": cancelled after " + std::to_string(index) +
                                              " of " + std::to_string(steps_.size()) + " steps");
                return;
            }
            if (!result.ok()) {
                ended_(JobEnd::Failed, s.what + ": " + std::string(outcomeName(result.outcome)));
                return;
            }
            if (s.answered) {
                const std::string error = s.answered(result);
                if (!error.empty()) {
                    ended_(JobEnd::Failed, error);
                    return;
                }
            }
            next(index + 1);
        });
    }

    std::string title_;
    std::vector<Step> steps_;
    ModuleClient* client_ = nullptr;
    ProgressHandler progress_;
    EndHandler ended_;
};

}  // namespace kt730
