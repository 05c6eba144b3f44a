#pragma once

#include <memory>
#include <string>
#include <utility>

#include "link/job.h"

namespace kt730::find {

// Runs a job that a dialog keeps, to read what it found once it has ended, on the window's runner
// (which owns what it is given), and shows each step to `watch` as well as to the runner's bar.
class WatchedJob final : public Job {
  public:
    WatchedJob(std::shared_ptr<Job> job, ProgressHandler watch)
        : job_(std::move(job)), watch_(std::move(watch)) {}

    std::string title() const override { return job_->title(); }
    void start(ModuleClient& client, ProgressHandler progress, EndHandler ended) override {
        job_->start(
            client,
            [progress = std::move(progress), watch = watch_](const JobProgress& step) {
                if (progress) progress(step);
                if (watch) watch(step);
            },
            std::move(ended));
    }

  private:
    std::shared_ptr<Job> job_;
    ProgressHandler watch_;
};

}  // namespace kt730::find
