/*
 * Builds the common body of a job dialog: a step label over a progress bar, a result label that
 * stays hidden until the end, and a Cancel button that later becomes Close. run() gives the job to
 * the JobHost with two handlers, one sending each step to showStep() and one sending the end to
 * ended(), and both go through a QPointer so a dialog destroyed during the job is never touched.
 * reject() uses running_ to choose between cancelling and closing. fitTexts() keeps the dialog
 * tall enough for its wrapped labels whenever their text or the dialog's width changes.
 */
#include "find/job_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>
#include <utility>

#include "tabkit/translated_text.h"

namespace kt730::find {

// The widgets get the dialog as parent but are not put in a layout here, so fitTexts() does
// nothing until a subclass sets a layout.
JobDialog::JobDialog(JobHost& jobs, const QString& piece, QWidget* parent)
    : QDialog(parent), jobs_(jobs), piece_(piece) {
    step_ = new QLabel(this);
    step_->setWordWrap(true);
    progress_ = new QProgressBar(this);
    result_ = new QLabel(this);
    result_->setWordWrap(true);
    result_->hide();
}

QPushButton* JobDialog::addCancel(QDialogButtonBox& buttons, const QString& tip) {
    // cancel_ must be set before reject() or showResult() runs, because both use it without a null
    // check.
    cancel_ = buttons.addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    cancel_->setToolTip(tip);
    // The box's role would close the dialog; the button does what reject() says instead.
    connect(cancel_, &QPushButton::clicked, this, &JobDialog::reject);
    return cancel_;
}

bool JobDialog::run(std::shared_ptr<Job> job, JobLine line) {
    QPointer<JobDialog> self(this);
    // Set before starting, so an end that arrives inside startJob() still leaves running_ false
    // afterwards.
    running_ = true;
    const bool started = jobs_.startJob(std::move(job), line,
                                        {[self](const JobProgress& step) {
                                             if (self) self->showStep(step);
                                         },
                                         [self](JobEnd end, const std::string& message) {
                                             if (!self) return;
                                             self->running_ = false;
                                             self->ended(end, QString::fromStdString(message));
                                         }});
    // When the job is refused, the dialog is not running, so Cancel just closes it.
    if (!started) running_ = false;
    return started;
}

void JobDialog::showStep(const JobProgress& step) {
    step_->setText(translatedText(step.step));
    // Negative totals are clamped to 0, and a 0..0 range makes QProgressBar show a busy indicator
    // instead of a fraction.
    progress_->setRange(0, std::max(step.total, 0));
    progress_->setValue(step.done);
    fitTexts();
}

void JobDialog::reject() {
    if (!running_) {
        QDialog::reject();
        return;
    }
    // Disabled so a second click cannot cancel again; the step then reads, for example, "Trying
    // 9600 none — cancelling after the try in flight".
    cancel_->setEnabled(false);
    step_->setText(tr("%1 — cancelling after the %2 in flight").arg(step_->text(), piece_));
    fitTexts();
    jobs_.cancelJob();
}

void JobDialog::showResult(const QString& text) {
    result_->setText(text);
    result_->show();
    step_->hide();
    progress_->hide();
    // The same button is kept; with running_ now false, its click goes through reject() and closes
    // the dialog.
    cancel_->setText(tr("Close"));
    cancel_->setToolTip(tr("Close this box"));
    cancel_->setEnabled(true);
    fitTexts();
}

void JobDialog::fitTexts() {
    QLayout* box = layout();
    // With no layout, or one without word-wrapped contents, there is no height to enforce.
    if (box == nullptr || !box->hasHeightForWidth()) return;
    // Activating first makes the height-for-width reflect the texts just set.
    box->activate();
    const int least = box->totalHeightForWidth(width());
    if (least <= 0) return;
    if (minimumHeight() != least) setMinimumHeight(least);
    if (height() < least) resize(width(), least);
}

void JobDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Only a width change alters the wrapped height, and fitTexts() resizes at the same width, so
    // this check also keeps it from calling itself again.
    if (event->oldSize().width() != event->size().width()) fitTexts();
}

}  // namespace kt730::find
