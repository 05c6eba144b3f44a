// The Modbus communication test and the IEEE 754 calculator as group widgets on an engine of their
// own, with the fake port and the manual clock. Expected frames come from the Modbus serial line
// guide's example, from requests mbpoll wrote, or from a bit-by-bit CRC worked out apart from the
// program.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "diag/ieee754_group.h"
#include "diag/modbus_test_group.h"
#include "link/engine.h"
#include "link/manual_clock.h"
#include "support/fake_port.h"
#include "support/hex_bytes.h"
#include "support/window_fixture.h"

namespace kt730::testing {
namespace {

using Shown = std::vector<std::string>;

// Tests compare engine.requestCode() with this code to see that a refused field or an offline
// calculation left the earlier request in place, and that a sent test replaced it.
constexpr RequestCode kConnectionCheck{201};  // stands for any request pending before

using kt730::testing::bytes;

// Both groups on one engine, as the Modbus tab holds them; Edit8 and Memo10 are recorded.
struct GroupFixture {
    // Members are built in declaration order, so clock, port, messages, edit8 and memo10 exist
    // before the engine that takes them. The lambdas capture this and copy each text the engine
    // shows into edit8 or memo10 as Latin-1; the third view callback is ignored.
    GroupFixture()
        : engine(clock, port, messages,
                 EngineView{[this](std::string_view t) { edit8 = QString::fromLatin1(t); },
                            [this](std::string_view t) { memo10 = QString::fromLatin1(t); },
                            [](std::string_view) {}}) {
        // With the port open, every block the engine sends lands in port.writes;
        // modbusTestOnAClosedPortTimesOut sets it back to false to see that nothing is written.
        port.opened = true;
        // Both groups are children of page, which deletes them; page is declared after engine and
        // so is destroyed first, so neither group outlives the engine it was given.
        modbusTest = new ModbusTestGroup(engine, &page);
        calculator = new Ieee754Group(engine, &page);
    }

    // Looks the control up by object name among page's descendants; an absent name ends the whole
    // run through qFatal instead of handing a null pointer to the test.
    template <typename W>
    W* get(const char* name) {
        W* w = page.findChild<W*>(QString::fromLatin1(name));
        if (w == nullptr) qFatal("no control named %s", name);
        return w;
    }
    QLineEdit* edit(const char* name) { return get<QLineEdit>(name); }
    // Reached as QAbstractButton, so any button kind can be clicked by name.
    void click(const char* name) { get<QAbstractButton>(name)->click(); }
    // Time moves only here, so time-outs fall on exact milliseconds: after a send, 2999 ms shows
    // nothing and the next 1 ms shows "Connection Timeout!".
    void advance(int ms) { clock.advance(std::chrono::milliseconds(ms)); }
    std::string written() const { return port.lastWriteText(); }

    // A request of another tab is pending, with its time-out running since now.
    void otherRequestPending() {
        // The buffers are emptied first so the later checks of edit8 and memo10 see only what the
        // group does. This send writes one block, which is why calculatorShowsTheValue expects
        // exactly one write.
        engine.clearBuffers();
        engine.sendText("QQQ#QV#", kConnectionCheck, TimeoutKind::Connection);
    }
    // Fields in the order slave address, start address, read length, as the data rows list them.
    void setTestFields(const QString& slave, const QString& start, const QString& length) {
        edit("Edit18")->setText(slave);
        edit("Edit19")->setText(start);
        edit("Edit20")->setText(length);
    }

    // Declaration order matters: everything the engine or its view callbacks use is declared above
    // it.
    ManualClock clock;
    FakePort port;
    RecordingMessages messages;
    QString edit8;
    QString memo10;
    // Shared by both groups, so a Modbus test replaces whatever request another tab left pending.
    Engine engine;
    QWidget page;
    // Owned by page; kept only to reach the groups' own methods.
    ModbusTestGroup* modbusTest = nullptr;
    Ieee754Group* calculator = nullptr;
};

}  // namespace

class DiagTest : public QObject {
    Q_OBJECT

