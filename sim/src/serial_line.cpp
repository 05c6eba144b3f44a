/*
 * Opens the module's end of a serial line, either a new pseudo-terminal pair or an existing
 * device, and moves bytes and line settings through it. Both kinds do their reads and writes on
 * `fd_`, which is non-blocking, so `writeAll` waits on `poll` whenever the kernel buffer is full.
 * A pseudo-terminal also keeps its slave descriptor open. That descriptor is what marks the line
 * as a pseudo-terminal: `setLineSettings` then changes nothing, and `peerSettings` and
 * `discardUnreadReplies` act on the slave side.
 */
#include "serial_line.hpp"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace kt730sim {

namespace {

std::runtime_error systemError(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// Any rate outside the listed nine, such as 14400, maps to B0, which `setLineSettings` treats as
// unsupported.
speed_t speedOf(int baud) {
    switch (baud) {
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        default:
            return B0;
    }
}

// Inverts `speedOf` by trying each listed rate; a peer that chose, say, B300 yields 0.
int rateOf(speed_t speed) {
    for (const int baud : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400})
        if (speedOf(baud) == speed) return baud;
    return 0;
}

// Sets the parity enable bit on `fd` and reads it back; the settings are
// restored afterwards.
bool probeParityEnable(int fd) {
    termios before{};
    if (tcgetattr(fd, &before) != 0) return false;
    termios probe = before;
    probe.c_cflag |= PARENB;
    termios after{};
    // The bit counts as kept only if the set and the read-back both succeed and PARENB survived;
    // the old settings are restored whatever the outcome.
    const bool kept = tcsetattr(fd, TCSANOW, &probe) == 0 && tcgetattr(fd, &after) == 0 &&
                      (after.c_cflag & PARENB) != 0;
    tcsetattr(fd, TCSANOW, &before);
    return kept;
}

void makeRaw(int fd, const std::string& what) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) throw systemError("tcgetattr " + what);
    // Raw mode passes bytes unchanged. CLOCAL ignores modem lines and CREAD enables receiving.
    // VMIN 1 with VTIME 0 makes a blocking read return as soon as one byte is there.
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &tio) != 0) throw systemError("tcsetattr " + what);
}

}  // namespace

SerialLine SerialLine::openPseudoTerminal() {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) throw systemError("posix_openpt");
    if (grantpt(master) != 0 || unlockpt(master) != 0) {
        // `close` may overwrite errno, so it is saved for the message `systemError` builds.
        const int saved = errno;
        close(master);
        errno = saved;
        throw systemError("grantpt/unlockpt");
    }
    const char* name = ptsname(master);
    if (name == nullptr) {
        close(master);
        throw systemError("ptsname");
    }
    std::string path = name;
    const int slave = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0) {
        const int saved = errno;
        close(master);
        errno = saved;
        throw systemError("open " + path);
    }
    // The object owns both descriptors before `makeRaw` can throw, so its destructor closes them
    // on that path.
    SerialLine line(master, slave, path);
    makeRaw(slave, path);
    line.keepsParityEnable_ = probeParityEnable(slave);
    makeRaw(master, "pseudo-terminal master");
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    return line;
}

SerialLine SerialLine::openDevice(const std::string& path, int baud) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) throw systemError("open " + path);
    // A slave descriptor of -1 marks a device, so `isPseudoTerminal` is false and
    // `setLineSettings` really reconfigures it.
    SerialLine line(fd, -1, path);
    makeRaw(fd, path);
    if (!line.setLineSettings(baud, 0))
        throw std::runtime_error("unsupported baud rate " + std::to_string(baud));
    return line;
}

SerialLine::SerialLine(SerialLine&& other) noexcept
    : fd_(other.fd_), slaveFd_(other.slaveFd_), path_(std::move(other.path_)) {
    other.fd_ = -1;
    other.slaveFd_ = -1;
}

SerialLine::~SerialLine() {
    if (slaveFd_ >= 0) close(slaveFd_);
    if (fd_ >= 0) close(fd_);
}

void SerialLine::discardUnreadReplies() {
    // Flushes the slave's input queue, where bytes written on the master wait until the peer reads
    // them.
    if (slaveFd_ >= 0) tcflush(slaveFd_, TCIFLUSH);
}

bool SerialLine::writeAll(ByteView bytes, std::chrono::milliseconds limit) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd_, POLLOUT, 0};
            // Each blocked stretch gets the full `limit`, so a slow drain can take longer than
            // `limit` in total. A timeout or a `poll` error gives false.
            if (poll(&p, 1, static_cast<int>(limit.count())) <= 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

std::optional<SerialLine::PeerSettings> SerialLine::peerSettings() const {
    if (slaveFd_ < 0) return std::nullopt;
    termios tio{};
    if (tcgetattr(slaveFd_, &tio) != 0) return std::nullopt;
    PeerSettings peer;
    // Only the output speed is read; `rateOf` turns an unlisted one into 0.
    peer.baud = rateOf(cfgetospeed(&tio));
    peer.parityEnable = (tio.c_cflag & PARENB) != 0;
    peer.parityOdd = (tio.c_cflag & PARODD) != 0;
    return peer;
}

bool SerialLine::setLineSettings(int baud, int parity) {
    if (isPseudoTerminal()) return true;
    const speed_t speed = speedOf(baud);
    if (speed == B0) return false;
    termios tio{};
    if (tcgetattr(fd_, &tio) != 0) return false;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    // Parity, stop-bit, size and hardware flow bits are cleared first. Parity 1 then sets PARENB
    // and PARODD, parity 2 sets PARENB only, and any other value leaves no parity.
    tio.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD | CSTOPB | CSIZE | CRTSCTS);
    tio.c_cflag |= CS8;
    if (parity == 1) tio.c_cflag |= PARENB | PARODD;
    if (parity == 2) tio.c_cflag |= PARENB;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // Waits until queued output has gone out at the old settings before switching.
    tcdrain(fd_);
    return tcsetattr(fd_, TCSANOW, &tio) == 0;
}

}  // namespace kt730sim
