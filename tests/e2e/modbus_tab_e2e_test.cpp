// The Modbus configuration tab over the whole path: the real window, a real serial port and the
// module simulator on a pseudo-terminal. Each test is one engineer's session.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <string>
#include <vector>

#include "app/form1.h"
#include "link/qt_clock.h"
#include "link/qt_serial_port.h"
#include "support/control_state.h"
#include "support/fake_port.h"
#include "support/live_window.h"
#include "support/sim_process.h"
#include "support/sim_window.h"

using kt730::testing::controlState;
using kt730::testing::kLiveWait;
using kt730::testing::RecordingMessages;
using kt730::testing::SimSession;
using Shown = std::vector<std::string>;

namespace {

// The simulator and the real window on its port, opened.
struct Session : SimSession {
    using SimSession::SimSession;
    QString list(const char* name) { return controlState(*get<QComboBox>(name)); }

    // Presses a set button and waits for the module's acknowledgement.
    bool set(const char* button, const QString& acknowledgement) {
        click(button);
        return QTest::qWaitFor([&] { return requestCode() == 0 && memo() == acknowledgement; },
                               kLiveWait);
    }
};

}  // namespace

class ModbusTabE2eTest : public QObject {
    Q_OBJECT

  private slots:
    void choosingADeviceQueriesItAndFillsTheTab() {
        Session s;
        QVERIFY2(!s.device().isEmpty(), "the simulator did not start");

        s.choose("ComboBox41", 2);  // a slot the module keeps disabled
        QCOMPARE(s.text("Edit8"), QString("QQQ#QQ2#"));
        QCOMPARE(s.get<QLabel>("Label19")->text(), QString("40021"));
        QCOMPARE(s.get<QLabel>("Label29")->text(), QString("40029"));
        QCOMPARE(s.text("Edit19"), QString("20"));
        QTRY_COMPARE_WITH_TIMEOUT(s.text("Edit1"), QString("060"), kLiveWait);
        QCOMPARE(s.list("ComboBox6"), QString("0|Close"));
        QCOMPARE(s.list("ComboBox16"), QString("1|Master Device"));
        QCOMPARE(s.list("ComboBox17"), QString("1|1)Universal Meter"));
        QCOMPARE(s.list("ComboBox34"), QString("1|5"));
        QCOMPARE(s.list("FAMOUT9"), QString("0|0 IEE754 (FF4 FF3 FF2 FF1)"));
        QCOMPARE(s.text("Beilv"), QString("0.001"));
        QCOMPARE(s.text("xishu4"), QString("1.000"));
        QVERIFY(s.get<QGroupBox>("GroupBox13")->isHidden());  // not a custom meter

        s.choose("ComboBox41", 0);  // the slot the instrument answers on
        QTRY_COMPARE_WITH_TIMEOUT(s.list("ComboBox6"), QString("1|Open"), kLiveWait);
        QCOMPARE(s.get<QLabel>("Label19")->text(), QString("40001"));
        QCOMPARE(s.requestCode(), 301);
        QCOMPARE(s.messages.shown, Shown{});
    }

    void aValueFormatIsSetReadBackAndShapesTheRegisters() {
        Session s;
        QVERIFY2(!s.device().isEmpty(), "the simulator did not start");
        s.choose("ComboBox41", 0);
        QTRY_COMPARE_WITH_TIMEOUT(s.text("Edit1"), QString("060"), kLiveWait);

        // The loop current as a float with its low register first, variable 2 as an absolute value.
        s.choose("FAMOUT1", 1);
        s.choose("FAMOUT5", 4);
        QVERIFY2(s.set("Button21", "OK DFOT"), qPrintable(s.memo()));
        QCOMPARE(s.text("Edit8"), QString("QQS#DFOT0:10400#"));

        // Choosing the device again blanks the tab and reads it back from the module.
        s.choose("ComboBox41", 0);
        QCOMPARE(s.list("FAMOUT1"), QString("-1|"));
        QTRY_COMPARE_WITH_TIMEOUT(s.list("FAMOUT1"), QString("1|1 IEE754 (FF2 FF1 FF4 FF3)"),
                                  kLiveWait);
        QCOMPARE(s.list("FAMOUT3"), QString("0|0 IEE754 (FF4 FF3 FF2 FF1)"));
        QCOMPARE(s.list("FAMOUT5"), QString("4|4 绝对值  (FF2 FF1 FF4 FF3)"));

        // The device change emptied the test's slave address; the system query brings it back,
        // and the test reads the device's ten registers: 12 mA, low register first.
        QCOMPARE(s.text("Edit18"), QString());
        s.click("Button23");
        QTRY_COMPARE_WITH_TIMEOUT(s.text("Edit18"), QString("001"), kLiveWait);
        s.click("Button4");
        QCOMPARE(s.text("Edit8"), QString("01 03 00 00 00 0A C5 CD "));
        QTRY_VERIFY_WITH_TIMEOUT(s.memo().startsWith("01 03 14 00 00 41 40 "), kLiveWait);
        QCOMPARE(s.memo().size(), (3 + 20 + 2) * 3);
        QCOMPARE(s.messages.shown, Shown{});
    }

