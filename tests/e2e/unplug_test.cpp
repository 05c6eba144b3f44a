// The window when the open port's device goes away, on a real pseudo-terminal: one message, the
// closed state, no time-out of the request that waited, and Open works again once it is back; or
// the port opens again by itself once it is back.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/form1.h"
#include "link/qt_clock.h"
#include "link/qt_serial_port.h"
#include "support/fake_port.h"
#include "support/live_window.h"
#include "support/pty_pair.h"

using kt730::testing::connectionCheckWorks;
using kt730::testing::kLiveWait;
using kt730::testing::LiveWindow;
using kt730::testing::PtyPair;
using kt730::testing::writtenTo;

namespace {

struct Session : LiveWindow {
    bool exchangeWorks(PtyPair& pty) { return connectionCheckWorks(*this, pty); }
};

}  // namespace

class UnplugTest : public QObject {
    Q_OBJECT

  private slots:
    // The device is reached through a link, as /dev/serial/by-id/... names an adapter, so that it
    // can come back under the same name after it was pulled out.
    void aPulledDeviceClosesThePortWithOneMessageAndOpensAgainOnceBack() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString link = dir.filePath("usb-adapter");
        auto pty = std::make_unique<PtyPair>();
        QVERIFY2(pty->ok(), "no pseudo-terminal");
        QVERIFY(QFile::link(QString::fromStdString(pty->path()), link));
        Session s;
        s.window.presetPortName(link);
        s.click("Button1");
        QCOMPARE(s.buttonText(), QString("Close"));
        s.click("Button6");  // the connection check waits for its reply
        QCOMPARE(writtenTo(*pty, 7), std::string("QQQ#QV#"));

        pty.reset();  // pulled out
        const std::vector<std::string> expected{"The serial port " + link.toStdString() +
                                                " was disconnected.\n\nThe port is closed. Plug "
                                                "the adapter in again, then press Open."};
        QTRY_COMPARE_WITH_TIMEOUT(s.messages.shown, expected, kLiveWait);
        QCOMPARE(s.buttonText(), QString("Open"));
        QVERIFY(!s.get<QPushButton>("Button6")->isEnabled());
        QCOMPARE(int(s.window.portOpen()), 0);
        QVERIFY(!s.port.isOpen());  // the dead handle is closed: nothing reads it any more
        QVERIFY(!s.window.engine().timer3().isEnabled());  // so no time-out can follow
        QCOMPARE(s.requestCode(), 0);  // and nothing waits for a reply on the next port

        pty = std::make_unique<PtyPair>();  // plugged in again
        QVERIFY2(pty->ok(), "no pseudo-terminal");
        QVERIFY(QFile::remove(link));
        QVERIFY(QFile::link(QString::fromStdString(pty->path()), link));
        s.click("Button1");
        QCOMPARE(s.buttonText(), QString("Close"));
        QVERIFY(s.exchangeWorks(*pty));
        QCOMPARE(s.messages.shown, expected);
    }

    // With "Reopen when the adapter returns" ticked (as at start), the port opens again by itself
    // once the link leads to a device again, at the settings it was opened with, and sends
    // nothing: the first bytes on the new line are those of the next request.
    void aPulledDeviceOpensAgainByItselfOnceBack() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString link = dir.filePath("usb-adapter");
        auto pty = std::make_unique<PtyPair>();
        QVERIFY2(pty->ok(), "no pseudo-terminal");
        QVERIFY(QFile::link(QString::fromStdString(pty->path()), link));
        Session s;
        QSignalSpy reopened(&s.window, &kt730::Form1::portReopened);
        s.window.presetPortName(link);
        s.get<QComboBox>("ComboBox11")->setEditText("19200");
        s.get<QComboBox>("ComboBox10")->setCurrentIndex(2);
        s.click("Button1");
        QCOMPARE(s.buttonText(), QString("Close"));

        pty.reset();  // pulled out
        QTRY_COMPARE_WITH_TIMEOUT(s.messages.shown.size(), std::size_t{1}, kLiveWait);
        QCOMPARE(s.buttonText(), QString("Open"));

        pty = std::make_unique<PtyPair>();  // plugged in again, under the same name
        QVERIFY2(pty->ok(), "no pseudo-terminal");
        QVERIFY(QFile::remove(link));
        QVERIFY(QFile::link(QString::fromStdString(pty->path()), link));
        QTRY_COMPARE_WITH_TIMEOUT(reopened.count(), 1, kLiveWait);
        QCOMPARE(s.buttonText(), QString("Close"));
        QCOMPARE(s.get<QLabel>("waitStatus")->text(),
                 "Port " + link + " is back; reopened at 19200 Even");
        QVERIFY(s.exchangeWorks(*pty));
        QCOMPARE(s.messages.shown.size(), std::size_t{1});
    }
};

QTEST_MAIN(UnplugTest)
#include "unplug_test.moc"
