#include "log/status_line.h"

#include <utility>

#include "log/log_entry.h"
#include "ui_status_line.h"

namespace kt730 {
namespace {

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

StatusLine::StatusLine(QWidget* parent, sessionlog::SessionRecorder::TimeSource now)
    : QWidget(parent), ui_(std::make_unique<Ui::StatusLine>()), now_(std::move(now)) {
    ui_->setupUi(this);
    setBusy(false);
}

StatusLine::~StatusLine() = default;

QAbstractButton* StatusLine::logToggle() const { return ui_->sessionLogToggle; }

void StatusLine::setCommandCaption(const QString& caption) {
    commandCaption_ = caption;
    commandCaption_.remove(QLatin1Char('&'));  // a mnemonic marker is no part of the caption
}

void StatusLine::forgetCommandCaption() { commandCaption_.clear(); }

void StatusLine::setBusy(bool busy) { ui_->busyIndicator->setVisible(busy); }

void StatusLine::requestPending(RequestCode code, TimeoutKind /*kind*/) {
    const QString request = QStringLiteral("request %1").arg(static_cast<std::int32_t>(code));
    awaited_ = commandCaption_.isEmpty()
                   ? request
                   : QStringLiteral("%1 (%2)").arg(commandCaption_.trimmed(), request);
    commandCaption_.clear();
    ui_->waitStatus->setText(QStringLiteral("Waiting for reply: ") + awaited_);
    setBusy(true);
}

void StatusLine::blockReceived(std::span<const std::uint8_t> /*block*/) {
    // Whatever comes in is taken as the reply, as the receive step takes it.
    ui_->lastReplyStatus->setText(QStringLiteral("Last reply: ") +
                                  fromUtf8(sessionlog::timeOfDayText(now_())));
    ui_->waitStatus->clear();
    setBusy(false);
}

void StatusLine::timedOut(RequestCode code, TimeoutKind /*kind*/) {
    if (awaited_.isEmpty()) awaited_ = QStringLiteral("request %1").arg(static_cast<int>(code));
    ui_->waitStatus->setText(QStringLiteral("No reply: ") + awaited_);
    setBusy(false);
}

void StatusLine::showPort(const PortSettings& settings, const char* state) {
    portText_ = fromUtf8(sessionlog::portSettingsText(settings));
    ui_->portStatus->setText(portText_ + QStringLiteral(" \u00B7 ") + QLatin1String(state));
}

void StatusLine::portOpened(const PortSettings& settings, bool /*dtr*/, bool /*rts*/) {
    showPort(settings, "open");
}

void StatusLine::portOpenFailed(const PortSettings& settings, std::string_view /*error*/) {
    showPort(settings, "not opened");
}

void StatusLine::portClosed(CloseCause /*cause*/) {
    ui_->portStatus->setText(portText_.isEmpty() ? QStringLiteral("Port closed")
                                                 : portText_ + QStringLiteral(" \u00B7 closed"));
}

void StatusLine::portDisconnected(std::string_view /*reason*/) {
    ui_->portStatus->setText(portText_ + QStringLiteral(" \u00B7 disconnected"));
    // With the device gone no reply can come, and the window stops waiting for one.
    ui_->waitStatus->clear();
    setBusy(false);
}

}  // namespace kt730