  private slots:
    void startState() {
        GroupFixture f;
        // Object names, captions and default texts are compared exactly, including the double
        // blank in Label66's caption.
        QCOMPARE(f.modbusTest->objectName(), QString("GroupBox19"));
        QCOMPARE(f.modbusTest->title(), QString("Modbus Communication Test"));
        QCOMPARE(f.get<QLabel>("Label65")->text(), QString("MODBUS Slave Address:"));
        QCOMPARE(f.get<QLabel>("Label66")->text(), QString("MODBUS Data Start  Address:"));
        QCOMPARE(f.get<QLabel>("Label67")->text(), QString("Read Data Length:"));
        QCOMPARE(f.edit("Edit18")->text(), QString("001"));
        QCOMPARE(f.edit("Edit19")->text(), QString("00"));
        QCOMPARE(f.edit("Edit20")->text(), QString("10"));
        QCOMPARE(f.get<QPushButton>("Button4")->text(), QString("MODBUS Comm Test"));

        QCOMPARE(f.calculator->objectName(), QString("GroupBox12"));
        QCOMPARE(f.calculator->title(), QString("IEEE754 Calculation"));
        QCOMPARE(f.get<QLabel>("Label30")->text(), QString("Data Format HEX(FF FF FF FF):"));
        QCOMPARE(f.get<QLabel>("Label31")->text(), QString("Converted Value:"));
        QCOMPARE(f.get<QPushButton>("Button13")->text(), QString("Calculation"));
        QCOMPARE(f.edit("Edit7")->text(), QString());
        QCOMPARE(f.edit("Edit22")->text(), QString());
    }

    // Each frame is the written bytes as upper-case hex pairs, each followed by a blank. The start
    // field is the register address, so mbpoll's one-based -r 101 becomes field "100", sent as 00
    // 64; slave "017" becomes 11. "$FF" and "0x0" are read as hexadecimal.
    void modbusTestSendsTheReadRequest_data() {
        QTest::addColumn<QStringList>("fields");  // Edit18, Edit19, Edit20
        QTest::addColumn<QString>("frame");
        QTest::newRow("default fields")
            << QStringList{"001", "00", "10"} << QString("01 03 00 00 00 0A C5 CD ");
        QTest::newRow("mbpoll -a 17 -r 101 -c 5")
            << QStringList{"017", "100", "5"} << QString("11 03 00 64 00 05 C6 86 ");
        QTest::newRow("mbpoll -a 247 -r 256 -c 125")
            << QStringList{"247", "255", "125"} << QString("F7 03 00 FF 00 7D A1 4D ");
        QTest::newRow("zero registers")
            << QStringList{"1", "0", "0"} << QString("01 03 00 00 00 00 45 CA ");
        QTest::newRow("broadcast address, all byte values")
            << QStringList{"0", "255", "255"} << QString("00 03 00 FF 00 FF 34 6B ");
        QTest::newRow("slave 255, hexadecimal texts")
            << QStringList{"$FF", "0x0", "1"} << QString("FF 03 00 00 00 01 91 D4 ");
    }
    void modbusTestSendsTheReadRequest() {
        QFETCH(QStringList, fields);
        QFETCH(QString, frame);
        GroupFixture f;
        // A request is pending first, so the checks below show the click replaces its code and
        // time-out; memo10 is preset to show that the click empties it.
        f.otherRequestPending();
        f.memo10 = "an earlier reply";
        f.setTestFields(fields[0], fields[1], fields[2]);

        f.click("Button4");
        QCOMPARE(f.edit8, frame);
        QCOMPARE(f.memo10, QString());
        // The bytes actually written, turned into the same pair text as Edit8, must equal the
        // frame too.
        QCOMPARE(
            QString::fromLatin1(QByteArray::fromStdString(f.written()).toHex(' ').toUpper()) + " ",
            frame);
        QCOMPARE(f.engine.requestCode(), ModbusTestGroup::kModbusTest);
        QCOMPARE(f.engine.timeoutKind(), TimeoutKind::Connection);
        // The click starts timer3 afresh with the reply time-out under the connection kind.
        QCOMPARE(f.engine.timer3().interval(), Engine::kReplyTimeout);
        QVERIFY(f.engine.timer3().isEnabled());
        QCOMPARE(f.messages.shown, Shown{});
    }

