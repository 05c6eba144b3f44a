// The port's life in the window, with the fake port and the manual clock: what the status bar and
// the session log say about a request that never left, the automatic close after an RS485 baud
// rate command with its reopen action, a reply that held none of its fields, and the port that
// opens again by itself when a pulled adapter comes back.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include "log/remembered_settings.h"
#include "support/fake_settings_store.h"
#include "support/window_fixture.h"

using kt730::Parity;
using kt730::testing::FakeSettingsStore;
using kt730::testing::WindowFixture;

namespace {

const QRegularExpression kStamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");

QStringList logLines(WindowFixture& f) {
    QStringList lines;
    for (const kt730::sessionlog::LogEntry& entry : f.window.sessionLog().entries()) {
        lines << QString::fromStdString(kt730::sessionlog::entryText(entry)).remove(kStamp);
    }
    return lines;
}

QString waitStatus(WindowFixture& f) { return f.label("waitStatus")->text(); }
bool busy(WindowFixture& f) { return !f.get<QProgressBar>("busyIndicator")->isHidden(); }
QAbstractButton* reopenAction(WindowFixture& f) { return f.get<QAbstractButton>("reopenAction"); }
QString openButton(WindowFixture& f) { return f.get<QAbstractButton>("Button1")->text(); }

// The window on a closed fake port, opened by its Open button at the lists' settings.
struct ClosedWindow : WindowFixture {
    ClosedWindow() { port.opened = false; }
    void open(const QString& name, const QString& baud = "9600", int parity = 0) {
        combo("SPREALCOM")->setEditText(name);
        combo("ComboBox11")->setEditText(baud);
        combo("ComboBox10")->setCurrentIndex(parity);
        click("Button1");
    }
};

const char* const kNotSent = "Not sent: the port is closed";

}  // namespace

class PortLifeTest : public QObject {
    Q_OBJECT

