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
// blocks by quiet time. A device that goes away while open (its node gone, or its line hung up)
// is closed and announced once. A read that fails while the device is still there (another
// program took the bytes first) leaves the port open and reading; when that keeps happening, the
// notice handler hears once per open that another program may be reading the port.
class QtSerialPort : public QObject, public SerialPort {
  public:
    // Failed reads of a present device, in one open, after which another reader is suspected.
    static constexpr int kSharedReadLimit = 3;
    // QSerialPort stops reading after such a failure; it is asked to read again this much later,
    // so that a device that keeps signalling bytes it then does not give cannot spin the loop.
    static constexpr std::chrono::milliseconds kResumeReadingAfter{10};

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
    void setNoticeHandler(NoticeHandler handler) override;
    std::vector<PortInfo> availablePorts() const override;
    std::optional<std::string> stableName() const override;
    std::optional<std::string> deviceAt(const std::string& name) const override;
    // Whom an open error's advice speaks to (the window's Open button by default).
    void setOpenAdvice(OpenAdvice advice) { advice_ = advice; }

  private:
    // The serial devices present now, as the system enumerates them.
    static std::vector<PortInfo> scanPorts();
    void readArrived();
    void onError(QSerialPort::SerialPortError error);
    bool deviceGone() const;
    void readFailedWhileThere();
    void deviceLost(const QString& reason);
    std::string openFailure(const std::string& name, const QString& path, OpenRefusal refusal,
                            const QString& reason) const;

    QtClock clock_;
    QSerialPort port_;
    BlockHandler handler_;
    BlockHandler rawHandler_;
    DisconnectHandler disconnectHandler_;
    NoticeHandler noticeHandler_;
    BlockCutter cutter_;
    QString path_;  // the device of the open port
    // The list read at construction, for a first availablePorts() that comes soon after.
    mutable std::future<std::vector<PortInfo>> firstScan_;
    std::chrono::steady_clock::time_point firstScanStart_;
    OpenAdvice advice_ = OpenAdvice::Window;
    int failedReads_ = 0;         // of the present device, since the port opened
    bool resumePending_ = false;  // reading is asked to resume shortly
    bool lossAnnounced_ = false;  // a loss is on its way to the handler
};

}  // namespace kt730