    void modbusTestRefusesAFieldAndSendsNothing_data() {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty slave address, as after a device change")
            << QStringList{"", "00", "10"} << QString("'' is not a valid integer value.");
        QTest::newRow("trailing blank")
            << QStringList{"001", "00 ", "10"} << QString("'00 ' is not a valid integer value.");
        QTest::newRow("letters in the length")
            << QStringList{"001", "00", "ten"} << QString("'ten' is not a valid integer value.");
        // Cut to eight bits, these would ask slave 0 (every slave) or register 44.
        QTest::newRow("slave 256")
            << QStringList{"256", "00", "10"}
            << QString("MODBUS Slave Address must be from 0 to 255, not '256'.");
        QTest::newRow("start 300")
            << QStringList{"001", "300", "10"}
            << QString("MODBUS Data Start Address must be from 0 to 255, not '300'.");
        QTest::newRow("length -1") << QStringList{"001", "00", "-1"}
                                   << QString("Read Data Length must be from 0 to 255, not '-1'.");
        // The start field "x" is refused before the length "999" is looked at, so fields are
        // checked in order and only the first refusal is shown.
        QTest::newRow("the first refused field is named")
            << QStringList{"001", "x", "999"} << QString("'x' is not a valid integer value.");
    }
    void modbusTestRefusesAFieldAndSendsNothing() {
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        GroupFixture f;
        f.otherRequestPending();
        // Counted after the pending request's own write, so any write by the click would show.
        const auto writes = f.port.writes.size();
        // The click comes 1000 ms after the earlier send, so a restarted time-out would fall 1000
        // ms later than the one checked below.
        f.advance(1000);
        f.setTestFields(fields[0], fields[1], fields[2]);

        f.click("Button4");
        QCOMPARE(f.messages.shown, Shown{message.toStdString()});
        QCOMPARE(f.port.writes.size(), writes);
        QCOMPARE(f.edit8, QString());
        QCOMPARE(f.memo10, QString());
        QCOMPARE(f.engine.requestCode(), kConnectionCheck);
        // The earlier request's time-out runs on from its own send.
        f.advance(1999);
        QCOMPARE(f.messages.shown.size(), std::size_t{1});
        // 1000 + 1999 + 1 = 3000 ms after the earlier send, not after the click.
        f.advance(1);
        QCOMPARE(f.messages.shown.back(), std::string("Connection Timeout!"));
    }

    void modbusTestShowsEveryReplyAsPairsAndStaysPending() {
        GroupFixture f;
        f.click("Button4");
        // Slave 1, two registers; a zero byte does not end the pairs.
        f.port.deliver(bytes("01 03 04 00 00 41 40 CB 93"));
        // A reply is shown 300 ms after it arrives; after that timer3 is off, so no time-out
        // follows.
        f.advance(300);
        QCOMPARE(f.memo10, QString("01 03 04 00 00 41 40 CB 93 "));
        // The request code stays, which is why the second block below is still shown.
        QCOMPARE(f.engine.requestCode(), ModbusTestGroup::kModbusTest);
        QVERIFY(!f.engine.timer3().isEnabled());

        // Nothing checks the answer: a wrong CRC and a foreign slave are shown the same way.
        f.port.deliver(bytes("07 83 02 00 00"));
        f.advance(300);
        QCOMPARE(f.memo10, QString("07 83 02 00 00 "));
        // Even 5000 ms later nothing times out, since the reply stopped the wait.
        f.advance(5000);
        QCOMPARE(f.messages.shown, Shown{});
        QCOMPARE(f.engine.requestCode(), ModbusTestGroup::kModbusTest);
    }

