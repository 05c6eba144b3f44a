#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "link/block_cutter.h"
#include "link/network_address.h"
#include "link/qt_clock.h"
#include "link/serial_port.h"
#include "link/telnet_codec.h"

namespace kt730 {

// The module's line through a serial device server: "tcp://HOST:PORT" carries the line's bytes as
// they are, "rfc2217://HOST:PORT" speaks Telnet with Com Port Control, through which the baud
// rate, parity, DTR and RTS are set. Received bytes are cut into blocks by the same rule as on a
// serial port, so everything above runs on it unchanged. A connection that the server closes or
// that breaks is announced once, like an adapter pulled out.
class NetworkPort : public QObject, public SerialPort {
  public:
    // The connection stands within this, or the open fails.
    static constexpr std::chrono::milliseconds kConnectLimit{5000};
    // An RFC 2217 server agrees to Com Port Control and confirms the line within this.
    static constexpr std::chrono::milliseconds kNegotiationLimit{3000};

    NetworkPort();
    ~NetworkPort() override;

    std::optional<std::string> open(const PortSettings& settings) override;
    void openLater(const PortSettings& settings, OpenedHandler opened) override;
    bool opening() const override;
    void close() override;
    bool isOpen() const override;
    void write(std::span<const std::uint8_t> bytes) override;
    void setDtr(bool on) override;
    void setRts(bool on) override;
    void setBlockHandler(BlockHandler handler) override;
    void setRawHandler(BlockHandler handler) override;
    void setDisconnectHandler(DisconnectHandler handler) override;
    void setNoticeHandler(NoticeHandler handler) override;
    // serverDeliveryDelay(): the server gathers the line's bytes into packets.
    std::chrono::milliseconds deliveryDelay(std::int32_t baudRate) const override {
        return serverDeliveryDelay(baudRate);
    }
    // A server has no device list.
    std::vector<PortInfo> availablePorts() const override { return {}; }
    // The server is "there" once a connection to it has stood: each call starts a trial
    // connection in the background when none runs, and gives `name` after one succeeded, so that
    // the window's wait for a lost port to come back never blocks.
    std::optional<std::string> deviceAt(const std::string& name) const override;

  private:
    // An opening under way: the connection, then for RFC 2217 the server's agreement to Com Port
    // Control, then its confirmation of the line. Each step ends at its limit.
    enum class Step { Connecting, ComPort, Line };
    struct Opening {
        Opening(PortSettings s, NetworkAddress a, OpenedHandler o)
            : settings(std::move(s)), address(std::move(a)), opened(std::move(o)) {}
        PortSettings settings;
        NetworkAddress address;
        OpenedHandler opened;
        Step step = Step::Connecting;
        std::chrono::milliseconds limit{0};
        QElapsedTimer since;  // of the step, for the command line's blocking waits
    };

    void beginStep(Step step, std::chrono::milliseconds limit);
    void connected();
    void negotiationRead(const QByteArray& bytes);
    void lineConfirmed();
    void stepTimedOut();
    void openingLost(QAbstractSocket::SocketError error);
    void openingFailed(NetworkProblem problem, const std::string& reason);
    void openingDone();
    void readArrived();
    void deliver(std::span<const std::uint8_t> data);
    void connectionLost(const QString& reason);
    void sendRaw(const telnet::Bytes& bytes);

    QtClock clock_;
    QTcpSocket socket_;
    BlockHandler handler_;
    BlockHandler rawHandler_;
    DisconnectHandler disconnectHandler_;
    NoticeHandler noticeHandler_;
    BlockCutter cutter_;
    std::string name_;  // the open port's name
    bool rfc2217_ = false;
    std::unique_ptr<telnet::ClientSession> session_;
    bool open_ = false;
    bool lossAnnounced_ = false;
    std::optional<Opening> opening_;
    QTimer stepTimer_;
    // The background trial of deviceAt().
    mutable QPointer<QTcpSocket> probe_;
    mutable std::string probeName_;
    mutable bool probeSucceeded_ = false;
};

}  // namespace kt730
