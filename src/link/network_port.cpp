/*
 * NetworkPort makes a TCP connection to a serial device server act as a port. Opening runs in
 * steps, each with its own limit: the connect, then for RFC 2217 the Telnet negotiation and the
 * line settings. opening_ holds an opening in progress, open_ marks a port that carries data, and
 * rfc2217_ decides whether bytes pass through the Telnet session. openLater moves the steps on
 * from socket signals and the step timer, while open() moves the same steps on with blocking
 * waits. Received line data goes to the raw handler if one is set, else through the cutter into
 * blocks. deviceAt checks over several calls whether a server accepts a connection.
 */
#include "link/network_port.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "link/port_problem.h"

namespace kt730 {

namespace {

std::string toStd(const QString& text) { return text.toStdString(); }

// Only socket errors that have their own advice are mapped. All others become Other, for which
// only the system's reason is shown.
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

// The milliseconds left of a step's limit, never below 0. open() reads 0 as the limit having
// passed and does not start a wait.
int remaining(const QElapsedTimer& since, std::chrono::milliseconds limit) {
    const qint64 left = limit.count() - since.elapsed();
    return left > 0 ? static_cast<int>(left) : 0;
}

// None leaves the switch and reaches the same return as any other value.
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

// The cutter joins delivered line data into blocks and passes each to the block handler that is
// set at that moment, if any.
NetworkPort::NetworkPort()
    : cutter_(clock_, [this](std::span<const std::uint8_t> block) {
          if (handler_) handler_(block);
      }) {
    setObjectName(QStringLiteral("Comm1Network"));
    stepTimer_.setSingleShot(true);
    connect(&stepTimer_, &QTimer::timeout, this, &NetworkPort::stepTimedOut);
    // A connect is acted on only while the step is Connecting. open() may already have called
    // connected() after its own wait, and this keeps negotiation from starting twice.
    connect(&socket_, &QTcpSocket::connected, this, [this] {
        if (opening_ && opening_->step == Step::Connecting) connected();
    });
    connect(&socket_, &QTcpSocket::readyRead, this, &NetworkPort::readArrived);
    // While opening, errors and disconnects fail or time out the opening. Once open, they are
    // reported as a lost connection. On a closed port they are ignored.
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (opening_) {
            openingLost(error);
        } else if (open_) {
            connectionLost(socket_.errorString());
        }
    });
    connect(&socket_, &QTcpSocket::disconnected, this, [this] {
        if (opening_) {
            openingLost(QAbstractSocket::RemoteHostClosedError);
        } else if (open_) {
            connectionLost(QStringLiteral("the server closed the connection"));
        }
    });
}

// The socket's signals are cut first, so its teardown reaches none of this object's handlers. A
// probe that is still running is deleted with it.
NetworkPort::~NetworkPort() {
    opening_.reset();  // given up: nobody is told
    disconnect(&socket_, nullptr, this, nullptr);
    delete probe_.data();
}

// The command line waits for its port: the opening is driven here by the socket's own blocking
// waits, inside which the step's timer cannot fire, so each wait ends at the step's limit.
std::optional<std::string> NetworkPort::open(const PortSettings& settings) {
    // The outer optional stays empty until the handler has run. The inner one then holds the
    // error, or nothing on success.
    std::optional<std::optional<std::string>> outcome;
    openLater(settings, [&outcome](std::optional<std::string> error) { outcome = error; });
    while (!outcome && opening_) {
        const Step step = opening_->step;
        const int left = remaining(opening_->since, opening_->limit);
        // A wait is for the connect while connecting, and for negotiation bytes after that. When
        // no time is left, no wait starts and the step counts as not moved.
        const bool moved = left > 0 && (step == Step::Connecting ? socket_.waitForConnected(left)
                                                                 : socket_.waitForReadyRead(left));
        if (outcome || !opening_) break;
        if (moved) {
            // The signal has taken the opening a step on; what came without one is taken here.
            if (step == Step::Connecting && opening_->step == Step::Connecting) {
                connected();
            } else if (step != Step::Connecting && socket_.bytesAvailable() > 0) {
                readArrived();
            }
            continue;
        }
        // A wait that brought nothing ends either at the step's limit, handled as the timer would
        // handle it, or because the socket dropped.
        if (remaining(opening_->since, opening_->limit) == 0) {
            stepTimedOut();
        } else if (socket_.state() != QAbstractSocket::ConnectedState) {
            openingLost(socket_.error());
        }
    }
    // This is reached when opening_ ended without its handler being told, as close() does.
    if (!outcome) return std::string("cannot open ") + settings.name + ": the opening was given up";
    return *outcome;
}