  private slots:
    // Each kind of request pressed on a closed port: the status says it never left, with no busy
    // indicator, also once the time-out's message box (unchanged) has come.
    void aRequestOnAClosedPortIsNotSent_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<std::string>("message");
        QTest::newRow("query") << "Button23" << std::string("Parameter Query Timeout!");
        QTest::newRow("connection check") << "Button6" << std::string("Connection Timeout!");
        QTest::newRow("set command") << "Button15" << std::string("!");
        QTest::newRow("HART frame") << "Button7" << std::string("!");
    }
    void aRequestOnAClosedPortIsNotSent() {
        QFETCH(QString, button);
        QFETCH(std::string, message);
        ClosedWindow f;
        f.get<QAbstractButton>(button.toLatin1().constData())->setEnabled(true);
        f.click(button.toLatin1().constData());
        QCOMPARE(waitStatus(f), QString(kNotSent));
        QVERIFY(!busy(f));
        f.advance(3000);
        QCOMPARE(f.messages.shown, std::vector<std::string>{message});
        QCOMPARE(waitStatus(f), QString(kNotSent));
        QVERIFY(f.port.writes.empty());

        // Once the port is open the same press waits for its reply again.
        f.open("/dev/ttyUSB0");
        f.click(button.toLatin1().constData());
        QVERIFY(waitStatus(f).startsWith("Waiting for reply: "));
        QVERIFY(busy(f));
    }

    // After the RS485 baud rate command the port closes 2 s later, and the status bar and the log
    // say where the module went and how to follow it; the action selects those settings on the
    // first tab and opens the port at them.
    void theAutomaticCloseSaysWhereTheModuleWentAndReopensThere_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("lists");
        QTest::addColumn<QString>("advice");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("parity");
        QTest::newRow("RS485 A 19200 Even")
            << "Button5" << QStringList{"ComboBox2#4", "ComboBox4#2"}
            << "Port closed: RS485 A of the module now runs at 19200 Even. If the PC is on RS485 "
               "A, choose 19200 and Even and press Open."
            << "Reopen at 19200 Even" << 19200 << int(Parity::Even);
        QTest::newRow("RS485 B 115200 Odd")
            << "Button9" << QStringList{"ComboBox8#7", "ComboBox9#1"}
            << "Port closed: RS485 B of the module now runs at 115200 Odd. If the PC is on RS485 "
               "B, choose 115200 and Odd and press Open."
            << "Reopen at 115200 Odd" << 115200 << int(Parity::Odd);
        QTest::newRow("RS485 A at its start state")
            << "Button5" << QStringList{}
            << "Port closed: RS485 A of the module now runs at 9600 None. If the PC is on RS485 "
               "A, choose 9600 and None and press Open."
            << "Reopen at 9600 None" << 9600 << int(Parity::None);
    }
    void theAutomaticCloseSaysWhereTheModuleWentAndReopensThere() {
        QFETCH(QString, button);
        QFETCH(QStringList, lists);
        QFETCH(QString, advice);
        QFETCH(QString, action);
        QFETCH(int, baud);
        QFETCH(int, parity);
        ClosedWindow f;
        f.open("/dev/ttyUSB0", "9600", 0);
        f.apply(lists);
        f.click(button.toLatin1().constData());
        f.reply("OK");
        QVERIFY(reopenAction(f)->isHidden());
        f.advance(2000);
        QCOMPARE(openButton(f), QString("Open"));
        QCOMPARE(waitStatus(f), advice);
        QCOMPARE(logLines(f).mid(logLines(f).size() - 2),
                 (QStringList{"-- port closed (automatic close after an RS485 baud rate command)",
                              "-- " + advice}));
        QVERIFY(!reopenAction(f)->isHidden());
        QCOMPARE(reopenAction(f)->text(), action);

        const int opens = f.port.openCalls;
        reopenAction(f)->click();
        QCOMPARE(f.port.openCalls, opens + 1);
        QCOMPARE(openButton(f), QString("Close"));
        QCOMPARE(f.port.lastSettings.name, std::string("/dev/ttyUSB0"));
        QCOMPARE(f.port.lastSettings.baudRate, baud);
        QCOMPARE(int(f.port.lastSettings.parity), parity);
        QCOMPARE(f.combo("ComboBox11")->currentText(), QString::number(baud));
        QCOMPARE(f.combo("ComboBox10")->currentIndex(), parity);
        QVERIFY(reopenAction(f)->isHidden());
        QCOMPARE(waitStatus(f), QString());
        QVERIFY(f.messages.shown.empty());
    }

    // A baud rate command whose list has no item chosen (a typed text) is refused: nothing goes
    // out, so nothing closes the port either, and no advice follows.
    void aBaudRateCommandWithoutAChosenItemLeavesThePortOpen() {
        ClosedWindow f;
        f.open("/dev/ttyUSB0");
        const std::size_t writes = f.port.writes.size();
        f.apply({"ComboBox2=14400"});
        f.click("Button5");
        QCOMPARE(f.messages.shown,
                 std::vector<std::string>{
                     "RS485A Baud Rate has no item chosen; choose one from its list."});
        f.advance(2000);
        QCOMPARE(f.port.writes.size(), writes);
        QCOMPARE(openButton(f), QString("Close"));
        QVERIFY(reopenAction(f)->isHidden());

        // Chosen, the command goes out and the port closes with its advice.
        f.apply({"ComboBox2#4"});
        f.click("Button5");
        f.advance(2000);
        QCOMPARE(openButton(f), QString("Open"));
        QVERIFY(!reopenAction(f)->isHidden());
    }

    // A reply whose parse found none of the fields it looks for (here the last of two blocks, the
    // only one parsed) is named in the status bar and noted in the log, with no message box; a
    // reply that filled fields says nothing of the kind.
    void aReplyWithNoneOfItsFieldsIsSaid_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("code");
        QTest::newRow("system reply's tail")
            << "Button23" << QByteArray("JTM:050,AADR:40001,30001")
            << "The reply to System Parameters held none of its fields; see the session log."
            << 202;
        QTest::newRow("not the connection check's answer")
            << "Button6" << QByteArray("ERR")
            << "The reply to Communication Query held none of its fields; see the session log."
            << 201;
        QTest::newRow("no HART frame")
            << "Button7" << QByteArray("\x01\x02\x03\x04\x05\x06", 6)
            << "The reply to HART Device Parameter Query held none of its fields; see the "
               "session log."
            << 100;
        QTest::newRow("whole system reply")
            << "Button23" << QByteArray("QX:BA1:52,MD:2,ADR:017") << "" << 202;
    }
    void aReplyWithNoneOfItsFieldsIsSaid() {
        QFETCH(QString, button);
        QFETCH(QByteArray, reply);
        QFETCH(QString, status);
        QFETCH(int, code);
        WindowFixture f;
        f.get<QAbstractButton>(button.toLatin1().constData())->setEnabled(true);
        f.click(button.toLatin1().constData());
        f.reply(std::string_view(reply.constData(), static_cast<std::size_t>(reply.size())));
        QCOMPARE(waitStatus(f), status);
        QVERIFY(f.messages.shown.empty());
        const QString noted = QString(
                                  "-- reply to request %1 held none of the fields its parse "
                                  "looks for")
                                  .arg(code);
        QCOMPARE(logLines(f).contains(noted), !status.isEmpty());
    }

    // The adapter is pulled out and comes back: one message, then, once its device is there
    // again, the port opens as it was opened (name, baud rate, parity, DTR and RTS), the status
    // bar and the log say so, the window signals it, and nothing is written.
    void aReturningAdapterReopensTheSameWayAndSendsNothing() {
        ClosedWindow f;
        QSignalSpy reopened(&f.window, &kt730::Form1::portReopened);
        f.get<QCheckBox>("CheckBox2")->setChecked(true);  // DTR
        f.open("/dev/ttyUSB0", "19200", 2);
        f.get<QCheckBox>("CheckBox2")->setChecked(false);  // read at Open only
        f.get<QCheckBox>("CheckBox1")->setChecked(true);
        f.combo("ComboBox11")->setEditText("1200");

        f.port.pullOut();
        QCOMPARE(f.messages.shown.size(), std::size_t{1});
        QCOMPARE(openButton(f), QString("Open"));
        const int opens = f.port.openCalls;
        f.advance(10000);  // still out: it is looked for, not opened
        QCOMPARE(f.port.openCalls, opens);
        QVERIFY(f.port.deviceChecks >= 10);
        f.port.dtr.reset();
        f.port.rts.reset();

        QVERIFY(f.messages.withdrawn.empty());  // the box stays while the port is out
        f.port.plugBackIn();
        f.advance(1000);
        QCOMPARE(reopened.count(), 1);
        // The disconnect box, no longer true, closes itself.
        QCOMPARE(f.messages.withdrawn, f.messages.shown);
        QVERIFY(QString::fromStdString(f.messages.shown[0]).contains("was disconnected"));
        QCOMPARE(openButton(f), QString("Close"));
        QVERIFY(f.window.portOpen());
        QVERIFY(f.port.opened);
        QCOMPARE(f.port.lastSettings.name, std::string("/dev/ttyUSB0"));
        QCOMPARE(f.port.lastSettings.baudRate, 19200);
        QCOMPARE(f.port.lastSettings.parity, Parity::Even);
        QCOMPARE(f.port.dtr, std::optional<bool>(true));
        QCOMPARE(f.port.rts, std::optional<bool>(false));
        QVERIFY(f.port.writes.empty());
        QCOMPARE(waitStatus(f), QString("Port /dev/ttyUSB0 is back; reopened at 19200 Even"));
        QCOMPARE(logLines(f).mid(logLines(f).size() - 2),
                 (QStringList{"-- port opened: /dev/ttyUSB0 \u00B7 19200 8E1, DTR on, RTS off",
                              "-- Port /dev/ttyUSB0 is back; reopened at 19200 Even"}));
        QCOMPARE(f.messages.shown.size(), std::size_t{1});

        // The watch is over: no more looking, no second open.
        const int checks = f.port.deviceChecks;
        f.advance(5000);
        QCOMPARE(f.port.deviceChecks, checks);
        QCOMPARE(f.port.openCalls, opens + 1);
        QCOMPARE(reopened.count(), 1);
    }

    // A device that is there but does not open yet (its permissions come a moment later) is tried
    // again without a message until it opens.
    void aReturnThatDoesNotOpenYetIsTriedAgainQuietly() {
        ClosedWindow f;
        f.open("/dev/ttyUSB0");
        f.port.pullOut();
        f.port.plugBackIn();
        f.port.openError = "Error opening serial port\n\n/dev/ttyUSB0: Permission denied";
        f.advance(3000);
        QCOMPARE(openButton(f), QString("Open"));
        QCOMPARE(f.messages.shown.size(), std::size_t{1});
        f.port.openError.reset();
        f.advance(1000);
        QCOMPARE(openButton(f), QString("Close"));
        QCOMPARE(f.messages.shown.size(), std::size_t{1});
    }

    // An adapter with a stable name is known by it: back under another number it opens by that
    // name; back under the same number, by the name it was opened with.
    void anAdapterWithAStableNameIsFoundByIt_data() {
        QTest::addColumn<QString>("backAt");
        QTest::addColumn<QString>("opensAs");
        QTest::newRow("same number") << "/dev/ttyUSB0"
                                     << "/dev/ttyUSB0";
        QTest::newRow("another number") << "/dev/ttyUSB1"
                                        << "/dev/serial/by-id/usb-FTDI_A10K1234-if00-port0";
    }
    void anAdapterWithAStableNameIsFoundByIt() {
        QFETCH(QString, backAt);
        QFETCH(QString, opensAs);
        const std::string byId = "/dev/serial/by-id/usb-FTDI_A10K1234-if00-port0";
        ClosedWindow f;
        f.port.stable = byId;
        f.port.links[byId] = "/dev/ttyUSB0";
        f.open("/dev/ttyUSB0");
        f.port.pullOut();
        f.port.links[byId] = backAt.toStdString();
        f.port.plugBackIn();
        f.advance(1000);
        QCOMPARE(openButton(f), QString("Close"));
        QCOMPARE(QString::fromStdString(f.port.lastSettings.name), opensAs);
    }

    // The port stays closed by itself when the box is clear, after Close, after the automatic
    // close, and after a loss within the automatic close's 2 s (the module has moved already).
    void aPortClosedOnPurposeNeverReopensByItself_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("box clear") << "box";
        QTest::newRow("Close") << "close";
        QTest::newRow("automatic close") << "auto";
        QTest::newRow("pulled while the automatic close is due") << "pulled-during-auto";
    }
    void aPortClosedOnPurposeNeverReopensByItself() {
        QFETCH(QString, how);
        ClosedWindow f;
        QSignalSpy reopened(&f.window, &kt730::Form1::portReopened);
        f.open("/dev/ttyUSB0");
        if (how == "box") {
            f.get<QCheckBox>("reopenWhenBack")->setChecked(false);
            f.port.pullOut();
        } else if (how == "close") {
            f.click("Button1");
            f.port.pullOut();
        } else if (how == "auto") {
            f.click("Button5");
            f.advance(2000);
            f.port.pullOut();
        } else {
            f.click("Button5");
            f.advance(1000);
            f.port.pullOut();
        }
        f.port.plugBackIn();
        const int opens = f.port.openCalls;
        f.advance(10000);
        QCOMPARE(openButton(f), QString("Open"));
        QCOMPARE(f.port.openCalls, opens);
        QCOMPARE(reopened.count(), 0);
    }

    // Clearing the box while the window waits for the adapter ends the wait.
    void clearingTheBoxEndsTheWait() {
        ClosedWindow f;
        f.open("/dev/ttyUSB0");
        f.port.pullOut();
        f.get<QCheckBox>("reopenWhenBack")->setChecked(false);
        f.port.plugBackIn();
        f.advance(5000);
        QCOMPARE(openButton(f), QString("Open"));
    }

    // The box starts ticked, and the settings store keeps it between runs.
    void theBoxIsTickedAtStartAndRemembered() {
        WindowFixture f;
        QVERIFY(f.get<QCheckBox>("reopenWhenBack")->isChecked());
        QVERIFY(f.window.reopenWhenBack());

        FakeSettingsStore store;
        QVERIFY(kt730::sessionlog::rememberedReopenWhenBack(store));
        kt730::sessionlog::rememberReopenWhenBack(store, false);
        QVERIFY(!kt730::sessionlog::rememberedReopenWhenBack(store));
        kt730::sessionlog::rememberReopenWhenBack(store, true);
        QVERIFY(kt730::sessionlog::rememberedReopenWhenBack(store));
        store.values[std::string(kt730::sessionlog::kReopenWhenBackKey)] = "garbled";
        QVERIFY(kt730::sessionlog::rememberedReopenWhenBack(store));
    }
};

QTEST_MAIN(PortLifeTest)
#include "port_life_test.moc"