    // Each reply is also read field by field in the group, after the receive step has shown its
    // pairs, which stay as they were; a refused field leaves the reading, a new test empties it.
    void modbusTestReadsTheReplyFieldByField() {
        GroupFixture f;
        const auto reading = [&f] { return f.get<QPlainTextEdit>("decodedReply")->toPlainText(); };
        f.click("Button4");
        f.port.deliver(bytes("01 03 04 41 43 83 CD BF 7E"));
        // At 300 ms only the pairs are shown; the field-by-field reading comes with the next 300
        // ms.
        f.advance(300);
        QCOMPARE(f.memo10, QString("01 03 04 41 43 83 CD BF 7E "));
        f.advance(300);
        // Byte count 04 gives two registers: 41 43 is 16707 and 83 CD is 33741.
        QCOMPARE(reading(), QString("Slave 1, function 03 (read holding registers), 2 registers\n"
                                    "  1: 4143 = 16707\n  2: 83CD = 33741"));
        QCOMPARE(f.memo10, QString("01 03 04 41 43 83 CD BF 7E "));

        // Function 83 is 03 with its top bit set, read as an exception with code 02.
        f.port.deliver(bytes("01 83 02 C0 F1"));
        f.advance(600);
        QCOMPARE(reading(), QString("Slave 1, function 83, exception 02 illegal data address"));
        QCOMPARE(f.memo10, QString("01 83 02 C0 F1 "));
        QCOMPARE(f.messages.shown, Shown{});

        // A refused length sends nothing and leaves the last reading; the accepted click after it
        // empties the reading.
        f.edit("Edit20")->setText("ten");
        f.click("Button4");
        QCOMPARE(reading(), QString("Slave 1, function 83, exception 02 illegal data address"));
        f.edit("Edit20")->setText("10");
        f.click("Button4");
        QCOMPARE(reading(), QString());
    }

    void modbusTestOnAClosedPortTimesOut() {
        GroupFixture f;
        // Closed after construction: the frame still reaches Edit8, but nothing is written.
        f.port.opened = false;
        f.click("Button4");
        QCOMPARE(f.edit8, QString("01 03 00 00 00 0A C5 CD "));
        QVERIFY(f.port.writes.empty());
        f.advance(2999);
        QCOMPARE(f.messages.shown, Shown{});
        f.advance(1);
        QCOMPARE(f.messages.shown, Shown{"Connection Timeout!"});
        // After the time-out the test stays pending, so a reply that comes late is still shown.
        QCOMPARE(f.engine.requestCode(), ModbusTestGroup::kModbusTest);  // a late reply is shown
        f.port.deliver(bytes("01 03 00"));
        f.advance(300);
        QCOMPARE(f.memo10, QString("01 03 00 "));
    }

    void slaveAddressFollowsTheSystemTab() {
        GroupFixture f;
        f.modbusTest->setSlaveAddress("005");
        QCOMPARE(f.edit("Edit18")->text(), QString("005"));
        f.click("Button4");
        // Slave text "005" becomes the first byte 05, with a CRC of its own.
        QCOMPARE(f.edit8, QString("05 03 00 00 00 0A C4 49 "));

        // A device change presets device 2's registers and empties the slave address (the frame
        // as mbpoll -a 1 -r 21 -c 10 writes it).
        f.modbusTest->setRegisterRange("20", "10");
        f.modbusTest->setSlaveAddress("");
        QCOMPARE(f.edit("Edit19")->text(), QString("20"));
        QCOMPARE(f.edit("Edit20")->text(), QString("10"));
        f.click("Button4");
        QCOMPARE(f.messages.shown, Shown{"'' is not a valid integer value."});
        f.modbusTest->setSlaveAddress("001");
        f.click("Button4");
        QCOMPARE(f.edit8, QString("01 03 00 14 00 0A 85 C9 "));
    }

    // In the window, the groups stand on the Modbus tab and the slave address follows Edit14.
    void insideTheWindow() {
        WindowFixture f;
        auto* page = f.get<QWidget>("TabSheet3");
        QVERIFY(page->isAncestorOf(f.get<QGroupBox>("GroupBox19")));
        QVERIFY(page->isAncestorOf(f.get<QGroupBox>("GroupBox12")));
        // Typing into Edit14 alone fills Edit18; the window's send buffer and the port show the
        // frame the group built.
        f.edit("Edit14")->setText("005");
        QCOMPARE(f.edit("Edit18")->text(), QString("005"));
        f.click("Button4");
        QCOMPARE(f.sendBuffer(), QString("05 03 00 00 00 0A C4 49 "));
        QCOMPARE(f.written(), bytes("05 03 00 00 00 0A C4 49"));

        f.edit("Edit7")->setText("41 20 00 00");
        // The calculation leaves the send buffer and the messages as they were.
        f.click("Button13");
        QCOMPARE(f.edit("Edit22")->text(), QString("10"));
        QCOMPARE(f.sendBuffer(), QString("05 03 00 00 00 0A C4 49 "));
        QCOMPARE(f.messages.shown, Shown{});
    }