void NetworkPort::openLater(const PortSettings& settings, OpenedHandler opened) {
    // An earlier opening or open connection is dropped first, and its handler is not told.
    close();
    const ParsedNetworkName parsed = parseNetworkPortName(settings.name);
    if (!parsed.address) {
        OpenFailure failure;
        failure.portName = settings.name;
        // The parser's error starts with "NAME: ". Cutting that many characters off leaves only
        // the reason, since the name goes in portName. std::min keeps the cut within the error's
        // length.
        failure.reason =
            parsed.error.substr(std::min(parsed.error.size(), settings.name.size() + 2));
        opened(openErrorMessage(failure));
        return;
    }
    // Only RFC 2217 sends the baud rate to the server. Raw TCP never uses it, so a rate of 0 or
    // below is refused only for RFC 2217.
    if (settings.baudRate <= 0 && parsed.address->transport == NetworkTransport::Rfc2217) {
        opened(networkOpenErrorMessage(settings.name, *parsed.address, NetworkProblem::Other,
                                       "invalid baud rate " + std::to_string(settings.baudRate)));
        return;
    }
    opening_.emplace(settings, *parsed.address, std::move(opened));
    // The engineer waits for Open as for a serial port's; a connect that takes longer than the
    // limit is given up rather than left to the system's minutes-long time-out.
    beginStep(Step::Connecting, kConnectLimit);
    socket_.connectToHost(QString::fromStdString(opening_->address.host), opening_->address.port);
}

bool NetworkPort::opening() const { return opening_.has_value(); }

// Each step restarts both the elapsed time that open() reads and the single-shot timer that calls
// stepTimedOut on the signal path.
void NetworkPort::beginStep(Step step, std::chrono::milliseconds limit) {
    opening_->step = step;
    opening_->limit = limit;
    opening_->since.start();
    stepTimer_.start(limit);
}

void NetworkPort::connected() {
    // A request of a few bytes goes out at once rather than waiting to be joined with more.
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket_.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    // Over raw TCP the port is open as soon as it connects. Bytes already waiting are thrown away
    // unread.
    if (opening_->address.transport != NetworkTransport::Rfc2217) {
        // What the server held for an earlier client answers nothing that this session asked.
        socket_.readAll();
        openingDone();
        return;
    }
    // Telnet negotiation, then the line: the server must agree to Com Port Control before it is
    // sent any of its commands (RFC 2217), and it answers each setting with the value it has
    // taken. Both within one limit.
    session_ = std::make_unique<telnet::ClientSession>();
    // Setting this before the first Telnet bytes go out means write() and readArrived() take the
    // Telnet path from here on.
    rfc2217_ = true;
    beginStep(Step::ComPort, kNegotiationLimit);
    sendRaw(session_->start());
    // Bytes that came together with the connect are handled now, because no further readyRead may
    // come for them.
    if (socket_.bytesAvailable() > 0) readArrived();
}

