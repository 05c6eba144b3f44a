#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>

namespace kt730::testing {

// A pseudo-terminal for end-to-end tests: the window opens the device by its path, the test
// reads and writes the other end.
class PtyPair {
  public:
    PtyPair() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        const char* name = ptsname(master_);
        if (name == nullptr) return;
        path_ = name;
        // Raw line discipline, so bytes pass unchanged in both directions.
        const int slave = ::open(name, O_RDWR | O_NOCTTY);
        if (slave >= 0) {
            termios tio{};
            tcgetattr(slave, &tio);
            cfmakeraw(&tio);
            tcsetattr(slave, TCSANOW, &tio);
            ::close(slave);
        }
    }
    ~PtyPair() {
        if (master_ >= 0) ::close(master_);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return master_ >= 0 && !path_.empty(); }
    const std::string& path() const { return path_; }

    // Reads what has arrived within `ms`, stopping early once `expected` bytes are in.
    std::string read(int ms, std::size_t expected) {
        std::string got;
        for (int waited = 0; waited < ms && got.size() < expected; waited += 10) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) {
                char buf[512];
                const ssize_t n = ::read(master_, buf, sizeof buf);
                if (n > 0) got.append(buf, static_cast<std::size_t>(n));
            }
        }
        return got;
    }
    // The line speed the other end has set, in baud; 0 when it cannot be read.
    int baudRate() const {
        termios tio{};
        if (tcgetattr(master_, &tio) != 0) return 0;
        switch (cfgetospeed(&tio)) {
            case B9600:
                return 9600;
            case B19200:
                return 19200;
            case B38400:
                return 38400;
            case B115200:
                return 115200;
            default:
                return 0;
        }
    }
    void write(const std::string& bytes) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        (void)n;
    }

  private:
    int master_ = -1;
    std::string path_;
};

// A USB adapter as the tests play it: a pseudo-terminal reached through a link, as
// /dev/serial/by-id/... names an adapter, so that it can be pulled out and come back under the
// same name.
class PluggableAdapter {
  public:
    PluggableAdapter() : pty_(std::make_unique<PtyPair>()) {
        linked_ = dir_.isValid() && pty_->ok() &&
                  QFile::link(QString::fromStdString(pty_->path()), link_);
    }
    PluggableAdapter(const PluggableAdapter&) = delete;
    PluggableAdapter& operator=(const PluggableAdapter&) = delete;

    // The adapter is plugged in and its name leads to it.
    bool ok() const { return pty_ != nullptr && linked_; }
    // The name the port is opened by.
    const QString& link() const { return link_; }
    // The module's end of the line; only while plugged in.
    PtyPair& pty() { return *pty_; }

    // Pulled out: the line hangs up and the name leads nowhere.
    void pull() { pty_.reset(); }
    // Plugged in again: a new pseudo-terminal, and the same name leads to it. Gives ok().
    bool plugIn() {
        pty_ = std::make_unique<PtyPair>();
        linked_ = pty_->ok() && QFile::remove(link_) &&
                  QFile::link(QString::fromStdString(pty_->path()), link_);
        return linked_;
    }
    // The name goes while the line stays up, as udev removes a node.
    bool removeName() { return QFile::remove(link_); }

  private:
    QTemporaryDir dir_;
    QString link_ = dir_.filePath(QStringLiteral("usb-adapter"));
    std::unique_ptr<PtyPair> pty_;
    bool linked_ = false;
};

}  // namespace kt730::testing
