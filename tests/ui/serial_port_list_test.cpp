// The port list on the first tab, and the window when the open port's device goes away.
#include <QComboBox>
#include <QPushButton>
#include <QtTest>

#include "app/form1.h"
#include "link/manual_clock.h"
#include "link/port_problem.h"
#include "support/fake_port.h"
#include "support/window_fixture.h"

using kt730::PortInfo;
using kt730::testing::FakePort;
using kt730::testing::itemTexts;
using kt730::testing::RecordingMessages;
using kt730::testing::WindowFixture;

namespace {

// The fields are in the order the tooltip below shows them: path, description, manufacturer,
// serial number, vendor ID and product ID. The board port has no USB details.
const PortInfo kBoardPort{"/dev/ttyS0", "", "", "", {}, {}};
const PortInfo kFtdi{"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "A10K1234", 0x0403, 0x6001};
const PortInfo kArduino{"/dev/ttyACM0", "", "Arduino", "", 0x2341, 0x0043};
const PortInfo kSecondAdapter{"/dev/ttyUSB1", "USB Serial", "", "", 0x1A86, 0x7523};

// The window over a fake enumeration that is in place before the window is made.
struct ListedWindow {
    // window is declared after clock, port and messages, so it is destroyed before the objects it
    // was built over.
    explicit ListedWindow(std::vector<PortInfo> present) {
        port.ports = std::move(present);
        window = std::make_unique<kt730::Form1>(clock, port, messages);
    }
    // Looks the combo box up by object name on each call; items gives its texts in list order.
    QComboBox* list() { return window->findChild<QComboBox*>("SPREALCOM"); }
    QStringList items() { return itemTexts(*list()); }

    kt730::ManualClock clock;
    FakePort port;
    RecordingMessages messages;
    std::unique_ptr<kt730::Form1> window;
};

}  // namespace

class SerialPortListTest : public QObject {
    Q_OBJECT

  private slots:
    void theListShowsThePortsPresentAndChoosesTheFirst() {
        ListedWindow w({kBoardPort, kFtdi, kArduino});
        // The expected order is not the enumeration order: the ports with USB IDs come first in
        // path order, and the board port without IDs comes last. The first item is chosen.
        QCOMPARE(w.items(), (QStringList{"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyS0"}));
        QCOMPARE(w.list()->currentText(), QString("/dev/ttyACM0"));
        // Item 1, ttyUSB0, gets a tooltip built from kFtdi: description, manufacturer and serial
        // number lines, then VID:PID as four-digit hex.
        QCOMPARE(w.list()->itemData(1, Qt::ToolTipRole).toString(),
                 QString("FT232R USB UART\nManufacturer: FTDI\nSerial number: A10K1234\n"
                         "VID:PID 0403:6001"));

        // Button1 opens the port under the current text, so lastSettings shows which item was
        // chosen.
        w.window->findChild<QPushButton*>("Button1")->click();
        QCOMPARE(w.port.lastSettings.name, std::string("/dev/ttyACM0"));
    }

    void withNoPortPresentTheTextIsEmpty() {
        // With nothing enumerated, the combo has no items and no text, so there is no default name
        // to open.
        ListedWindow w({});
        QCOMPARE(w.list()->count(), 0);
        QCOMPARE(w.list()->currentText(), QString());
    }

    // The shown text got there in one of two ways: typed, so it matches no item, or chosen from
    // the list.
    void theListIsReadAgainWhenItDropsDownKeepingTheShownText_data() {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a typed path") << true << "/dev/pts/3";
        QTest::newRow("a chosen item") << false << "/dev/ttyUSB0";
    }
    void theListIsReadAgainWhenItDropsDownKeepingTheShownText() {
        QFETCH(bool, typed);
        QFETCH(QString, shown);
        ListedWindow w({kFtdi, kBoardPort});
        if (typed) {
            w.list()->setEditText(shown);
        } else {
            w.list()->setCurrentIndex(w.list()->findText(shown));
        }
        // Records the enumerations so far, so the check below sees exactly one more, caused by the
        // drop-down.
        const int listings = w.port.listings;

        w.port.ports = {kBoardPort, kSecondAdapter, kFtdi};  // another adapter plugged in
        // Opening the drop-down enumerates again, over the changed fake list.
        w.list()->showPopup();
        QCOMPARE(w.port.listings, listings + 1);
        QCOMPARE(w.items(), (QStringList{"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyS0"}));
        // The shown text survives the refill. A chosen item is found again at its new index 0,
        // while typed text matches no item and leaves the index at -1.
        QCOMPARE(w.list()->currentText(), shown);
        QCOMPARE(w.list()->currentIndex(), typed ? -1 : 0);
        w.list()->hidePopup();

        // The open uses the kept text, not the new first item.
        w.window->findChild<QPushButton*>("Button1")->click();
        QCOMPARE(QString::fromStdString(w.port.lastSettings.name), shown);
    }

    void thePresetNameStandsOverTheFirstPort() {
        ListedWindow w({kFtdi});
        // The preset path is not among the listed ports, yet it replaces the first listed port as
        // the name that is opened.
        w.window->presetPortName("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0");
        w.window->findChild<QPushButton*>("Button1")->click();
        QCOMPARE(w.port.lastSettings.name,
                 std::string("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0"));
    }

    void unpluggingGivesOneMessageAndTheClosedState() {
        WindowFixture f;
        // opened is set false first, so the Button1 click below opens the port and its caption
        // turns to Close.
        f.port.opened = false;
        f.combo("SPREALCOM")->setEditText("/dev/ttyUSB0");
        f.click("Button1");
        QCOMPARE(f.get<QPushButton>("Button1")->text(), QString("Close"));
        // A pending query keeps timer3 running; this is what the unplug must stop.
        f.click("Button6");  // the connection check waits for its reply
        kt730::Engine& engine = f.window.engine();
        QVERIFY(engine.timer3().isEnabled());

        // pullOut makes the open port's device vanish while the query is still waiting.
        f.port.pullOut();
        QCOMPARE(f.messages.shown, std::vector<std::string>{
                                       "The serial port /dev/ttyUSB0 was disconnected.\n\n"
                                       "The port is closed. Plug the adapter in again, then press "
                                       "Open."});
        QCOMPARE(f.get<QPushButton>("Button1")->text(), QString("Open"));
        QVERIFY(!f.get<QPushButton>("Button6")->isEnabled());
        QCOMPARE(int(f.window.portOpen()), 0);
        // Both timers are stopped, so no time-out can come after the disconnect message; the
        // advance below checks that only one message was shown.
        QVERIFY(!engine.timer2().isEnabled() && !engine.timer3().isEnabled());
        f.advance(10000);  // the connection check's time-out would have come by now
        QCOMPARE(f.messages.shown.size(), std::size_t{1});

        // Reopening after the loss works through the normal Open path and adds no further message.
        f.click("Button1");  // the adapter is back
        QCOMPARE(f.get<QPushButton>("Button1")->text(), QString("Close"));
        QVERIFY(f.port.opened);
        QCOMPARE(f.messages.shown.size(), std::size_t{1});
    }

    // Once the port has been closed by the user, losing its device is not reported at all.
    void aLossAfterTheWindowClosedThePortSaysNothing() {
        WindowFixture f;
        f.port.opened = false;
        f.click("Button1");
        f.click("Button1");  // Close
        f.port.pullOut();
        QCOMPARE(f.messages.shown, std::vector<std::string>{});
        QCOMPARE(f.get<QPushButton>("Button1")->text(), QString("Open"));
    }
};

QTEST_MAIN(SerialPortListTest)
#include "serial_port_list_test.moc"
