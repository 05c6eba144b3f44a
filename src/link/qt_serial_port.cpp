#include "link/qt_serial_port.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QTimer>
#include <system_error>
#include <utility>

#ifndef _WIN32
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/sysmacros.h>
#endif
#endif

namespace kt730 {

namespace {

#ifdef __linux__
// Device numbers of pseudo-terminal slaves: the Unix 98 ones (/dev/pts/N) and the old BSD ones.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;
constexpr unsigned kBsdPtySlaveMajor = 3;
#endif

// The device a port name opens, as QSerialPort finds it: a path as it stands, a bare name
// ("ttyUSB0") in /dev. On Windows the name itself ("COM3").
QString devicePath(const QString& name) {
#ifdef _WIN32
    return name;
#else
    if (name.startsWith('/') || name.startsWith(QStringLiteral("./")) ||
        name.startsWith(QStringLiteral("../"))) {
        return name;
    }
    return QStringLiteral("/dev/") + name;
#endif
}

// A pseudo-terminal has no wire, so no parity bit and no modem lines to keep.
bool isVirtualPort(const QString& path) {
#ifdef _WIN32
    (void)path;
    return false;
#else
    const QString device = QFileInfo(path).canonicalFilePath();
#ifdef __linux__
    struct stat st {};
    if (::stat(QFile::encodeName(device).constData(), &st) == 0 && S_ISCHR(st.st_mode)) {
        const unsigned major = ::major(st.st_rdev);
        return (major >= kPtySlaveMajorFirst && major <= kPtySlaveMajorLast) ||
               major == kBsdPtySlaveMajor;
    }
    return false;
#else
    return device.startsWith(QStringLiteral("/dev/pts/")) ||
           device.startsWith(QStringLiteral("/dev/ttys"));
#endif
#endif
}

OpenRefusal refusalOf(QSerialPort::SerialPortError error) {
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return OpenRefusal::NotFound;
        case QSerialPort::PermissionError:
            return OpenRefusal::Permission;
        default:
            return OpenRefusal::Other;
    }
}

std::string toStd(const QString& text) { return text.toStdString(); }

#ifndef _WIN32
// The group that owns the device, and whether the group database lists this account in it.
struct DeviceGroup {
    std::string name;
    bool accountListed = false;
};

DeviceGroup deviceGroupOf(const QString& path) {
    constexpr std::size_t kRecordBuffer = 16384;
    DeviceGroup result;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return result;
    std::vector<char> buffer(kRecordBuffer);
    group entry{};
    group* found = nullptr;
    if (::getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr) {
        return result;
    }
    result.name = found->gr_name;
    std::vector<char> accountBuffer(kRecordBuffer);
    passwd account{};
    passwd* me = nullptr;
    if (::getpwuid_r(::getuid(), &account, accountBuffer.data(), accountBuffer.size(), &me) != 0 ||
        me == nullptr) {
        return result;
    }
    if (me->pw_gid == st.st_gid) result.accountListed = true;
    for (char** member = found->gr_mem; member != nullptr && *member != nullptr; ++member) {
        if (std::string_view(*member) == me->pw_name) result.accountListed = true;
    }
    return result;
}
#endif

}  // namespace

QtSerialPort::QtSerialPort()
    : cutter_(clock_, [this](std::span<const std::uint8_t> block) {
          if (handler_) handler_(block);
      }) {
    firstScanStart_ = std::chrono::steady_clock::now();
    try {
        firstScan_ = std::async(std::launch::async, &QtSerialPort::scanPorts);
    } catch (const std::system_error&) {
        // No thread to spare: the first availablePorts() reads the list itself.
    }
    setObjectName(QStringLiteral("Comm1"));
    connect(&port_, &QSerialPort::errorOccurred, this, &QtSerialPort::onError);
    connect(&port_, &QSerialPort::readyRead, this, &QtSerialPort::readArrived);
}

void QtSerialPort::readArrived() {
    const QByteArray bytes = port_.readAll();
    if (bytes.isEmpty()) return;
    const std::span<const std::uint8_t> read(
        reinterpret_cast<const std::uint8_t*>(bytes.constData()),
        static_cast<std::size_t>(bytes.size()));
    if (rawHandler_) {
        rawHandler_(read);
        return;
    }
    cutter_.feed(read);
}

