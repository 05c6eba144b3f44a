#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "link/job.h"
#include "link/serial_port.h"

namespace kt730::find {

// The line settings to try, the likeliest first: `first` (the settings last used with this
// port), the module's defaults (9600, no parity), then every baud rate the module offers from the
// fastest down, each with no, even and odd parity. No setting is tried twice.
std::vector<PortSettings> lineTries(const PortSettings& first);

// How long one try may wait at `baudRate`: the module's longest response time (500 ms), the
// connection check's request and reply bytes at that speed, and the client's quiet time.
Millis tryTimeout(std::int32_t baudRate);

// The text of a setting as the engineer gives it: "19200 even".
std::string lineText(const PortSettings& settings);

// Finds the module's line settings: sends the connection check ("QQQ#QV#", whose answer holds
// "QV:") at each setting in turn until one answers. With `all`, goes on through every setting
// and keeps each that answered.
class LineScanJob : public Job {
  public:
    // Opens the port at other settings and gives the client on it, or nothing with `error` set.
    using Reopen = std::function<ModuleClient*(const PortSettings&, std::string& error)>;

    LineScanJob(std::vector<PortSettings> tries, bool all, Reopen reopen);

    std::string title() const override { return "Finding the module's line settings"; }
    void start(ModuleClient& client, ProgressHandler progress, EndHandler ended) override;

    const std::vector<PortSettings>& found() const { return found_; }
    // How the advice after no answer names the adapter's lines: the window's boxes by default,
    // the command line's "give --rts and --dtr".
    void setLineControlAdvice(std::string advice) { lineControlAdvice_ = std::move(advice); }
    // How many settings have had their try, answered or not.
    std::size_t tried() const { return tried_; }
    // The upper bound of the whole sweep: the sum of every try's time-out and reopening.
    Millis bound() const;

  private:
    void tryAt(std::size_t index);

    std::vector<PortSettings> tries_;
    bool all_;
    Reopen reopen_;
    ProgressHandler progress_;
    EndHandler ended_;
    std::vector<PortSettings> found_;
    std::string lineControlAdvice_ = "tick COM_RTS and COM_DTR";
    std::size_t tried_ = 0;
};

}  // namespace kt730::find
