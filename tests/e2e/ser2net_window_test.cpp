// The window on a port reached through ser2net over raw TCP: it opens, exchanges with the module,
// refuses to search the line settings it cannot set, and takes the server's going away as an
// adapter pulled out: one message, the closed state, and the port open again once the server is
// back. A server that is slow to answer never holds the window up.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <memory>

#include "app/form1.h"
#include "link/line_port.h"
#include "link/qt_clock.h"
#include "support/fake_port.h"
#include "support/ser2net_process.h"
#include "support/sim_process.h"

using kt730::testing::Ser2netProcess;
using kt730::testing::SimProcess;

namespace {

constexpr int kLiveWait = 5000;

// The window as the program makes it: on the port that chooses by name.
struct NetworkSession {
    NetworkSession() : window(clock, port, messages) { window.show(); }
    template <typename W>
    W* get(const char* name) {
        W* w = window.findChild<W*>(QString::fromLatin1(name));
        if (w == nullptr) qFatal("no control named %s", name);
        return w;
    }
    void click(const char* name) { get<QAbstractButton>(name)->click(); }
    QString buttonText() { return get<QPushButton>("Button1")->text(); }
    QString memo() { return get<QPlainTextEdit>("Memo10")->toPlainText(); }
    bool connectionCheckWorks() {
        get<QPlainTextEdit>("Memo10")->clear();
        click("Button6");
        return QTest::qWaitFor([&] { return memo().startsWith("QV:KT730"); }, kLiveWait);
    }

    kt730::QtClock clock;
    kt730::LinePort port;
    kt730::testing::RecordingMessages messages;
    kt730::Form1 window;
};

}  // namespace

class Ser2netWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void theWindowWorksThroughTheServerAndWaitsForItsReturn() {
        SimProcess sim;
        QVERIFY(!sim.device().isEmpty());
        auto server = std::make_unique<Ser2netProcess>(sim.device());
        if (!server->installed()) QSKIP("ser2net is not installed (scripts/setup.sh installs it)");
        QVERIFY2(server->ready(), qPrintable(server->output()));
        const QString name = server->raw();

        NetworkSession s;
        QSignalSpy reopened(&s.window, &kt730::Form1::portReopened);
        s.window.presetPortName(name);
        // Raw TCP cannot set the line: finding its settings is refused before anything is sent.
        s.click("findModuleButton");
        QCOMPARE(s.messages.shown.size(), std::size_t{1});
        QVERIFY2(s.messages.shown[0].rfind(name.toStdString() + " is a raw TCP port", 0) == 0,
                 s.messages.shown[0].c_str());
        QVERIFY(s.window.findChild<QWidget*>("findModuleDialog") == nullptr);
        QCOMPARE(s.buttonText(), QString("Open"));
        s.messages.shown.clear();

        s.click("Button1");
        QTRY_COMPARE_WITH_TIMEOUT(s.buttonText(), QString("Close"), kLiveWait);
        QCOMPARE(s.messages.shown, std::vector<std::string>{});
        QCOMPARE(s.get<QComboBox>("SPREALCOM")->currentText(), name);
        QVERIFY(s.connectionCheckWorks());

        const quint16 port = server->rawPort();
        server->stop();
        const std::vector<std::string> lost{"The connection " + name.toStdString() +
                                            " was lost.\n\nThe port is closed. Check that the "
                                            "device server is on and reachable, then press Open."};
        QTRY_COMPARE_WITH_TIMEOUT(s.messages.shown, lost, kLiveWait);
        QCOMPARE(s.buttonText(), QString("Open"));
        QVERIFY(!s.get<QPushButton>("Button6")->isEnabled());
        QVERIFY(!s.port.isOpen());

        server = std::make_unique<Ser2netProcess>(sim.device(), port);
        QVERIFY2(server->ready(), qPrintable(server->output()));
        QTRY_COMPARE_WITH_TIMEOUT(reopened.count(), 1, 3 * kLiveWait);
        QCOMPARE(s.buttonText(), QString("Close"));
        QVERIFY(s.connectionCheckWorks());
        QCOMPARE(s.messages.shown, lost);
    }

    // A server that takes the connection but never negotiates: Open returns at once with the
    // status bar saying so, a second press gives the opening up (nothing is told later), and left
    // alone the opening ends with one message when the negotiation's limit is reached. A raw
    // port nobody listens on is refused from the event loop, the window free meanwhile.
    void anOpeningThatTakesTimeNeverHoldsTheWindowUp() {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        std::vector<std::unique_ptr<QTcpSocket>> held;  // accepted, never answered
        connect(&silent, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket* c = silent.nextPendingConnection()) held.emplace_back(c);
        });
        NetworkSession s;
        const QString name = QStringLiteral("rfc2217://127.0.0.1:%1").arg(silent.serverPort());
        s.window.presetPortName(name);
        const auto status = [&] { return s.get<QLabel>("portStatus")->text(); };

        s.click("Button1");
        QVERIFY(s.port.opening());
        QVERIFY(s.messages.shown.empty());
        QCOMPARE(s.buttonText(), QString("Open"));
        QVERIFY2(status().endsWith(QStringLiteral("connecting\u2026")), qPrintable(status()));

        s.click("Button1");  // given up
        QVERIFY(!s.port.opening());
        QVERIFY2(status().endsWith(QStringLiteral("closed")), qPrintable(status()));

        s.click("Button1");
        QVERIFY(s.port.opening());
        QTRY_COMPARE_WITH_TIMEOUT(s.messages.shown.size(), std::size_t{1}, 2 * kLiveWait);
        QVERIFY2(s.messages.shown[0].find("does not offer RFC 2217") != std::string::npos,
                 s.messages.shown[0].c_str());
        QCOMPARE(s.buttonText(), QString("Open"));
        QVERIFY(!s.port.isOpen());
        QVERIFY2(status().endsWith(QStringLiteral("not opened")), qPrintable(status()));

        const quint16 unused = silent.serverPort();
        silent.close();
        s.messages.shown.clear();
        s.window.presetPortName(QStringLiteral("tcp://127.0.0.1:%1").arg(unused));
        s.click("Button1");
        QTRY_COMPARE_WITH_TIMEOUT(s.messages.shown.size(), std::size_t{1}, kLiveWait);
        QVERIFY2(s.messages.shown[0].find("refused") != std::string::npos,
                 s.messages.shown[0].c_str());
        QCOMPARE(s.buttonText(), QString("Open"));
    }
};

QTEST_MAIN(Ser2netWindowTest)
#include "ser2net_window_test.moc"