std::optional<std::string> QtSerialPort::open(const PortSettings& settings) {
    close();
    const QString name = QString::fromStdString(settings.name);
    const auto failure = [&](const QString& why) {
        return openErrorMessage({settings.name, toStd(why), OpenProblem::Other, {}, false, {}},
                                advice_);
    };
    if (name.trimmed().isEmpty()) return failure(QStringLiteral("no port name given"));
    if (settings.baudRate <= 0) {
        return failure(QStringLiteral("invalid baud rate %1").arg(settings.baudRate));
    }
    const QSerialPort::Parity parity = settings.parity == Parity::Odd    ? QSerialPort::OddParity
                                       : settings.parity == Parity::Even ? QSerialPort::EvenParity
                                                                         : QSerialPort::NoParity;
    // Every line setting is in place before the port opens, where QSerialPort applies them, so
    // no setting of an earlier session reaches the line.
    port_.setPortName(name);
    port_.setBaudRate(settings.baudRate);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(parity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    const QString path = devicePath(name);
    if (!port_.open(QIODevice::ReadWrite)) {
        return openFailure(settings.name, path, refusalOf(port_.error()), port_.errorString());
    }
    // Bytes that came in before the port was opened answer nothing that this session asked.
    port_.clear();

    // Opening does not read the settings back; setting them again on the open port does, so a
    // real port that refuses one is reported. A virtual port has no parity bit to keep.
    const auto refused = [&](const QString& what) {
        const QString why = port_.errorString() + QStringLiteral(" (the port refused ") + what +
                            QStringLiteral(")");
        port_.close();
        return failure(why);
    };
    if (!port_.setBaudRate(settings.baudRate)) {
        return refused(QStringLiteral("%1 baud").arg(settings.baudRate));
    }
    if (!port_.setParity(parity)) {
        if (!isVirtualPort(path)) return refused(QStringLiteral("the parity"));
    }
    port_.clearError();
    path_ = path;
    failedReads_ = 0;
    return std::nullopt;
}

std::string QtSerialPort::openFailure(const std::string& name, const QString& path,
                                      OpenRefusal refusal, const QString& reason) const {
    OpenFailure f;
    f.portName = name;
    f.reason = toStd(reason);
#ifdef _WIN32
    f.problem = classifyOpenFailure(refusal, true, refusal != OpenRefusal::Permission);
#else
    const QByteArray device = QFile::encodeName(path);
    const bool exists = QFileInfo::exists(path);
    const bool readWrite = ::access(device.constData(), R_OK | W_OK) == 0;
    f.problem = classifyOpenFailure(refusal, exists, readWrite);
    if (f.problem == OpenProblem::PermissionDenied) {
        const DeviceGroup group = deviceGroupOf(path);
        f.deviceGroup = group.name;
        f.accountListedInGroup = group.accountListed;
    }
#endif
    if (f.problem == OpenProblem::NoSuchDevice) {
        const std::vector<PortInfo> ports = availablePorts();
        for (const PortListItem& item : portListItems(ports, PortNaming::DevicePaths)) {
            f.presentPorts.push_back(item.text);
        }
    }
    return openErrorMessage(f, advice_);
}

void QtSerialPort::onError(QSerialPort::SerialPortError error) {
    if (!port_.isOpen() || lossAnnounced_) return;
    const bool readFailed = error == QSerialPort::ReadError || error == QSerialPort::ResourceError;
    if (!readFailed && error != QSerialPort::WriteError) return;
    if (deviceGone()) {
        deviceLost(port_.errorString());
        return;
    }
    port_.clearError();
    if (readFailed) readFailedWhileThere();
}

// Whether the open port's device is lost: its node is gone (an adapter pulled out) or its line
// is hung up (the other end of a pseudo-terminal closed). A failure the system calls temporary
// ("Resource temporarily unavailable") is neither.
bool QtSerialPort::deviceGone() const {
#ifdef _WIN32
    return port_.error() == QSerialPort::ResourceError;
#else
    if (!QFileInfo::exists(path_)) return true;
    pollfd line{static_cast<int>(port_.handle()), POLLIN, 0};
    return ::poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLNVAL)) != 0;
#endif
}

// The device is there but gave no bytes where it had signalled some: another program reading the
// same port takes them first. QSerialPort stops reading after such a failure; reading resumes
// shortly, and the port stays open.
void QtSerialPort::readFailedWhileThere() {
    if (++failedReads_ == kSharedReadLimit && noticeHandler_) {
        noticeHandler_("reads of " + toStd(path_) +
                       " keep finding no bytes: another program may be reading this port, and "
                       "replies may go missing");
    }
    if (resumePending_) return;
    resumePending_ = true;
    QTimer::singleShot(kResumeReadingAfter, this, [this] {
        resumePending_ = false;
        // Reading the empty buffer makes QSerialPort watch the device again.
        if (port_.isOpen() && !lossAnnounced_) readArrived();
    });
}

