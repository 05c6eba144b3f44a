// The serial link on a real pseudo-terminal: line settings from one session to the next, bytes
// from before the open, a device that goes away and comes back, and the open errors.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "app/form1.h"
#include "link/qt_clock.h"
#include "link/qt_serial_port.h"
#include "support/fake_port.h"
#include "support/live_window.h"
#include "support/pty_pair.h"

using kt730::testing::connectionCheckWorks;
using kt730::testing::kLiveWait;
using kt730::testing::LiveWindow;
using kt730::testing::PluggableAdapter;
using kt730::testing::PtyPair;

namespace {

// The real window on the real serial component.
struct Session : LiveWindow {
    void chooseLine(const char* baud, int parity) {
        get<QComboBox>("ComboBox11")->setEditText(baud);
        get<QComboBox>("ComboBox10")->setCurrentIndex(parity);
    }
};

}  // namespace

class SerialLinkTest : public QObject {
    Q_OBJECT

  private slots:
    // A pseudo-terminal keeps no parity bit; a parity chosen for it is no reason to refuse it.
    void everyParityOpensAVirtualPortAfterAnother_data() {
        QTest::addColumn<int>("firstParity");
        QTest::addColumn<int>("secondParity");
        QTest::newRow("None, then Even") << 0 << 2;
        QTest::newRow("Even, then Odd") << 2 << 1;
        QTest::newRow("Odd, then None") << 1 << 0;
    }
    void everyParityOpensAVirtualPortAfterAnother() {
        QFETCH(int, firstParity);
        QFETCH(int, secondParity);
        PtyPair pty;
        QVERIFY2(pty.ok(), "no pseudo-terminal");
        Session s;
        s.window.presetPortName(QString::fromStdString(pty.path()));

        s.chooseLine("9600", firstParity);
        s.click("Button1");
        QCOMPARE(s.messages.shown, std::vector<std::string>{});
        QCOMPARE(pty.baudRate(), 9600);
        s.click("Button1");  // Close

        s.chooseLine("19200", secondParity);
        s.click("Button1");
        QCOMPARE(s.messages.shown, std::vector<std::string>{});
        QCOMPARE(s.buttonText(), QString("Close"));
        QCOMPARE(pty.baudRate(), 19200);  // the new session's speed, not the last one's
        QVERIFY(connectionCheckWorks(s, pty));
    }

    void bytesFromBeforeTheOpenAreNoReply() {
        PtyPair pty;
        QVERIFY2(pty.ok(), "no pseudo-terminal");
        pty.write("stale");  // an answer to an earlier session, never read
        kt730::QtClock clock;
        kt730::QtSerialPort port;
        std::vector<std::string> blocks;
        port.setBlockHandler([&](std::span<const std::uint8_t> block) {
            blocks.emplace_back(block.begin(), block.end());
        });
        QCOMPARE(port.open({pty.path(), 9600, kt730::Parity::None}), std::nullopt);
        pty.write("fresh");
        QTRY_VERIFY_WITH_TIMEOUT(!blocks.empty(), kLiveWait);
        QCOMPARE(blocks.front(), std::string("fresh"));
    }

    // The device is reached through a link, as /dev/serial/by-id/... names an adapter, so that it
    // can come back under the same name after it was pulled out.
    void aPulledDeviceIsClosedAndAnnouncedOnceAndOpensAgainOnceBack() {
        PluggableAdapter adapter;
        QVERIFY2(adapter.ok(), "no pseudo-terminal behind a link");
        kt730::QtSerialPort port;
        std::vector<std::string> losses;
        std::vector<std::string> blocks;
        port.setDisconnectHandler([&](const std::string& reason) {
            QVERIFY(!port.isOpen());  // closed before it is announced
            losses.push_back(reason);
        });
        port.setBlockHandler([&](std::span<const std::uint8_t> block) {
            blocks.emplace_back(block.begin(), block.end());
        });
        const kt730::PortSettings settings{adapter.link().toStdString(), 9600, kt730::Parity::None};
        QCOMPARE(port.open(settings), std::nullopt);

        adapter.pull();
        QTRY_COMPARE_WITH_TIMEOUT(losses.size(), std::size_t{1}, kLiveWait);
        QVERIFY(!port.isOpen());  // the dead handle is closed: nothing reads it any more
        QVERIFY(blocks.empty());

        QVERIFY2(adapter.plugIn(), "no pseudo-terminal behind the link again");
        QCOMPARE(port.open(settings), std::nullopt);
        adapter.pty().write("QV:6.0");
        QTRY_COMPARE_WITH_TIMEOUT(blocks, std::vector<std::string>{"QV:6.0"}, kLiveWait);
        QCOMPARE(losses.size(), std::size_t{1});
    }

    void openErrorsSayWhatToDo() {
        PtyPair pty;
        QVERIFY2(pty.ok(), "no pseudo-terminal");
        kt730::QtSerialPort holder;  // another program holds the port
        QCOMPARE(holder.open({pty.path(), 9600, kt730::Parity::None}), std::nullopt);

        Session s;
        s.window.presetPortName(QString::fromStdString(pty.path()));
        s.click("Button1");
        QCOMPARE(s.messages.shown.size(), std::size_t{1});
        const QString busy = QString::fromStdString(s.messages.shown[0]);
        QVERIFY2(busy.startsWith("Error opening serial port\n\n" +
                                 QString::fromStdString(pty.path()) + ": "),
                 qPrintable(busy));
        QVERIFY2(busy.endsWith("Another program is using this port: a terminal program, a modem "
                               "manager or a second copy of this tool. Close it, then press Open "
                               "again."),
                 qPrintable(busy));
        QCOMPARE(s.buttonText(), QString("Open"));

        s.messages.shown.clear();
        s.window.presetPortName("/dev/kt730-no-such-port");
        s.click("Button1");
        QCOMPARE(s.messages.shown.size(), std::size_t{1});
        const QString missing = QString::fromStdString(s.messages.shown[0]);
        QVERIFY2(missing.startsWith("Error opening serial port\n\n/dev/kt730-no-such-port: No such "
                                    "file or directory\n\nThere is no such device: the adapter "
                                    "may be unplugged, or it came back under another name.\n\n"),
                 qPrintable(missing));
        QCOMPARE(s.buttonText(), QString("Open"));
    }
};

QTEST_MAIN(SerialLinkTest)
#include "serial_link_test.moc"
