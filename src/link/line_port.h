#pragma once

#include "link/network_port.h"
#include "link/qt_serial_port.h"

namespace kt730 {

// The port the program opens: a serial device, or a serial device server when the name asks for
// one ("tcp://HOST:PORT", "rfc2217://HOST:PORT"). Each open chooses by the name; the handlers reach
// both kinds, so the window and the commands set them once.
class LinePort : public SerialPort {
  public:
    LinePort() = default;

    std::optional<std::string> open(const PortSettings& settings) override;
    void openLater(const PortSettings& settings, OpenedHandler opened) override;
    bool opening() const override { return active_->opening(); }
    void close() override { active_->close(); }
    bool isOpen() const override { return active_->isOpen(); }
    void write(std::span<const std::uint8_t> bytes) override { active_->write(bytes); }
    void setDtr(bool on) override { active_->setDtr(on); }
    void setRts(bool on) override { active_->setRts(on); }
    void setBlockHandler(BlockHandler handler) override;
    void setRawHandler(BlockHandler handler) override;
    void setDisconnectHandler(DisconnectHandler handler) override;
    void setNoticeHandler(NoticeHandler handler) override;
    std::chrono::milliseconds deliveryDelay(std::int32_t baudRate) const override {
        return active_->deliveryDelay(baudRate);
    }
    // The serial devices present; a server is typed, not listed.
    std::vector<PortInfo> availablePorts() const override { return serial_.availablePorts(); }
    std::optional<std::string> stableName() const override { return active_->stableName(); }
    std::optional<std::string> deviceAt(const std::string& name) const override;
    // How an open error's advice ends: "press Open again" in the window, "run the command again"
    // on the command line. A server's messages name the server and what to check either way.
    void setOpenAdvice(OpenAdvice advice) { serial_.setOpenAdvice(advice); }

  private:
    SerialPort& portFor(const std::string& name);
    const SerialPort& portFor(const std::string& name) const;

    QtSerialPort serial_;
    NetworkPort network_;
    SerialPort* active_ = &serial_;
};

}  // namespace kt730