// The handle is closed outside QSerialPort's own notification, which is still on the stack here.
void QtSerialPort::deviceLost(const QString& reason) {
    lossAnnounced_ = true;
    QTimer::singleShot(0, this, [this, reason] {
        if (!lossAnnounced_ || !port_.isOpen()) return;
        close();
        if (disconnectHandler_) disconnectHandler_(toStd(reason));
    });
}

void QtSerialPort::close() {
    if (port_.isOpen()) port_.close();
    cutter_.reset();
    path_.clear();
    lossAnnounced_ = false;
}

bool QtSerialPort::isOpen() const { return port_.isOpen(); }

void QtSerialPort::write(std::span<const std::uint8_t> bytes) {
    if (!port_.isOpen() || bytes.empty()) return;
    port_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// Virtual ports (pseudo-terminals) have no modem lines; failing to set them is not an error.
void QtSerialPort::setDtr(bool on) {
    if (port_.isOpen() && !port_.setDataTerminalReady(on)) port_.clearError();
}

void QtSerialPort::setRts(bool on) {
    if (port_.isOpen() && !port_.setRequestToSend(on)) port_.clearError();
}

void QtSerialPort::setBlockHandler(BlockHandler handler) { handler_ = std::move(handler); }

void QtSerialPort::setRawHandler(BlockHandler handler) {
    // A block that was being gathered for the window ends here rather than mixing with what the
    // new reader gets.
    cutter_.reset();
    rawHandler_ = std::move(handler);
}

void QtSerialPort::setDisconnectHandler(DisconnectHandler handler) {
    disconnectHandler_ = std::move(handler);
}

void QtSerialPort::setNoticeHandler(NoticeHandler handler) { noticeHandler_ = std::move(handler); }

namespace {

#ifndef _WIN32
// Where the system names each USB serial adapter by its maker, model and serial number.
constexpr const char* kStableNames = "/dev/serial/by-id";
#endif

}  // namespace

std::optional<std::string> QtSerialPort::stableName() const {
#ifdef _WIN32
    return std::nullopt;
#else
    if (!port_.isOpen() || path_.isEmpty()) return std::nullopt;
    const QFileInfo opened(path_);
    const QString device = opened.canonicalFilePath();
    if (device.isEmpty()) return std::nullopt;
    const QDir byId(QString::fromLatin1(kStableNames));
    if (opened.absolutePath() == byId.absolutePath()) return toStd(opened.absoluteFilePath());
    for (const QFileInfo& link :
         byId.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (link.canonicalFilePath() == device) return toStd(link.absoluteFilePath());
    }
    return std::nullopt;
#endif
}

std::optional<std::string> QtSerialPort::deviceAt(const std::string& name) const {
#ifdef _WIN32
    for (const PortInfo& port : scanPorts()) {
        if (port.location == name) return name;
    }
    return std::nullopt;
#else
    const QString device = QFileInfo(devicePath(QString::fromStdString(name))).canonicalFilePath();
    if (device.isEmpty()) return std::nullopt;
    return toStd(device);
#endif
}

namespace {

// A list older than this is read again rather than taken.
constexpr std::chrono::seconds kFirstScanFreshFor{2};

}  // namespace

QtSerialPort::~QtSerialPort() {
    if (firstScan_.valid()) firstScan_.wait();
}

std::vector<PortInfo> QtSerialPort::availablePorts() const {
    if (firstScan_.valid()) {
        std::vector<PortInfo> early = firstScan_.get();
        if (std::chrono::steady_clock::now() - firstScanStart_ < kFirstScanFreshFor) return early;
    }
    return scanPorts();
}

std::vector<PortInfo> QtSerialPort::scanPorts() {
    std::vector<PortInfo> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        PortInfo port;
#ifdef _WIN32
        port.location = toStd(info.portName());
#else
        port.location = toStd(info.systemLocation());
#endif
        port.description = toStd(info.description());
        port.manufacturer = toStd(info.manufacturer());
        port.serialNumber = toStd(info.serialNumber());
        if (info.hasVendorIdentifier()) port.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier()) port.productId = info.productIdentifier();
        ports.push_back(std::move(port));
    }
    return ports;
}

}  // namespace kt730
