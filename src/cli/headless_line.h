#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "link/line_port.h"
#include "link/link_observer.h"
#include "link/module_client.h"
#include "link/qt_clock.h"
#include "log/log_file.h"
#include "log/session_log.h"
#include "log/session_recorder.h"

namespace kt730::cli {

// A subcommand's line to the module: the serial port (or the device server) opened from the line
// options, the module client on it, and the traffic in the session log's form, on stderr with
// --verbose and appended to the --log file. A pulled adapter or a lost connection ends every
// request as "port gone"; a lost connection is told on stderr with the server and what to check.
class HeadlessLine {
  public:
    explicit HeadlessLine(QString command);
    ~HeadlessLine();

    // Appends the traffic to `path`; the message when it cannot be opened.
    std::optional<std::string> logTo(const std::string& path);
    void traceToStderr() { trace_ = true; }
    // Where several lines run at once: each line of traffic (on stderr and in the log file) and
    // each message of the line starts with `label` ("/dev/ttyUSB1: ").
    void setLabel(std::string label) { label_ = std::move(label); }

    // The adapter's DTR and RTS lines at each open from now on (both off unless set).
    void setLineControl(bool dtr, bool rts) {
        dtr_ = dtr;
        rts_ = rts;
    }

    // Opens the port and starts the client at its baud rate; the message when it cannot open.
    std::optional<std::string> open(const PortSettings& settings, ClientTimeouts timeouts = {});
    // The same without waiting where opening takes time (a device server's connection): `opened`
    // gets the outcome once, at once for a serial device, later from the event loop for a server,
    // so that a line of several that does not answer holds none of the others up.
    // closeOpening() gives such an opening up without a call.
    void openLater(const PortSettings& settings,
                   std::function<void(std::optional<std::string> error)> opened,
                   ClientTimeouts timeouts = {});
    bool opening() const { return port_.opening(); }
    void closeOpening() { port_.close(); }
    // Closes the port and opens it again at `settings` (after the module's line was changed).
    std::optional<std::string> reopen(const PortSettings& settings);
    // The same with the client kept, between two of its requests: for a job that tries one
    // setting after another from within its own results.
    std::optional<std::string> changeLine(const PortSettings& settings);
    ModuleClient& client() { return *client_; }
    bool hasClient() const { return client_ != nullptr; }
    const PortSettings& settings() const { return settings_; }

  private:
    void tell(const std::string& text) const;
    // What an open does once the port is open, or the failure recorded.
    std::optional<std::string> opened(const PortSettings& settings,
                                      std::optional<std::string> error);

    ClientTimeouts timeouts_;
    QString command_;
    QtClock clock_;
    LinePort port_;
    sessionlog::SessionLog log_{1};  // lines go to their listeners; one is kept
    sessionlog::SessionRecorder recorder_{log_};
    std::optional<sessionlog::LogFile> file_;
    bool trace_ = false;
    std::string label_;
    bool dtr_ = false;
    bool rts_ = false;
    PortSettings settings_;
    std::unique_ptr<ModuleClient> client_;
};

}  // namespace kt730::cli
