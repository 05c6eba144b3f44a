#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "link/job.h"
#include "tabkit/job_host.h"

class QDialogButtonBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace kt730::find {

// A dialog that runs one job on the window's runner: the job's step in words over a progress
// bar, a Cancel that ends the job after the piece in flight, and once the job has ended its
// result in a line of text and a Close. The job's own end reaches ended(), once the line is back.
class JobDialog : public QDialog {
    Q_OBJECT
  public slots:
    // Cancel: while the job runs it ends the job after the piece in flight (the job's end then
    // closes the dialog or shows the result); otherwise it closes the dialog.
    void reject() override;

  protected:
    // `piece`: what the job does one at a time, as the cancelling step names it ("try").
    JobDialog(JobHost& jobs, const QString& piece, QWidget* parent);

    // Adds Cancel to `buttons`, after the dialog's own, with `tip` as its tooltip.
    QPushButton* addCancel(QDialogButtonBox& buttons, const QString& tip);
    // Starts `job` on the runner, holding the line as `line` says; each step shows here as well as
    // on the runner's bar, and its end reaches ended(). Gives whether it started (when not, the
    // runner has said why).
    bool run(std::shared_ptr<Job> job, JobLine line);
    bool running() const { return running_; }

    // A step of the job: its words, and how far the job is.
    virtual void showStep(const JobProgress& step);
    // This dialog's job has ended and the line is back with the tabs.
    virtual void ended(JobEnd end, const QString& message) = 0;
    // The job's result: `text` in place of the step and the bar, and Cancel turns into Close.
    void showResult(const QString& text);
    // The box is never lower than its word-wrapped texts need at its width, so that none of them
    // is clipped at any size the box allows; called as its width or its texts change.
    void fitTexts();

    void resizeEvent(QResizeEvent* event) override;

    JobHost& jobs_;
    QLabel* step_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* result_ = nullptr;  // hidden until the result
    QPushButton* cancel_ = nullptr;

  private:
    QString piece_;
    bool running_ = false;
};

}  // namespace kt730::find