// Bytes while the server negotiates: its Telnet commands are answered, and line data before the
// line is set belongs to no request.
void NetworkPort::negotiationRead(const QByteArray& bytes) {
    // Line data that arrives during negotiation is split out into `ignored` and dropped. Only the
    // session's answers are sent back.
    telnet::Bytes ignored;
    telnet::Bytes reply;
    session_->receive({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                       static_cast<std::size_t>(bytes.size())},
                      ignored, reply);
    sendRaw(reply);
    if (opening_->step == Step::ComPort) {
        if (session_->comPortRefused()) {
            openingFailed(NetworkProblem::ComPortRefused, "the server refused com port control");
            return;
        }
        // Nothing is sent until the server accepts Com Port Control. Then the whole line goes out
        // at once: the baud rate, 8 data bits, the parity, one stop bit and no flow control.
        if (!session_->comPortAccepted()) return;
        const auto baudRate = static_cast<std::uint32_t>(opening_->settings.baudRate);
        telnet::Bytes line;
        telnet::appendSetBaudRate(baudRate, line);
        telnet::appendSetByte(telnet::kSetDataSize, telnet::kEightDataBits, line);
        telnet::appendSetByte(telnet::kSetParity, parityCode(opening_->settings.parity), line);
        telnet::appendSetByte(telnet::kSetStopSize, telnet::kOneStopBit, line);
        telnet::appendSetControl(telnet::ControlCode::NoFlowControl, line);
        // The step changes without beginStep, so the negotiation and the line settings share the
        // one kNegotiationLimit.
        opening_->step = Step::Line;  // within the same limit
        sendRaw(line);
    }
    const telnet::ConfirmedLine& confirmed = session_->confirmed();
    // The opening ends as soon as all four settings are confirmed. If the limit passes first,
    // stepTimedOut calls lineConfirmed with whatever has come.
    if (confirmed.baudRate && confirmed.dataSize && confirmed.parity && confirmed.stopSize) {
        lineConfirmed();
    }
}

// The line as the server confirmed it, or as far as it did within the limit.
void NetworkPort::lineConfirmed() {
    const auto baudRate = static_cast<std::uint32_t>(opening_->settings.baudRate);
    const telnet::ConfirmedLine& confirmed = session_->confirmed();
    // Only a confirmed baud rate that differs fails the opening; the other settings are not
    // compared. Asking for 9600 and being told 4800 gives LineNotAccepted.
    if (confirmed.baudRate && *confirmed.baudRate != baudRate) {
        openingFailed(NetworkProblem::LineNotAccepted,
                      "the server set " + std::to_string(*confirmed.baudRate) +
                          " baud instead of " + std::to_string(baudRate));
        return;
    }
    const bool unconfirmed = !confirmed.baudRate;
    // The name is copied because openingDone moves opening_ away.
    const std::string name = opening_->settings.name;
    openingDone();
    if (unconfirmed) {
        // The notice is posted, so it comes after the opening has been reported. It is dropped if
        // the port has since closed or now carries another name.
        QTimer::singleShot(0, this, [this, name] {
            if (open_ && name_ == name && noticeHandler_) {
                noticeHandler_(name + ": the server did not confirm the line settings");
            }
        });
    }
}

void NetworkPort::stepTimedOut() {
    if (!opening_) return;
    switch (opening_->step) {
        case Step::Connecting:
            openingFailed(
                NetworkProblem::TimedOut,
                "no connection within " +
                    std::to_string(
                        std::chrono::duration_cast<std::chrono::seconds>(kConnectLimit).count()) +
                    " s");
            return;
        // A server that stays silent on Com Port Control until the limit is reported as refusing
        // it.
        case Step::ComPort:
            openingFailed(NetworkProblem::ComPortRefused,
                          "the server did not agree to com port control");
            return;
        // When the line step's limit passes, the port opens with what the server did confirm.
        case Step::Line:
            lineConfirmed();
            return;
    }
}

void NetworkPort::openingLost(QAbstractSocket::SocketError error) {
    if (!opening_) return;
    // Once connected, a lost socket during negotiation means the server closed it, whatever the
    // error says.
    if (opening_->step != Step::Connecting) {
        openingFailed(NetworkProblem::ClosedByServer, "the server closed the connection");
        return;
    }
    // During the connect, these two errors are treated as the step's time-out, so the message
    // names the connect limit.
    const bool timedOut = error == QAbstractSocket::SocketTimeoutError ||
                          error == QAbstractSocket::UnknownSocketError;
    if (timedOut) {
        stepTimedOut();
        return;
    }
    openingFailed(problemOf(error), socket_.errorString().toStdString());
}

