#pragma once

#include <QObject>
#include <QSerialPort>
#include <QString>
#include <chrono>
#include <future>
#include <vector>

#include "link/block_cutter.h"
#include "link/port_problem.h"
#include "link/qt_clock.h"
#include "link/serial_port.h"

namespace kt730 {

// The serial component: QSerialPort on the UI thread, non-blocking, with incoming bytes cut into
// blocks by quiet time. A device that goes away while open is closed and announced once.
class QtSerialPort : public QObject, public SerialPort {
  public:
    // Read errors in a row, with no byte in between, after which the device counts as gone: a
    // hung-up line can keep reporting them without the system naming it lost.
    static constexpr int kReadErrorLimit = 8;

    // Starts reading the list of serial devices in the background (it takes some milliseconds of
    // system calls): the window is built meanwhile, and the first availablePorts() takes the list.
    QtSerialPort();
    ~QtSerialPort() override;

    std::optional<std::string> open(const PortSettings& settings) override;
    void close() override;
    bool isOpen() const override;
    void write(std::span<const std::uint8_t> bytes) override;
    void setDtr(bool on) override;
    void setRts(bool on) override;
    void setBlockHandler(BlockHandler handler) override;
    void setRawHandler(BlockHandler handler) override;
    void setDisconnectHandler(DisconnectHandler handler) override;
    std::vector<PortInfo> availablePorts() const override;

  private:
    // The serial devices present now, as the system enumerates them.
    static std::vector<PortInfo> scanPorts();
    void onError(QSerialPort::SerialPortError error);
    void deviceLost(const QString& reason);
    std::string openFailure(const std::string& name, const QString& path, OpenRefusal refusal,
                            const QString& reason) const;

    QtClock clock_;
    QSerialPort port_;
    BlockHandler handler_;
    BlockHandler rawHandler_;
    DisconnectHandler disconnectHandler_;
    BlockCutter cutter_;
    QString path_;  // the device of the open port
    // The list read at construction, for a first availablePorts() that comes soon after.
    mutable std::future<std::vector<PortInfo>> firstScan_;
    std::chrono::steady_clock::time_point firstScanStart_;
    int readErrors_ = 0;
    bool lossAnnounced_ = false;  // a loss is on its way to the handler
};

}  // namespace kt730
