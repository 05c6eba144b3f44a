#include "link/network_port.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "link/port_problem.h"

namespace kt730 {

namespace {

std::string toStd(const QString& text) { return text.toStdString(); }

NetworkProblem problemOf(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::HostNotFoundError:
            return NetworkProblem::NameNotFound;
        case QAbstractSocket::ConnectionRefusedError:
            return NetworkProblem::Refused;
        case QAbstractSocket::NetworkError:
            return NetworkProblem::Unreachable;
        case QAbstractSocket::SocketTimeoutError:
            return NetworkProblem::TimedOut;
        case QAbstractSocket::RemoteHostClosedError:
            return NetworkProblem::ClosedByServer;
        default:
            return NetworkProblem::Other;
    }
}

int remaining(const QElapsedTimer& since, std::chrono::milliseconds limit) {
    const qint64 left = limit.count() - since.elapsed();
    return left > 0 ? static_cast<int>(left) : 0;
}

std::uint8_t parityCode(Parity parity) {
    switch (parity) {
        case Parity::Odd:
            return telnet::kParityOdd;
        case Parity::Even:
            return telnet::kParityEven;
        case Parity::None:
            break;
    }
    return telnet::kParityNone;
}

}  // namespace

NetworkPort::NetworkPort()
    : cutter_(clock_, [this](std::span<const std::uint8_t> block) {
          if (handler_) handler_(block);
      }) {
    setObjectName(QStringLiteral("Comm1Network"));
    connect(&socket_, &QTcpSocket::readyRead, this, &NetworkPort::readArrived);
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (open_) connectionLost(socket_.errorString());
    });
    connect(&socket_, &QTcpSocket::disconnected, this, [this] {
        if (open_) connectionLost(QStringLiteral("the server closed the connection"));
    });
}

NetworkPort::~NetworkPort() {
    disconnect(&socket_, nullptr, this, nullptr);
    delete probe_.data();
}

std::optional<std::string> NetworkPort::open(const PortSettings& settings) {
    close();
    const ParsedNetworkName parsed = parseNetworkPortName(settings.name);
    if (!parsed.address) {
        OpenFailure failure;
        failure.portName = settings.name;
        failure.reason =
            parsed.error.substr(std::min(parsed.error.size(), settings.name.size() + 2));
        return openErrorMessage(failure);
    }
    const NetworkAddress& address = *parsed.address;
    const auto failed = [&](NetworkProblem problem, const QString& reason) {
        socket_.abort();
        return networkOpenErrorMessage(settings.name, address, problem, toStd(reason));
    };
    if (settings.baudRate <= 0 && address.transport == NetworkTransport::Rfc2217) {
        return failed(NetworkProblem::Other,
                      QStringLiteral("invalid baud rate %1").arg(settings.baudRate));
    }
    QElapsedTimer since;
    since.start();
    socket_.connectToHost(QString::fromStdString(address.host), address.port);
    // The engineer waits for Open as for a serial port's; a connect that takes longer than the
    // limit is given up rather than left to the system's minutes-long time-out.
    if (!socket_.waitForConnected(remaining(since, kConnectLimit))) {
        const bool timedOut = socket_.state() != QAbstractSocket::UnconnectedState ||
                              socket_.error() == QAbstractSocket::SocketTimeoutError ||
                              socket_.error() == QAbstractSocket::UnknownSocketError;
        if (timedOut) {
            return failed(
                NetworkProblem::TimedOut,
                QStringLiteral("no connection within %1 s")
                    .arg(std::chrono::duration_cast<std::chrono::seconds>(kConnectLimit).count()));
        }
        return failed(problemOf(socket_.error()), socket_.errorString());
    }
    // A request of a few bytes goes out at once rather than waiting to be joined with more.
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket_.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    rfc2217_ = address.transport == NetworkTransport::Rfc2217;
    if (rfc2217_) {
        if (auto error = negotiate(settings, address)) return error;
    }
    // What the server held for an earlier client answers nothing that this session asked.
    const QByteArray early = socket_.readAll();
    if (rfc2217_ && !early.isEmpty()) {
        telnet::Bytes ignored;
        telnet::Bytes reply;
        session_->receive({reinterpret_cast<const std::uint8_t*>(early.constData()),
                           static_cast<std::size_t>(early.size())},
                          ignored, reply);
        sendRaw(reply);
    }
    name_ = settings.name;
    open_ = true;
    lossAnnounced_ = false;
    if (!rfc2217_) {
        // Said once the window has recorded the opening, so the note follows it.
        QTimer::singleShot(0, this, [this, name = name_] {
            if (open_ && name_ == name && noticeHandler_) {
                noticeHandler_(name +
                               " is raw TCP: the device server's own baud rate, parity, DTR and "
                               "RTS apply; the ones chosen here are not sent");
            }
        });
    }
    return std::nullopt;
}