void NetworkPort::openingFailed(NetworkProblem problem, const std::string& reason) {
    stepTimer_.stop();
    // The opening is moved out and reset, and the socket and session are dropped, before the
    // handler runs. The handler therefore finds no opening in progress and may start a new one.
    Opening was = std::move(*opening_);
    opening_.reset();
    socket_.abort();
    session_.reset();
    rfc2217_ = false;
    was.opened(networkOpenErrorMessage(was.settings.name, was.address, problem, reason));
}

void NetworkPort::openingDone() {
    stepTimer_.stop();
    Opening was = std::move(*opening_);
    opening_.reset();
    name_ = was.settings.name;
    open_ = true;
    // A fresh connection may report its own loss again.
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
    was.opened(std::nullopt);
}

void NetworkPort::sendRaw(const telnet::Bytes& bytes) {
    // Nothing to send, such as an empty Telnet answer, writes nothing.
    if (bytes.empty()) return;
    socket_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

void NetworkPort::readArrived() {
    if (opening_) {
        // Bytes that come before the connect step has ended stay in the socket; connected() reads
        // them or throws them away.
        if (opening_->step == Step::Connecting) return;
        const QByteArray bytes = socket_.readAll();
        if (!bytes.isEmpty()) negotiationRead(bytes);
        return;
    }
    if (!open_) return;
    const QByteArray bytes = socket_.readAll();
    if (bytes.isEmpty()) return;
    const std::span<const std::uint8_t> read(
        reinterpret_cast<const std::uint8_t*>(bytes.constData()),
        static_cast<std::size_t>(bytes.size()));
    // Raw TCP passes bytes as they are. Over RFC 2217 the session takes out Telnet commands,
    // answers them, and delivers only the line data.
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
    // A raw handler takes every byte and bypasses the cutter.
    if (rawHandler_) {
        rawHandler_(data);
        return;
    }
    cutter_.feed(data);
}

// The socket is closed outside its own notification, which is still on the stack here.
void NetworkPort::connectionLost(const QString& reason) {
    // errorOccurred and disconnected can both report one loss, and the flag lets only the first
    // through. The posted step checks again, because a close() in between clears the flag and the
    // loss is then not reported.
    if (lossAnnounced_) return;
    lossAnnounced_ = true;
    QTimer::singleShot(0, this, [this, reason] {
        if (!lossAnnounced_ || !open_) return;
        close();
        if (disconnectHandler_) disconnectHandler_(toStd(reason));
    });
}

void NetworkPort::close() {
    // Everything of the connection is cleared, but the handlers stay set for the next opening.
    opening_.reset();  // given up: nobody is told
    stepTimer_.stop();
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
    // Writes on a closed port, or of no bytes, are dropped. Over RFC 2217 the session turns the
    // data into Telnet output before it is sent.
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
    // Bytes the cutter had gathered are thrown away when the raw handler changes.
    cutter_.reset();
    rawHandler_ = std::move(handler);
}

void NetworkPort::setDisconnectHandler(DisconnectHandler handler) {
    disconnectHandler_ = std::move(handler);
}

void NetworkPort::setNoticeHandler(NoticeHandler handler) { noticeHandler_ = std::move(handler); }

// Probing never blocks. The first call for a name starts a connect and answers nothing. Later
// calls answer nothing while the connect runs. After a successful connect, one call answers the
// name and clears the success, so the next call probes again. Asking for another name drops the
// running probe.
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
    // deviceAt is const, yet it owns and records the probe, so the probe's parent and the probe
    // state are reached through const_cast and mutable members.
    auto* probe = new QTcpSocket(const_cast<NetworkPort*>(this));
    probe_ = probe;
    // A probe that has already been replaced is ignored. Whichever comes first of a connect, an
    // error or kConnectLimit ends the probe, and the later ones find it gone.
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
