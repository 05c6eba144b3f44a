/*
 * Turns each link event into a session log entry stamped by the injected time source, which is
 * called once per entry so tests can pass a fixed clock. Byte traffic becomes a bytes entry of
 * kind Sent, NotSent or Received. Every other event is worded here or by the port_advice and
 * set_report helpers, then appended as an event entry through note(). Those helpers are the ones
 * the status bar also uses, so the log and the bar word the same event alike.
 */
#include "log/session_recorder.h"

#include <string>
#include <utility>

#include "log/port_advice.h"
#include "log/set_report.h"

namespace kt730::sessionlog {
namespace {

// Names the wait that ran out; None, or any value the switch does not list, falls through to "no
// message".
std::string_view timeoutName(TimeoutKind kind) {
    switch (kind) {
        case TimeoutKind::Connection:
            return "connection";
        case TimeoutKind::Query:
            return "parameter query";
        case TimeoutKind::SetOrHart:
            return "set, HART or monitoring";
        case TimeoutKind::None:
            break;
    }
    return "no message";
}

std::string_view onOff(bool on) { return on ? "on" : "off"; }

}  // namespace

SessionRecorder::SessionRecorder(SessionLog& log, TimeSource now)
    : log_(log), now_(std::move(now)) {}

void SessionRecorder::note(std::string_view text) { log_.append(eventEntry(now_(), text)); }

void SessionRecorder::bytesWritten(std::span<const std::uint8_t> bytes, bool written) {
    // Bytes that could not be written are still logged, marked NotSent, so the log shows what was
    // pressed as well as what went out.
    log_.append(bytesEntry(now_(), written ? EntryKind::Sent : EntryKind::NotSent, bytes));
}

void SessionRecorder::blockReceived(std::span<const std::uint8_t> block) {
    log_.append(bytesEntry(now_(), EntryKind::Received, block));
}

void SessionRecorder::timedOut(RequestCode code, TimeoutKind kind) {
    // The request code is printed as its number, giving lines like "time-out: no reply to request
    // 3 (parameter query)".
    note("time-out: no reply to request " + std::to_string(static_cast<std::int32_t>(code)) + " (" +
         std::string(timeoutName(kind)) + ")");
}

void SessionRecorder::messageShown(MessageKind kind, std::string_view text) {
    note((kind == MessageKind::Error ? "error box: " : "message: ") + std::string(text));
}

void SessionRecorder::portOpened(const PortSettings& settings, bool dtr, bool rts) {
    note("port opened: " + portSettingsText(settings) + ", DTR " + std::string(onOff(dtr)) +
         ", RTS " + std::string(onOff(rts)));
}

void SessionRecorder::portOpening(const PortSettings& settings) {
    note("port opening: " + portSettingsText(settings));
}

void SessionRecorder::portOpenFailed(const PortSettings& settings, std::string_view /*error*/) {
    // The error itself follows as the message box that shows it.
    note("port not opened: " + portSettingsText(settings));
}

void SessionRecorder::portClosed(CloseCause cause) {
    // Only AutoClose adds the reason to the line; every other cause logs the bare "port closed".
    note(cause == CloseCause::AutoClose ? "port closed (automatic close after an RS485 baud rate "
                                          "command)"
                                        : "port closed");
}

void SessionRecorder::portDisconnected(std::string_view reason) {
    // An empty reason leaves the line without a trailing colon.
    note(reason.empty() ? std::string("port disconnected")
                        : "port disconnected: " + std::string(reason));
}

void SessionRecorder::moduleLineMoved(const ModuleLineMove& move) { note(lineMovedText(move)); }

void SessionRecorder::portReopened(const PortSettings& settings) { note(portBackText(settings)); }

void SessionRecorder::replyUnparsed(RequestCode code) {
    // The log names the request by its number only, whatever caption the button that sent it had.
    note("reply to request " + std::to_string(static_cast<std::int32_t>(code)) +
         " held none of the fields its parse looks for");
}

void SessionRecorder::setCommandAnswered(std::string_view name,
                                         std::span<const std::uint8_t> answer) {
    note(setAnsweredText(name, answer));
}

void SessionRecorder::setCommandUnanswered(std::string_view name, Millis waited) {
    note(setUnansweredText(name, waited));
}

}  // namespace kt730::sessionlog