// Telnet negotiation, then the line: the server must agree to Com Port Control before it is sent
// any of its commands (RFC 2217), and it answers each setting with the value it has taken.
std::optional<std::string> NetworkPort::negotiate(const PortSettings& settings,
                                                  const NetworkAddress& address) {
    session_ = std::make_unique<telnet::ClientSession>();
    const auto failed = [&](NetworkProblem problem, const std::string& reason) {
        socket_.abort();
        session_.reset();
        return networkOpenErrorMessage(settings.name, address, problem, reason);
    };
    QElapsedTimer since;
    since.start();
    telnet::Bytes ignored;  // line data before the line is set belongs to no request
    const auto readUntil = [&](auto done) {
        while (!done()) {
            if (socket_.state() != QAbstractSocket::ConnectedState) return false;
            const int left = remaining(since, kNegotiationLimit);
            if (left == 0 || (!socket_.bytesAvailable() && !socket_.waitForReadyRead(left))) {
                if (socket_.state() != QAbstractSocket::ConnectedState) return false;
                if (remaining(since, kNegotiationLimit) == 0) return true;
                continue;
            }
            const QByteArray bytes = socket_.readAll();
            telnet::Bytes reply;
            session_->receive({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                               static_cast<std::size_t>(bytes.size())},
                              ignored, reply);
            sendRaw(reply);
            ignored.clear();
        }
        return true;
    };
    sendRaw(session_->start());
    const bool stood =
        readUntil([&] { return session_->comPortAccepted() || session_->comPortRefused(); });
    if (!stood) {
        return failed(NetworkProblem::ClosedByServer, "the server closed the connection");
    }
    if (!session_->comPortAccepted()) {
        return failed(NetworkProblem::ComPortRefused,
                      session_->comPortRefused() ? "the server refused com port control"
                                                 : "the server did not agree to com port control");
    }
    const auto baudRate = static_cast<std::uint32_t>(settings.baudRate);
    telnet::Bytes line;
    telnet::appendSetBaudRate(baudRate, line);
    telnet::appendSetByte(telnet::kSetDataSize, telnet::kEightDataBits, line);
    telnet::appendSetByte(telnet::kSetParity, parityCode(settings.parity), line);
    telnet::appendSetByte(telnet::kSetStopSize, telnet::kOneStopBit, line);
    telnet::appendSetControl(telnet::ControlCode::NoFlowControl, line);
    sendRaw(line);
    const telnet::ConfirmedLine& confirmed = session_->confirmed();
    const bool answered = readUntil([&] {
        return confirmed.baudRate && confirmed.dataSize && confirmed.parity && confirmed.stopSize;
    });
    if (!answered) {
        return failed(NetworkProblem::ClosedByServer, "the server closed the connection");
    }
    if (confirmed.baudRate && *confirmed.baudRate != baudRate) {
        return failed(NetworkProblem::LineNotAccepted,
                      "the server set " + std::to_string(*confirmed.baudRate) +
                          " baud instead of " + std::to_string(baudRate));
    }
    if (!confirmed.baudRate) {
        QTimer::singleShot(0, this, [this, name = settings.name] {
            if (open_ && name_ == name && noticeHandler_) {
                noticeHandler_(name + ": the server did not confirm the line settings");
            }
        });
    }
    return std::nullopt;
}