    void aCustomMetersCommandsAndCoefficientsReadBack() {
        Session s;
        QVERIFY2(!s.device().isEmpty(), "the simulator did not start");
        s.choose("ComboBox41", 1);
        QTRY_COMPARE_WITH_TIMEOUT(s.text("Edit1"), QString("060"), kLiveWait);

        s.choose("ComboBox17", 0);  // the custom meter: its settings are offered, blank
        QVERIFY(!s.get<QGroupBox>("GroupBox13")->isHidden());
        QCOMPARE(s.list("ComboBox15"), QString("-1|"));
        QVERIFY2(s.set("Button10", "OK HART"), qPrintable(s.memo()));
        QCOMPARE(s.text("Edit8"), QString("QQS#HART1:0,1,00,5,060#"));

        s.choose("ComboBox28", 1);
        s.get<QLineEdit>("Edit4")->setText("01 03 00 00 00 0A");
        QVERIFY2(s.set("Button17", "OK CAMD"), qPrintable(s.memo()));

        s.choose("ComboBox15", 5);
        const char* const commands[] = {"RADCOM1", "RADCOM3", "RADCOM5", "RADCOM7"};
        const char* const addresses[] = {"READADR1", "READADR3", "READADR5", "READADR7"};
        const char* const lengths[] = {"READLG1", "READLG3", "READLG5", "READLG7"};
        for (int k = 0; k < 4; ++k) {
            s.choose(commands[k], k == 0 ? 1 : 0);
            s.get<QLineEdit>(addresses[k])->setText(k == 0 ? "5" : "0");
            s.choose(lengths[k], k == 0 ? 1 : 0);
        }
        QVERIFY2(s.set("Button12", "OK MDBS"), qPrintable(s.memo()));
        QCOMPARE(s.text("Edit8"), QString("QQS#MDBS1:8,1051,0000,0000,0000#"));

        s.choose("ComboBox18", 2);
        s.get<QLineEdit>("Beilv")->setText("0.500");
        QVERIFY2(s.set("Button2", "OK FMW"), qPrintable(s.memo()));

        // Blank the custom settings, then read everything back.
        s.choose("ComboBox17", 0);
        QCOMPARE(s.text("Edit4"), QString());
        s.click("Button31");
        QTRY_COMPARE_WITH_TIMEOUT(s.text("Edit4"), QString("01 03 00 00 00 0A"), kLiveWait);
        QCOMPARE(s.list("ComboBox28"), QString("1|1 Open"));
        QCOMPARE(s.list("ComboBox29"), QString("0|0 Close"));
        QCOMPARE(s.list("ComboBox15"), QString("5|8"));
        QCOMPARE(s.list("RADCOM1"), QString("1|1 Read Command 1"));
        QCOMPARE(s.text("READADR1"), QString("05"));
        QCOMPARE(s.list("READLG1"), QString("1|8-bit"));
        QCOMPARE(s.list("ComboBox18"), QString("2|2 Variable_1 Apply Coefficient"));
        QCOMPARE(s.text("Beilv"), QString("0.500"));
        // A custom meter's reply carries the module operation mode to both mode lists.
        QCOMPARE(s.list("ComboBox14"), QString("0|Transparent Mode"));
        QCOMPARE(s.list("ComboBox7"), QString("0|0_Transparent Mode"));
        QVERIFY(!s.get<QGroupBox>("GroupBox13")->isHidden());
        QCOMPARE(s.messages.shown, Shown{});
    }
};

QTEST_MAIN(ModbusTabE2eTest)
#include "modbus_tab_e2e_test.moc"
