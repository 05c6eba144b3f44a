#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "link/messages.h"
#include "link/serial_port.h"

namespace kt730::testing {

// A serial port that records what is written and lets the test hand blocks in.
class FakePort : public SerialPort {
  public:
    std::optional<std::string> open(const PortSettings& settings) override {
        ++openCalls;
        lastSettings = settings;
        if (openError) return openError;
        opened = true;
        return std::nullopt;
    }
    void close() override {
        ++closeCalls;
        opened = false;
    }
    bool isOpen() const override { return opened; }
    void write(std::span<const std::uint8_t> bytes) override {
        if (opened) writes.emplace_back(bytes.begin(), bytes.end());
    }
    void setDtr(bool on) override { dtr = on; }
    void setRts(bool on) override { rts = on; }
    void setBlockHandler(BlockHandler handler) override { handler_ = std::move(handler); }
    void setRawHandler(BlockHandler handler) override { rawHandler_ = std::move(handler); }
    void setDisconnectHandler(DisconnectHandler handler) override {
        disconnectHandler_ = std::move(handler);
    }
    std::vector<PortInfo> availablePorts() const override {
        ++listings;
        return ports;
    }
    std::optional<std::string> stableName() const override {
        return opened ? stable : std::nullopt;
    }
    // The device node a name leads to: through `links`, else the name itself; nothing while the
    // adapter is out.
    std::optional<std::string> deviceAt(const std::string& name) const override {
        ++deviceChecks;
        if (!present) return std::nullopt;
        const auto link = links.find(name);
        return link == links.end() ? name : link->second;
    }

    // Bytes from the line: to the raw reader while one is set, else as one block.
    void deliver(std::string_view bytes) {
        deliver(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }
    void deliver(std::span<const std::uint8_t> bytes) {
        if (rawHandler_) {
            rawHandler_(bytes);
        } else {
            handler_(bytes);
        }
    }
    bool rawReading() const { return static_cast<bool>(rawHandler_); }
    // The device goes away while open, as a pulled adapter does: closed, then announced.
    void pullOut(const std::string& reason = "Input/output error") {
        opened = false;
        present = false;
        if (disconnectHandler_) disconnectHandler_(reason);
    }
    // The adapter is plugged in again: its device is there, closed.
    void plugBackIn() { present = true; }

    std::string lastWriteText() const {
        return writes.empty() ? std::string()
                              : std::string(writes.back().begin(), writes.back().end());
    }

    bool opened = false;
    int openCalls = 0;
    int closeCalls = 0;
    std::optional<std::string> openError;
    PortSettings lastSettings;
    std::optional<bool> dtr;
    std::optional<bool> rts;
    std::vector<std::vector<std::uint8_t>> writes;
    std::vector<PortInfo> ports;               // what the enumeration reports
    mutable int listings = 0;                  // how often the ports were enumerated
    bool present = true;                       // the adapter is plugged in
    std::optional<std::string> stable;         // its stable name, while open
    std::map<std::string, std::string> links;  // name -> device node, for deviceAt()
    mutable int deviceChecks = 0;              // how often a device was looked for

  private:
    BlockHandler handler_;
    BlockHandler rawHandler_;
    DisconnectHandler disconnectHandler_;
};

// Records the modal messages and error boxes instead of showing them.
class RecordingMessages : public Messages {
  public:
    void message(std::string_view text) override { shown.emplace_back(text); }
    void error(std::string_view text) override { shown.emplace_back(text); }
    void withdraw(std::string_view text) override { withdrawn.emplace_back(text); }
    std::vector<std::string> shown;
    std::vector<std::string> withdrawn;  // boxes closed by the window, no longer true
};

}  // namespace kt730::testing
