#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "link/link_observer.h"
#include "log/session_recorder.h"

class QAbstractButton;

namespace Ui {
class StatusLine;
}

namespace kt730 {

// The status bar under the window: the port with its settings and whether it is open; while a
// request waits for its reply, what it waits for with a busy indicator that stops at the reply or
// the time-out; the time of the last reply; and the switch that shows the session log.
class StatusLine : public QWidget, public LinkObserver {
    Q_OBJECT
  public:
    explicit StatusLine(QWidget* parent = nullptr,
                        sessionlog::SessionRecorder::TimeSource now = sessionlog::localTimeNow);
    ~StatusLine() override;

    QAbstractButton* logToggle() const;

    // The caption of the button the engineer just pressed: it names the next request that starts
    // to wait. forgetCommandCaption() drops it, once the press has had its effect.
    void setCommandCaption(const QString& caption);
    void forgetCommandCaption();

    void requestPending(RequestCode code, TimeoutKind kind) override;
    void blockReceived(std::span<const std::uint8_t> block) override;
    void timedOut(RequestCode code, TimeoutKind kind) override;
    void portOpened(const PortSettings& settings, bool dtr, bool rts) override;
    void portOpenFailed(const PortSettings& settings, std::string_view error) override;
    void portClosed(CloseCause cause) override;
    void portDisconnected(std::string_view reason) override;

  private:
    void showPort(const PortSettings& settings, const char* state);
    void setBusy(bool busy);

    std::unique_ptr<Ui::StatusLine> ui_;
    sessionlog::SessionRecorder::TimeSource now_;
    QString commandCaption_;
    QString awaited_;   // what the pending request is, as the status shows it
    QString portText_;  // the last port's name and settings
};

}  // namespace kt730
