#include "find/job_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <utility>

#include "find/watched_job.h"

namespace kt730::find {

JobDialog::JobDialog(JobHost& jobs, const QString& piece, QWidget* parent)
    : QDialog(parent), jobs_(jobs), piece_(piece) {
    step_ = new QLabel(this);
    progress_ = new QProgressBar(this);
    result_ = new QLabel(this);
    result_->setWordWrap(true);
    result_->hide();
}

QPushButton* JobDialog::addCancel(QDialogButtonBox& buttons, const QString& tip) {
    cancel_ = buttons.addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel_->setToolTip(tip);
    // The box's role would close the dialog; the button does what reject() says instead.
    connect(cancel_, &QPushButton::clicked, this, &JobDialog::reject);
    return cancel_;
}

bool JobDialog::run(std::shared_ptr<Job> job, std::optional<LineControl> ownLine) {
    QPointer<JobDialog> self(this);
    auto watched = std::make_unique<WatchedJob>(std::move(job), [self](const JobProgress& step) {
        if (self) self->showStep(step);
    });
    running_ = true;
    const bool started = ownLine ? jobs_.startJobOnOwnLine(std::move(watched), *ownLine)
                                 : jobs_.startJob(std::move(watched));
    if (!started) running_ = false;
    return started;
}

void JobDialog::showStep(const JobProgress& step) {
    step_->setText(QString::fromStdString(step.step));
    progress_->setRange(0, std::max(step.total, 0));
    progress_->setValue(step.done);
}

void JobDialog::reject() {
    if (!running_) {
        QDialog::reject();
        return;
    }
    cancel_->setEnabled(false);
    step_->setText(step_->text() +
                   QStringLiteral(" — cancelling after the %1 in flight").arg(piece_));
    jobs_.cancelJob();
}

void JobDialog::jobEnded(JobEnd end, const QString& /*message*/) {
    if (!running_) return;  // not this dialog's job
    running_ = false;
    ended(end);
}

void JobDialog::showResult(const QString& text) {
    result_->setText(text);
    result_->show();
    step_->hide();
    progress_->hide();
    cancel_->setText(QStringLiteral("Close"));
    cancel_->setToolTip(QStringLiteral("Close this box"));
    cancel_->setEnabled(true);
}

}  // namespace kt730::find
