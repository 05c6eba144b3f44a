#pragma once

#include <QString>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>

#include "link/link_observer.h"
#include "log/session_recorder.h"

class QAbstractButton;

namespace Ui {
class StatusLine;
}

namespace kt730 {

// The status bar under the window: the port with its settings and whether it is open; while a
// request waits for its reply, what it waits for with a busy indicator that stops at the reply or
// the time-out; the time of the last reply; and the switch that shows the session log. A request
// that could not be written, a reply that held none of its fields, the automatic close (with an
// action that opens the port at the module's new settings) and an adapter's return are said where
// the wait shows.
class StatusLine : public QWidget, public LinkObserver {
    Q_OBJECT
  public:
    explicit StatusLine(QWidget* parent = nullptr,
                        sessionlog::SessionRecorder::TimeSource now = sessionlog::localTimeNow);
    ~StatusLine() override;

    QAbstractButton* logToggle() const;
    // "Reopen at 19200 Even", shown after the automatic close of a baud rate command.
    QAbstractButton* reopenAction() const;

    // The caption of the button the engineer just pressed: it names the next request that starts
    // to wait. forgetCommandCaption() drops it, once the press has had its effect.
    void setCommandCaption(const QString& caption);
    void forgetCommandCaption();
    // A line about what the window just did ("Found the module at 19200 Even on /dev/ttyUSB0."),
    // where a waiting request shows; the next request replaces it (a block that comes does not).
    void showNote(const QString& text);

    void requestPending(RequestCode code, TimeoutKind kind) override;
    void blockReceived(std::span<const std::uint8_t> block) override;
    void timedOut(RequestCode code, TimeoutKind kind) override;
    void portOpened(const PortSettings& settings, bool dtr, bool rts) override;
    void portOpening(const PortSettings& settings) override;
    void portOpenFailed(const PortSettings& settings, std::string_view error) override;
    void portClosed(CloseCause cause) override;
    void portDisconnected(std::string_view reason) override;
    // A set or factory command's answer, or its absence, in place of the wait that it ended.
    void setCommandAnswered(std::string_view name, std::span<const std::uint8_t> answer) override;
    void setCommandUnanswered(std::string_view name, Millis waited) override;
    void bytesWritten(std::span<const std::uint8_t> bytes, bool written) override;
    void moduleLineMoved(const ModuleLineMove& move) override;
    void portReopened(const PortSettings& settings) override;
    void replyUnparsed(RequestCode code) override;

  signals:
    // The reopen action was pressed: open the PC's port at these settings.
    void reopenRequested(std::int32_t baudRate, kt730::Parity parity);

  private:
    void showPort(const PortSettings& settings, const QString& state);
    void setBusy(bool busy);

    std::unique_ptr<Ui::StatusLine> ui_;
    sessionlog::SessionRecorder::TimeSource now_;
    QString commandCaption_;
    QString awaited_;            // what the pending request is, as the status shows it
    QString portText_;           // the last port's name and settings
    bool lastWriteWent_ = true;  // the last command reached the port
    bool notSent_ = false;       // the pending request was never written
    std::map<RequestCode, QString> requestNames_;  // by the caption of the button that sent it
    std::optional<ModuleLineMove> reopenAt_;       // what the reopen action opens at
    QString note_;                                 // showNote()'s line, until a request
};

}  // namespace kt730
