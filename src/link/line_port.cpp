/*
 * Routes each open to one of two ports by its name: the network port when isNetworkPortName
 * accepts the name, the serial port otherwise. The chosen port stays the target of every later
 * call until the next open. Handler setters reach both ports, so switching between them needs no
 * new handlers.
 */
#include "link/line_port.h"

#include <utility>

namespace kt730 {

SerialPort& LinePort::portFor(const std::string& name) {
    return isNetworkPortName(name) ? static_cast<SerialPort&>(network_) : serial_;
}

const SerialPort& LinePort::portFor(const std::string& name) const {
    return isNetworkPortName(name) ? static_cast<const SerialPort&>(network_) : serial_;
}

std::optional<std::string> LinePort::open(const PortSettings& settings) {
    // The port in use is closed before the switch, so opening a network name does not leave a
    // serial device open.
    active_->close();
    active_ = &portFor(settings.name);
    return active_->open(settings);
}

void LinePort::openLater(const PortSettings& settings, OpenedHandler opened) {
    active_->close();
    active_ = &portFor(settings.name);
    active_->openLater(settings, std::move(opened));
}

void LinePort::setBlockHandler(BlockHandler handler) {
    // The handler is copied into the serial port and then moved into the network port, so this
    // order must stay.
    serial_.setBlockHandler(handler);
    network_.setBlockHandler(std::move(handler));
}

void LinePort::setRawHandler(BlockHandler handler) {
    serial_.setRawHandler(handler);
    network_.setRawHandler(std::move(handler));
}

void LinePort::setDisconnectHandler(DisconnectHandler handler) {
    serial_.setDisconnectHandler(handler);
    network_.setDisconnectHandler(std::move(handler));
}

void LinePort::setNoticeHandler(NoticeHandler handler) {
    serial_.setNoticeHandler(handler);
    network_.setNoticeHandler(std::move(handler));
}

std::optional<std::string> LinePort::deviceAt(const std::string& name) const {
    return portFor(name).deviceAt(name);
}

}  // namespace kt730
