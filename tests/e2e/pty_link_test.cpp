// The real window on a real serial port: a pseudo-terminal whose other end the test plays.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "app/form1.h"
#include "link/qt_clock.h"
#include "link/qt_serial_port.h"
#include "support/fake_port.h"
#include "support/pty_pair.h"

using kt730::testing::PtyPair;
using kt730::testing::RecordingMessages;

// The test plays the module: it reads what the window writes to the pseudo-terminal and writes
// back the module's reply.
class PtyLinkTest : public QObject {
    Q_OBJECT

  private slots:
    void commandGoesOutAndTheReplyIsShown() {
        PtyPair pty;
        QVERIFY2(pty.ok(), "no pseudo-terminal");
        kt730::QtClock clock;
        kt730::QtSerialPort port;
        RecordingMessages messages;
        // A real clock and serial port, with RecordingMessages collecting each message text
        // instead of showing a box.
        kt730::Form1 window(clock, port, messages);
        // The pty's path is set as the port name, so Button1 opens it instead of a port picked
        // from a list.
        window.presetPortName(QString::fromStdString(pty.path()));
        window.show();

        window.findChild<QPushButton*>("Button1")->click();
        QCOMPARE(messages.shown, std::vector<std::string>{});
        QCOMPARE(window.findChild<QPushButton*>("Button1")->text(), QString("Close"));

        // Button6 puts the connection check QQQ#QV# into Edit8 and sends it.
        window.findChild<QPushButton*>("Button6")->click();
        QCOMPARE(window.findChild<QLineEdit*>("Edit8")->text(), QString("QQQ#QV#"));
        // written grows across polls, because the seven bytes may arrive in more than one read.
        std::string written;
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(written += pty.read(10, 7)),
                                  QString("QQQ#QV#"), 3000);

        // The reply as the module would send it; the window must show it in Memo10.
        pty.write("QV:6.0");
        auto* memo = window.findChild<QPlainTextEdit*>("Memo10");
        QTRY_COMPARE_WITH_TIMEOUT(memo->toPlainText(), QString("QV:6.0"), 3000);
        // The connection check's parse clears the pending request; no time-out follows.
        QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(window.engine().requestCode()), 0, 3000);
        QVERIFY(!window.engine().timer3().isEnabled());  // so no time-out can follow
        QCOMPARE(messages.shown, std::vector<std::string>{});

        // A second click closes the port and the button reads Open again.
        window.findChild<QPushButton*>("Button1")->click();
        QCOMPARE(window.findChild<QPushButton*>("Button1")->text(), QString("Open"));
    }

    void aMissingDeviceGivesTheOpenError() {
        kt730::QtClock clock;
        kt730::QtSerialPort port;
        RecordingMessages messages;
        kt730::Form1 window(clock, port, messages);
        // A path with no device behind it, so opening the port fails.
        window.presetPortName("/dev/kt730-no-such-port");
        window.findChild<QPushButton*>("Button1")->click();
        // Exactly one message, the open error, and the button stays at Open.
        QCOMPARE(messages.shown.size(), std::size_t{1});
        QVERIFY(QString::fromStdString(messages.shown[0]).startsWith("Error opening serial port"));
        QCOMPARE(window.findChild<QPushButton*>("Button1")->text(), QString("Open"));
    }
};

// QTEST_MAIN creates the application object that Form1 needs and runs both slots.
QTEST_MAIN(PtyLinkTest)
#include "pty_link_test.moc"
