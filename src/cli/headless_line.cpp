/*
 * Carries a subcommand's line to the module from construction to teardown. The constructor hooks
 * the session log so that each line of traffic, prefixed with the label, goes to stderr when
 * tracing and to the log file when one is open. open() and openLater() both end in opened(), which
 * sets DTR and RTS, records the open, builds the ModuleClient at the settings' baud rate and
 * installs the disconnect and notice handlers. reopen() drops the client and opens again, while
 * changeLine() keeps the client and only moves it to the new baud rate.
 */
#include "cli/headless_line.h"

#include <cstdio>
#include <utility>

#include "cli/line_options.h"
#include "link/network_address.h"
#include "log/log_entry.h"

namespace kt730::cli {

// The listener gets each line the recorder writes into log_. A write to the log file that fails is
// told on stderr with the file's error, once for each line that fails.
HeadlessLine::HeadlessLine(QString command) : command_(std::move(command)) {
    port_.setOpenAdvice(OpenAdvice::CommandLine);
    log_.addListener([this](const std::string& text) {
        const std::string line = label_.empty() ? text : label_ + ": " + text;
        if (trace_) std::fprintf(stderr, "%s\n", line.c_str());
        if (file_ && file_->isOpen() && !file_->writeLine(line)) {
            tell("writing the log file failed: " + file_->error());
        }
    });
}

// The handlers capture this, so they are cleared first, and the client goes before the port it
// uses. A close is recorded only when the port was still open.
HeadlessLine::~HeadlessLine() {
    port_.setDisconnectHandler({});
    port_.setNoticeHandler({});
    client_.reset();
    if (port_.isOpen()) {
        port_.close();
        recorder_.portClosed(CloseCause::Button);
    }
}

void HeadlessLine::tell(const std::string& text) const {
    complain(command_, label_.empty() ? text : label_ + ": " + text);
}

// emplace replaces any earlier file. On failure the optional is emptied again, so the listener
// writes to no file.
std::optional<std::string> HeadlessLine::logTo(const std::string& path) {
    file_.emplace(path);
    if (file_->isOpen()) return std::nullopt;
    std::string error = "cannot open the log file '" + path + "': " + file_->error();
    file_.reset();
    return error;
}

// Settings and timeouts are stored before the attempt, even one that fails, so that reopen() and
// the disconnect handler see them.
std::optional<std::string> HeadlessLine::open(const PortSettings& settings,
                                              ClientTimeouts timeouts) {
    settings_ = settings;
    timeouts_ = timeouts;
    return opened(settings, port_.open(settings));
}

void HeadlessLine::openLater(const PortSettings& settings,
                             std::function<void(std::optional<std::string> error)> opened,
                             ClientTimeouts timeouts) {
    settings_ = settings;
    timeouts_ = timeouts;
    // Inside the lambda the captured callback shadows the member, so this->opened names the member
    // that finishes the open.
    port_.openLater(settings,
                    [this, settings, opened = std::move(opened)](std::optional<std::string> error) {
                        opened(this->opened(settings, std::move(error)));
                    });
}

// On failure no client is built here; the failure is recorded and handed back unchanged.
std::optional<std::string> HeadlessLine::opened(const PortSettings& settings,
                                                std::optional<std::string> error) {
    if (error) {
        recorder_.portOpenFailed(settings, *error);
        return error;
    }
    // The lines are switched before the client exists, so its first request goes out with DTR and
    // RTS as set.
    port_.setDtr(dtr_);
    port_.setRts(rts_);
    recorder_.portOpened(settings, dtr_, rts_);
    client_ =
        std::make_unique<ModuleClient>(clock_, port_, &recorder_, settings.baudRate, timeouts_);
    port_.setDisconnectHandler([this](const std::string& reason) {
        recorder_.portDisconnected(reason);
        // Only a network port gets a message here. A pulled serial adapter shows up as the
        // port-gone outcome of the requests through portGone().
        if (isNetworkPortName(settings_.name)) {
            tell(connectionLostMessage(settings_.name, reason));
        }
        if (client_) client_->portGone();
    });
    // What the port notes without failing (a raw TCP server keeps its own line settings).
    port_.setNoticeHandler([this](const std::string& text) {
        recorder_.eventNoted(text);
        tell(text);
    });
    return std::nullopt;
}

// The client is dropped before the port closes, and open() builds a new one at the new baud rate
// with the timeouts of the last open.
std::optional<std::string> HeadlessLine::reopen(const PortSettings& settings) {
    client_.reset();
    port_.close();
    recorder_.portClosed(CloseCause::Button);
    return open(settings, timeouts_);
}

// If the new open fails, the kept client stays on a closed port and the error is returned.
// settings_ already holds the new settings by then.
std::optional<std::string> HeadlessLine::changeLine(const PortSettings& settings) {
    port_.close();
    recorder_.portClosed(CloseCause::Button);
    settings_ = settings;
    if (auto error = port_.open(settings)) {
        recorder_.portOpenFailed(settings, *error);
        return error;
    }
    port_.setDtr(dtr_);
    port_.setRts(rts_);
    recorder_.portOpened(settings, dtr_, rts_);
    if (client_) client_->setBaudRate(settings.baudRate);
    return std::nullopt;
}

}  // namespace kt730::cli
