#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/port_list.h"

namespace kt730 {

enum class Parity { None, Odd, Even };

struct PortSettings {
    std::string name;  // as the engineer typed it: "COM3", "ttyUSB0" or a full path "/dev/pts/3"
    std::int32_t baudRate = 9600;
    Parity parity = Parity::None;
};

// The PC serial port as the engine sees it: 8 data bits, 1 stop bit, no flow control.
class SerialPort {
  public:
    using BlockHandler = std::function<void(std::span<const std::uint8_t>)>;
    using DisconnectHandler = std::function<void(const std::string& reason)>;
    using NoticeHandler = std::function<void(const std::string& text)>;

    virtual ~SerialPort() = default;
    // Opens the port; gives the error text to show when it cannot be opened.
    virtual std::optional<std::string> open(const PortSettings& settings) = 0;
    using OpenedHandler = std::function<void(std::optional<std::string> error)>;
    // Opens the port as open() does without waiting where opening takes time: `opened` gets the
    // outcome once. A serial device opens at once and calls it before this returns; a device
    // server's connection calls it later, from the event loop, so that the window never waits on
    // a server that does not answer. A close() before then gives the opening up without a call.
    virtual void openLater(const PortSettings& settings, OpenedHandler opened) {
        opened(open(settings));
    }
    // Whether an openLater() is still under way.
    virtual bool opening() const { return false; }
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Hands the bytes to the port and returns at once; does nothing while the port is closed.
    virtual void write(std::span<const std::uint8_t> bytes) = 0;
    // Line control. A port without such lines (a virtual port) ignores them.
    virtual void setDtr(bool on) = 0;
    virtual void setRts(bool on) = 0;
    // Each received block reaches `handler` once, on the UI thread.
    virtual void setBlockHandler(BlockHandler handler) = 0;
    // While `handler` is set, received bytes reach it as they are read, with no wait for quiet
    // and no cutting into blocks, instead of the block handler: a job's client decides itself
    // where a reply ends. An empty handler gives the bytes back to the block handler; nothing
    // read before is handed over twice.
    virtual void setRawHandler(BlockHandler handler) = 0;
    // Called once, on the UI thread, when the open port's device goes away (an adapter pulled
    // out), with the system's reason; the port is closed by then and no block follows.
    virtual void setDisconnectHandler(DisconnectHandler handler) = 0;
    // Called on the UI thread with something about the open port that the engineer should know
    // but that changes nothing (another program may be reading it). A port with nothing to say
    // ignores the handler.
    virtual void setNoticeHandler(NoticeHandler /*handler*/) {}
    // How much longer than the line's own pauses a pause inside one reply may be on this port, at
    // `baudRate`: a serial device server gathers the bytes it receives into packets before it
    // sends them on. A local port hands bytes over as they come.
    virtual std::chrono::milliseconds deliveryDelay(std::int32_t /*baudRate*/) const {
        return std::chrono::milliseconds{0};
    }
    // The serial devices present now. A device that is not listed (a pseudo-terminal) still opens
    // by its path.
    virtual std::vector<PortInfo> availablePorts() const = 0;
    // How a pulled adapter is known again when it comes back. stableName() is the open port's
    // adapter by a name that stays the same for it (its link under /dev/serial/by-id/), when the
    // system gives it one. deviceAt() is the device node that `name` leads to now (links
    // followed), or nothing while none stands there; it is a cheap look at the file system. A port
    // that cannot tell gives nothing to both, and its adapter is never seen to come back.
    virtual std::optional<std::string> stableName() const { return std::nullopt; }
    virtual std::optional<std::string> deviceAt(const std::string& /*name*/) const {
        return std::nullopt;
    }
};

}  // namespace kt730
