#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace kt730::testing {

// A ser2net serial device server on loopback with `device` (a simulator's pseudo-terminal) behind
// it: one raw TCP accepter and one RFC 2217 (Telnet with Com Port Control) accepter, each on a
// free port, from a configuration written to a temporary directory. Stopped when it goes.
class Ser2netProcess {
  public:
    // ms for ser2net to listen on both ports after it started.
    static constexpr int kStartWait = 5000;

    // With `rawPort` given, the raw accepter takes that port (a server started again where the
    // last one was).
    explicit Ser2netProcess(const QString& device, quint16 rawPort = 0) {
        program_ = QStandardPaths::findExecutable(QStringLiteral("ser2net"));
        if (program_.isEmpty()) {
            program_ = QStandardPaths::findExecutable(
                QStringLiteral("ser2net"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                            QStringLiteral("/usr/local/sbin")});
        }
        if (program_.isEmpty() || device.isEmpty() || !dir_.isValid()) return;
        rawPort_ = rawPort != 0 ? rawPort : freePort();
        do {
            rfc2217Port_ = freePort();
        } while (rfc2217Port_ == rawPort_);
        const QString config = dir_.filePath(QStringLiteral("ser2net.yaml"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) return;
        // "local": the pseudo-terminal has no modem lines to watch.
        file.write(QStringLiteral("%YAML 1.1\n---\n"
                                  "connection: &raw\n"
                                  "  accepter: tcp,127.0.0.1,%1\n"
                                  "  connector: serialdev,%3,9600n81,local\n"
                                  "connection: &rfc2217\n"
                                  "  accepter: telnet(rfc2217),tcp,127.0.0.1,%2\n"
                                  "  connector: serialdev,%3,9600n81,local\n")
                       .arg(rawPort_)
                       .arg(rfc2217Port_)
                       .arg(device)
                       .toUtf8());
        file.close();
        // In the foreground (-n), no UUCP lock files (-u): nothing outside the temporary
        // directory is touched.
        process_.setProgram(program_);
        process_.setArguments(
            {QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-c"), config});
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start();
        if (!process_.waitForStarted(kStartWait)) return;
        // Listening is seen in the system's socket table, so that no trial connection makes
        // the server open the device before the test does.
        ready_ = QTest::qWaitFor(
            [&] {
                return process_.state() == QProcess::Running && listening(rawPort_) &&
                       listening(rfc2217Port_);
            },
            kStartWait);
    }
    ~Ser2netProcess() { stop(); }
    Ser2netProcess(const Ser2netProcess&) = delete;
    Ser2netProcess& operator=(const Ser2netProcess&) = delete;

    bool installed() const { return !program_.isEmpty(); }
    bool ready() const { return ready_; }
    // What it said, for a failure's message.
    QString output() { return QString::fromLocal8Bit(process_.readAll()); }

    QString raw() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(rawPort_); }
    QString rfc2217() const { return QStringLiteral("rfc2217://127.0.0.1:%1").arg(rfc2217Port_); }
    quint16 rawPort() const { return rawPort_; }

    // Ends the server (its connections close with it).
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(1000);
    }

    // A port nobody listens on now.
    static quint16 freePort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    // Whether a socket listens on 127.0.0.1:port (Linux's /proc/net/tcp: "0100007F:PORT", state
    // 0A).
    static bool listening(quint16 port) {
        QFile table(QStringLiteral("/proc/net/tcp"));
        if (!table.open(QIODevice::ReadOnly)) return false;
        const QByteArray local =
            "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
        for (const QByteArray& line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 3 && fields[1] == local && fields[3] == "0A") return true;
        }
        return false;
    }

  private:
    QString program_;
    QTemporaryDir dir_;
    QProcess process_;
    quint16 rawPort_ = 0;
    quint16 rfc2217Port_ = 0;
    bool ready_ = false;
};

}  // namespace kt730::testing
