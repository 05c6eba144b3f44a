// The whole path: the real window, a real serial port and the module simulator on a
// pseudo-terminal. Each test is one engineer's session.
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "app/form1.h"
#include "diag/modbus_test_group.h"
#include "link/qt_clock.h"
#include "link/qt_serial_port.h"
#include "support/fake_port.h"
#include "support/live_window.h"
#include "support/sim_process.h"
#include "support/sim_window.h"

using kt730::testing::kLiveWait;
using kt730::testing::RecordingMessages;
using kt730::testing::SimSession;

class SimExchangeTest : public QObject {
    Q_OBJECT

  private slots:
    void systemParametersQuerySetAndQueryAgain() {
        SimSession s;
        QVERIFY2(!s.device().isEmpty(), "the simulator did not start");
        QCOMPARE(s.get<QPushButton>("Button1")->text(), QString("Close"));

        s.click("Button6");  // Communication Query
        QTRY_VERIFY_WITH_TIMEOUT(s.memo().contains("QV:"), kLiveWait);
        QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(s.window.engine().requestCode()), 0, kLiveWait);

        s.click("Button23");  // System Parameters
        QTRY_COMPARE_WITH_TIMEOUT(s.text("Edit14"), QString("001"), kLiveWait);
        QCOMPARE(s.get<QComboBox>("ComboBox2")->currentText(), QString("9600"));
        QCOMPARE(s.get<QComboBox>("ComboBox7")->currentIndex(), 0);
        QCOMPARE(s.text("ABadr"), QString("00000"));
        QCOMPARE(s.text("Edit18"), QString("001"));  // the Modbus test follows the slave address

        s.get<QLineEdit>("Edit14")->setText("17");
        s.click("Button29");
        QCOMPARE(s.text("Edit8"), QString("QQS#ADR:017#"));
        QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(s.window.engine().requestCode()), 0,
                                  kLiveWait);  // acknowledged

        s.get<QLineEdit>("Edit14")->setText("");
        s.click("Button23");
        QTRY_COMPARE_WITH_TIMEOUT(s.text("Edit14"), QString("017"), kLiveWait);
        QCOMPARE(s.messages.shown, std::vector<std::string>{});
    }

    void hartIdentificationThenVariables() {
        SimSession s;
        QVERIFY2(!s.device().isEmpty(), "the simulator did not start");

        s.click("Button7");  // HART Device Parameter Query
        QTRY_COMPARE_WITH_TIMEOUT(s.text("Edit32"), QString("66051"), kLiveWait);  // 01 02 03
        QCOMPARE(s.text("Edit28"), QString("38"));
        QCOMPARE(s.text("Edit29"), QString("6"));
        QCOMPARE(static_cast<int>(s.window.engine().requestCode()), 0);

        s.click("Button16");  // HART Command Query, a long frame to the identified instrument
        QTRY_VERIFY_WITH_TIMEOUT(!s.text("Edit25").isEmpty(), kLiveWait);
        QCOMPARE(s.get<QComboBox>("ComboBox3")->currentText(), QString("CuMtr_hr "));
        QCOMPARE(s.get<QLabel>("HLabel2")->text(), s.text("Edit25"));
        QVERIFY(!s.text("Edit30").isEmpty());
        QCOMPARE(s.messages.shown, std::vector<std::string>{});
    }

    void modbusReadHoldingRegisters() {
        SimSession s;
        QVERIFY2(!s.device().isEmpty(), "the simulator did not start");
        // Read two registers from 40001 of slave 1; CRC C4 0B, low byte first.
        s.get<QLineEdit>("Edit18")->setText("1");
        s.get<QLineEdit>("Edit19")->setText("0");
        s.get<QLineEdit>("Edit20")->setText("2");
        s.click("Button4");  // MODBUS Comm Test
        QCOMPARE(s.text("Edit8"), QString("01 03 00 00 00 02 C4 0B "));
        // Slave 1, function 3, four data bytes: the loop current as a 32-bit value.
        QTRY_VERIFY_WITH_TIMEOUT(s.memo().startsWith("01 03 04 "), kLiveWait);
        QCOMPARE(s.memo().size(), 9 * 3);
        QCOMPARE(s.window.engine().requestCode(), kt730::ModbusTestGroup::kModbusTest);
        QCOMPARE(s.messages.shown, std::vector<std::string>{});
    }

    void silentModuleTimesOut() {
        SimSession s({"--silent"});
        QVERIFY2(!s.device().isEmpty(), "the simulator did not start");
        QElapsedTimer sent;
        sent.start();
        s.click("Button6");
        QTRY_COMPARE_WITH_TIMEOUT(s.messages.shown, std::vector<std::string>{"Connection Timeout!"},
                                  kLiveWait);
        // Not before the reply time-out: a slow machine only makes it later.
        QVERIFY(sent.elapsed() >= 2900);
        QCOMPARE(static_cast<int>(s.window.engine().requestCode()), 201);
    }
};

QTEST_MAIN(SimExchangeTest)
#include "sim_exchange_test.moc"