    // A refused input leaves Edit22 at "before", which the test writes there. Fewer than four
    // groups read as if zero groups followed, "41 20" as 41 20 00 00, and groups past the fourth
    // are ignored. Short results such as 0.10000000 and 123.456001 are ten characters long; where
    // cutting would change the value, the whole text is shown.
    void calculatorShowsTheValue_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("shown");    // Edit22 afterwards
        QTest::addColumn<QString>("message");  // empty: none

        const QString before = "before";
        const QString noSpaces = "Input Data Without Spaces";
        const QString invalid = "Invalid characters, please re-enter!";
        QTest::newRow("10") << "41 20 00 00"
                            << "10"
                            << "";
        QTest::newRow("-100") << "C2 C8 00 00"
                              << "-100"
                              << "";
        QTest::newRow("0.1 cut to ten") << "3D CC CC CD"
                                        << "0.10000000"
                                        << "";
        QTest::newRow("123.456 cut to ten") << "42 F6 E9 79"
                                            << "123.456001"
                                            << "";
        QTest::newRow("NAN") << "FF FF FF FF"
                             << "NAN"
                             << "";
        QTest::newRow("INF") << "7F 80 00 00"
                             << "INF"
                             << "";
        QTest::newRow("negative zero") << "80 00 00 00"
                                       << "0"
                                       << "";
        QTest::newRow("two groups") << "41 20"
                                    << "10"
                                    << "";
        QTest::newRow("more than four groups") << "41 20 00 00 FF"
                                               << "10"
                                               << "";
        // Cutting would change the value: the whole text.
        QTest::newRow("exponent kept") << "38 D1 B7 17"
                                       << "9.99999974737875E-5"
                                       << "";
        QTest::newRow("largest value") << "7F 7F FF FF"
                                       << "3.40282346638529E38"
                                       << "";
        QTest::newRow("10^10") << "50 15 02 F9"
                               << "10000000000"
                               << "";
        QTest::newRow("one group") << "FF"
                                   << "-1.70141183460469E38"
                                   << "";

        QTest::newRow("no blanks") << "41200000" << before << noSpaces;
        QTest::newRow("dashes") << "41-20-00-00" << before << noSpaces;
        QTest::newRow("bad digit") << "41 2g 00 00" << before << invalid;
        QTest::newRow("lower case") << "3f 80 00 00" << before << invalid;
        QTest::newRow("trailing blank") << "41 20 00 00 " << before << invalid;
        QTest::newRow("group cut short") << "41 20 00 0" << before << invalid;
        QTest::newRow("empty") << "" << before << invalid;
        QTest::newRow("accented letter") << QString::fromUtf8("41 2é 00 00") << before << invalid;
        QTest::newRow("signalling NaN")
            << "7F 80 00 01" << before << "Invalid floating point operation.";
    }
    void calculatorShowsTheValue() {
        QFETCH(QString, input);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        GroupFixture f;
        // A pending request stands beside the calculation, so the checks below can show it sends
        // nothing and keeps that request.
        f.otherRequestPending();
        const QString edit8 = f.edit8;
        f.edit("Edit22")->setText("before");
        f.edit("Edit7")->setText(input);

        f.click("Button13");
        QCOMPARE(f.edit("Edit22")->text(), shown);
        QCOMPARE(f.messages.shown, message.isEmpty() ? Shown{} : Shown{message.toStdString()});
        // Offline: nothing sent, the pending request and the buffer fields as they were.
        QCOMPARE(f.port.writes.size(), std::size_t{1});
        QCOMPARE(f.edit8, edit8);
        QCOMPARE(f.engine.requestCode(), kConnectionCheck);
    }
};

}  // namespace kt730::testing

// The test class is declared in this file, so its moc output is included below for Q_OBJECT to
// link.
QTEST_MAIN(kt730::testing::DiagTest)
#include "diag_test.moc"
