#pragma once

#include <utility>

#include "link/serial_port.h"

namespace kt730 {

// The window's engine reaches the serial port through this gate. While a job holds the line the
// gate is closed: the engine's writes go nowhere and the port reads as closed to it, so nothing a
// tab sends can cut into the job's exchanges. Everything else passes through.
class GatedPort : public SerialPort {
  public:
    explicit GatedPort(SerialPort& inner) : inner_(inner) {}

    SerialPort& inner() { return inner_; }
    void setHeld(bool held) { held_ = held; }
    bool held() const { return held_; }

    std::optional<std::string> open(const PortSettings& settings) override {
        return inner_.open(settings);
    }
    void openLater(const PortSettings& settings, OpenedHandler opened) override {
        inner_.openLater(settings, std::move(opened));
    }
    bool opening() const override { return inner_.opening(); }
    void close() override { inner_.close(); }
    bool isOpen() const override { return !held_ && inner_.isOpen(); }
    void write(std::span<const std::uint8_t> bytes) override {
        if (!held_) inner_.write(bytes);
    }
    void setDtr(bool on) override { inner_.setDtr(on); }
    void setRts(bool on) override { inner_.setRts(on); }
    void setBlockHandler(BlockHandler handler) override {
        inner_.setBlockHandler(std::move(handler));
    }
    void setRawHandler(BlockHandler handler) override { inner_.setRawHandler(std::move(handler)); }
    void setDisconnectHandler(DisconnectHandler handler) override {
        inner_.setDisconnectHandler(std::move(handler));
    }
    void setNoticeHandler(NoticeHandler handler) override {
        inner_.setNoticeHandler(std::move(handler));
    }
    std::chrono::milliseconds deliveryDelay(std::int32_t baudRate) const override {
        return inner_.deliveryDelay(baudRate);
    }
    std::vector<PortInfo> availablePorts() const override { return inner_.availablePorts(); }
    std::optional<std::string> stableName() const override { return inner_.stableName(); }
    std::optional<std::string> deviceAt(const std::string& name) const override {
        return inner_.deviceAt(name);
    }

  private:
    SerialPort& inner_;
    bool held_ = false;
};

}  // namespace kt730
