#pragma once

#include <functional>
#include <string_view>

#include "link/link_observer.h"
#include "log/log_entry.h"
#include "log/session_log.h"

namespace kt730::sessionlog {

// Writes what the link reports into the session log, each entry stamped with the local time: the
// bytes written and received, and one line for each port open, close and disconnect, time-out,
// message box, and set command's answer or its absence.
class SessionRecorder : public LinkObserver {
  public:
    using TimeSource = std::function<LocalTime()>;

    explicit SessionRecorder(SessionLog& log, TimeSource now = localTimeNow);

    // A line of the tool's own ("kt730-config 6.0.0 started").
    void note(std::string_view text);

    void bytesWritten(std::span<const std::uint8_t> bytes, bool written) override;
    void blockReceived(std::span<const std::uint8_t> block) override;
    void timedOut(RequestCode code, TimeoutKind kind) override;
    void messageShown(MessageKind kind, std::string_view text) override;
    void portOpened(const PortSettings& settings, bool dtr, bool rts) override;
    void portOpening(const PortSettings& settings) override;
    void portOpenFailed(const PortSettings& settings, std::string_view error) override;
    void portClosed(CloseCause cause) override;
    void portDisconnected(std::string_view reason) override;
    void eventNoted(std::string_view text) override { note(text); }
    // Why the port closed by itself and how to go on; the adapter's return; a reply that held
    // none of the fields its parse looks for.
    void moduleLineMoved(const ModuleLineMove& move) override;
    void portReopened(const PortSettings& settings) override;
    void replyUnparsed(RequestCode code) override;
    void setCommandAnswered(std::string_view name, std::span<const std::uint8_t> answer) override;
    void setCommandUnanswered(std::string_view name, Millis waited) override;

  private:
    SessionLog& log_;
    TimeSource now_;
};

}  // namespace kt730::sessionlog
