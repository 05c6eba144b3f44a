// The window when the open port's device goes away, on a real pseudo-terminal: one message, the
// closed state, no time-out of the request that waited, and Open works again once it is back; or
// the port opens again by itself once it is back.
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "app/form1.h"
#include "link/qt_clock.h"
#include "link/qt_serial_port.h"
#include "support/fake_port.h"
#include "support/live_window.h"
#include "support/pty_pair.h"

using kt730::testing::connectionCheckWorks;
using kt730::testing::kLiveWait;
using kt730::testing::PluggableAdapter;
using kt730::testing::writtenTo;
using Session = kt730::testing::LiveWindow;

class UnplugTest : public QObject {
    Q_OBJECT

  private slots:
    // The device is reached through a link, as /dev/serial/by-id/... names an adapter, so that it
    // can come back under the same name after it was pulled out.
    void aPulledDeviceClosesThePortWithOneMessageAndOpensAgainOnceBack() {
        PluggableAdapter adapter;
        QVERIFY2(adapter.ok(), "no pseudo-terminal behind a link");
        const QString link = adapter.link();
        Session s;
        s.window.presetPortName(link);
        s.click("Button1");
        QCOMPARE(s.buttonText(), QString("Close"));
        s.click("Button6");  // the connection check waits for its reply
        QCOMPARE(writtenTo(adapter.pty(), 7), std::string("QQQ#QV#"));

        adapter.pull();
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

        QVERIFY2(adapter.plugIn(), "no pseudo-terminal behind the link again");
        s.click("Button1");
        QCOMPARE(s.buttonText(), QString("Close"));
        QVERIFY(connectionCheckWorks(s, adapter.pty()));
        QCOMPARE(s.messages.shown, expected);
    }

    // With "Reopen when the adapter returns" ticked (as at start), the port opens again by itself
    // once the link leads to a device again, at the settings it was opened with, and sends
    // nothing: the first bytes on the new line are those of the next request.
    void aPulledDeviceOpensAgainByItselfOnceBack() {
        PluggableAdapter adapter;
        QVERIFY2(adapter.ok(), "no pseudo-terminal behind a link");
        const QString link = adapter.link();
        Session s;
        QSignalSpy reopened(&s.window, &kt730::Form1::portReopened);
        s.window.presetPortName(link);
        s.get<QComboBox>("ComboBox11")->setEditText("19200");
        s.get<QComboBox>("ComboBox10")->setCurrentIndex(2);
        s.click("Button1");
        QCOMPARE(s.buttonText(), QString("Close"));

        adapter.pull();
        QTRY_COMPARE_WITH_TIMEOUT(s.messages.shown.size(), std::size_t{1}, kLiveWait);
        QCOMPARE(s.buttonText(), QString("Open"));

        QVERIFY2(adapter.plugIn(), "no pseudo-terminal behind the link again");
        QTRY_COMPARE_WITH_TIMEOUT(reopened.count(), 1, kLiveWait);
        QCOMPARE(s.buttonText(), QString("Close"));
        QCOMPARE(s.get<QLabel>("waitStatus")->text(),
                 "Port " + link + " is back; reopened at 19200 Even");
        // The disconnect box, no longer true, has closed itself.
        QCOMPARE(s.messages.withdrawn, s.messages.shown);
        QVERIFY(connectionCheckWorks(s, adapter.pty()));
        QCOMPARE(s.messages.shown.size(), std::size_t{1});
    }
};

QTEST_MAIN(UnplugTest)
#include "unplug_test.moc"
