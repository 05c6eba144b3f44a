#include "log/status_line.h"

#include <utility>

#include "log/log_entry.h"
#include "log/port_advice.h"
#include "log/set_report.h"
#include "tabkit/translated_text.h"
#include "ui_status_line.h"

namespace kt730 {
namespace {

// A status the session log's code words (in English, as the log keeps it), as the window shows it.
QString shown(const std::string& text) { return translatedText(text); }

}  // namespace

StatusLine::StatusLine(QWidget* parent, sessionlog::SessionRecorder::TimeSource now)
    : QWidget(parent), ui_(std::make_unique<Ui::StatusLine>()), now_(std::move(now)) {
    ui_->setupUi(this);
    setBusy(false);
    ui_->reopenAction->hide();
    connect(ui_->reopenAction, &QAbstractButton::clicked, this, [this] {
        if (reopenAt_) emit reopenRequested(reopenAt_->baudRate, reopenAt_->parity);
    });
}

StatusLine::~StatusLine() = default;

QAbstractButton* StatusLine::logToggle() const { return ui_->sessionLogToggle; }

QAbstractButton* StatusLine::reopenAction() const { return ui_->reopenAction; }

void StatusLine::setCommandCaption(const QString& caption) {
    commandCaption_ = caption;
    commandCaption_.remove(QLatin1Char('&'));  // a mnemonic marker is no part of the caption
}

void StatusLine::forgetCommandCaption() { commandCaption_.clear(); }

void StatusLine::showNote(const QString& text) {
    ui_->waitStatus->setText(text);
    note_ = text;
    setBusy(false);
}

void StatusLine::setBusy(bool busy) { ui_->busyIndicator->setVisible(busy); }

void StatusLine::requestPending(RequestCode code, TimeoutKind /*kind*/) {
    note_.clear();
    const QString request = tr("request %1").arg(static_cast<std::int32_t>(code));
    awaited_ = commandCaption_.isEmpty() ? request
                                         : tr("%1 (%2)", "a button's caption and its request")
                                               .arg(commandCaption_.trimmed(), request);
    if (!commandCaption_.isEmpty()) requestNames_[code] = commandCaption_.trimmed();
    commandCaption_.clear();
    // A command written to a closed port went nowhere: no reply is on its way.
    notSent_ = !lastWriteWent_;
    if (notSent_) {
        ui_->waitStatus->setText(translatedText(sessionlog::kNotSentPortClosed));
        setBusy(false);
        return;
    }
    ui_->waitStatus->setText(tr("Waiting for reply: %1").arg(awaited_));
    setBusy(true);
}

void StatusLine::bytesWritten(std::span<const std::uint8_t> /*bytes*/, bool written) {
    lastWriteWent_ = written;
}

void StatusLine::blockReceived(std::span<const std::uint8_t> /*block*/) {
    // Whatever comes in is taken as the reply, as the receive step takes it.
    ui_->lastReplyStatus->setText(
        tr("Last reply: %1").arg(QString::fromStdString(sessionlog::timeOfDayText(now_()))));
    // A note of the window (how a job ended) stays until the next request; a wait ends here.
    if (note_.isEmpty() || ui_->waitStatus->text() != note_) ui_->waitStatus->clear();
    notSent_ = false;
    setBusy(false);
}

void StatusLine::timedOut(RequestCode code, TimeoutKind /*kind*/) {
    if (notSent_) return;  // the status still says why no reply came
    if (awaited_.isEmpty()) awaited_ = tr("request %1").arg(static_cast<int>(code));
    ui_->waitStatus->setText(tr("No reply: %1").arg(awaited_));
    setBusy(false);
}

void StatusLine::showPort(const PortSettings& settings, const QString& state) {
    portText_ = QString::fromStdString(sessionlog::portSettingsText(settings));
    ui_->portStatus->setText(
        tr("%1 \u00B7 %2", "a port's settings and its state").arg(portText_, state));
}

void StatusLine::portOpened(const PortSettings& settings, bool /*dtr*/, bool /*rts*/) {
    showPort(settings, tr("open"));
    if (reopenAt_) {  // the advice of the automatic close is followed or overtaken
        reopenAt_.reset();
        ui_->reopenAction->hide();
        ui_->waitStatus->clear();
    }
}

void StatusLine::portOpening(const PortSettings& settings) {
    showPort(settings, tr("connecting\u2026"));
}

void StatusLine::portOpenFailed(const PortSettings& settings, std::string_view /*error*/) {
    showPort(settings, tr("not opened"));
}

void StatusLine::portClosed(CloseCause /*cause*/) {
    ui_->portStatus->setText(portText_.isEmpty() ? tr("Port closed")
                                                 : tr("%1 \u00B7 closed").arg(portText_));
}

void StatusLine::portDisconnected(std::string_view /*reason*/) {
    ui_->portStatus->setText(tr("%1 \u00B7 disconnected").arg(portText_));
    // With the device gone no reply can come, and the window stops waiting for one.
    ui_->waitStatus->clear();
    setBusy(false);
}

void StatusLine::setCommandAnswered(std::string_view name, std::span<const std::uint8_t> answer) {
    ui_->waitStatus->setText(shown(sessionlog::setAnsweredText(name, answer)));
}

void StatusLine::setCommandUnanswered(std::string_view name, Millis waited) {
    if (notSent_) return;  // it never went out
    ui_->waitStatus->setText(shown(sessionlog::setUnansweredText(name, waited)));
}

void StatusLine::moduleLineMoved(const ModuleLineMove& move) {
    reopenAt_ = move;
    ui_->waitStatus->setText(shown(sessionlog::lineMovedText(move)));
    ui_->reopenAction->setText(shown(sessionlog::reopenActionText(move)));
    ui_->reopenAction->show();
    setBusy(false);
}

void StatusLine::portReopened(const PortSettings& settings) {
    ui_->waitStatus->setText(shown(sessionlog::portBackText(settings)));
    setBusy(false);
}

void StatusLine::replyUnparsed(RequestCode code) {
    const auto named = requestNames_.find(code);
    const QString name = named != requestNames_.end()
                             ? named->second
                             : tr("request %1").arg(static_cast<std::int32_t>(code));
    ui_->waitStatus->setText(shown(sessionlog::unparsedReplyText(name.toStdString())));
}

}  // namespace kt730