void NetworkPort::sendRaw(const telnet::Bytes& bytes) {
    if (bytes.empty()) return;
    socket_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

void NetworkPort::readArrived() {
    if (!open_) return;
    const QByteArray bytes = socket_.readAll();
    if (bytes.isEmpty()) return;
    const std::span<const std::uint8_t> read(
        reinterpret_cast<const std::uint8_t*>(bytes.constData()),
        static_cast<std::size_t>(bytes.size()));
    if (!rfc2217_) {
        deliver(read);
        return;
    }
    telnet::Bytes data;
    telnet::Bytes reply;
    session_->receive(read, data, reply);
    sendRaw(reply);
    if (!data.empty()) deliver(data);
}

void NetworkPort::deliver(std::span<const std::uint8_t> data) {
    if (rawHandler_) {
        rawHandler_(data);
        return;
    }
    cutter_.feed(data);
}

// The socket is closed outside its own notification, which is still on the stack here.
void NetworkPort::connectionLost(const QString& reason) {
    if (lossAnnounced_) return;
    lossAnnounced_ = true;
    QTimer::singleShot(0, this, [this, reason] {
        if (!lossAnnounced_ || !open_) return;
        close();
        if (disconnectHandler_) disconnectHandler_(toStd(reason));
    });
}

void NetworkPort::close() {
    open_ = false;
    socket_.abort();
    cutter_.reset();
    session_.reset();
    rfc2217_ = false;
    name_.clear();
    lossAnnounced_ = false;
}

bool NetworkPort::isOpen() const { return open_; }

void NetworkPort::write(std::span<const std::uint8_t> bytes) {
    if (!open_ || bytes.empty()) return;
    if (!rfc2217_) {
        socket_.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qint64>(bytes.size()));
        return;
    }
    telnet::Bytes out;
    session_->send(bytes, out);
    sendRaw(out);
}

// Over raw TCP the server's lines stand as it set them.
void NetworkPort::setDtr(bool on) {
    if (!open_ || !rfc2217_) return;
    telnet::Bytes out;
    telnet::appendSetControl(on ? telnet::ControlCode::DtrOn : telnet::ControlCode::DtrOff, out);
    sendRaw(out);
}

void NetworkPort::setRts(bool on) {
    if (!open_ || !rfc2217_) return;
    telnet::Bytes out;
    telnet::appendSetControl(on ? telnet::ControlCode::RtsOn : telnet::ControlCode::RtsOff, out);
    sendRaw(out);
}

void NetworkPort::setBlockHandler(BlockHandler handler) { handler_ = std::move(handler); }

void NetworkPort::setRawHandler(BlockHandler handler) {
    cutter_.reset();
    rawHandler_ = std::move(handler);
}

void NetworkPort::setDisconnectHandler(DisconnectHandler handler) {
    disconnectHandler_ = std::move(handler);
}

void NetworkPort::setNoticeHandler(NoticeHandler handler) { noticeHandler_ = std::move(handler); }

std::optional<std::string> NetworkPort::deviceAt(const std::string& name) const {
    const ParsedNetworkName parsed = parseNetworkPortName(name);
    if (!parsed.address) return std::nullopt;
    if (probeName_ == name && probeSucceeded_) {
        probeSucceeded_ = false;
        return name;
    }
    if (probe_ != nullptr && probeName_ == name) return std::nullopt;  // still trying
    delete probe_.data();
    probeName_ = name;
    probeSucceeded_ = false;
    auto* probe = new QTcpSocket(const_cast<NetworkPort*>(this));
    probe_ = probe;
    const auto finish = [this, probe](bool succeeded) {
        if (probe_ != probe) return;
        probeSucceeded_ = succeeded;
        probe->abort();
        probe->deleteLater();
        probe_ = nullptr;
    };
    connect(probe, &QTcpSocket::connected, probe, [finish] { finish(true); });
    connect(probe, &QTcpSocket::errorOccurred, probe,
            [finish](QAbstractSocket::SocketError) { finish(false); });
    QTimer::singleShot(kConnectLimit, probe, [finish] { finish(false); });
    probe->connectToHost(QString::fromStdString(parsed.address->host), parsed.address->port);
    return std::nullopt;
}

}  // namespace kt730
