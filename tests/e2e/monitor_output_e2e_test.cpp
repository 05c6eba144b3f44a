// The monitoring command and current output tabs against the module simulator on a
// pseudo-terminal: what is set comes back through the queries.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "app/form1.h"
#include "link/qt_clock.h"
#include "link/qt_serial_port.h"
#include "support/fake_port.h"
#include "support/live_window.h"
#include "support/sim_process.h"
#include "support/sim_window.h"

using kt730::testing::kLiveWait;
using kt730::testing::RecordingMessages;
using kt730::testing::SimSession;

class MonitorOutputE2eTest : public QObject {
    Q_OBJECT

  private slots:
    void setRowOneAndReadItBack() {
        SimSession s;
        QVERIFY2(!s.device().isEmpty(), "the simulator did not start");
        QCOMPARE(s.get<QPushButton>("Button1")->text(), QString("Close"));

        s.get<QCheckBox>("ONECHECK01")->setChecked(true);
        s.edit("ONECMAD01")->setText("01 03 00 00 00 0A C5 CD");
        s.click("Button3");
        QTRY_COMPARE_WITH_TIMEOUT(s.memo(), QString("OK WCAD"), kLiveWait);
        QTRY_COMPARE_WITH_TIMEOUT(s.requestCode(), 0, kLiveWait);

        // Forget the row on screen, then read it back from the module.
        s.get<QCheckBox>("ONECHECK01")->setChecked(false);
        s.edit("ONECMAD01")->clear();
        s.click("Button8");
        QTRY_COMPARE_WITH_TIMEOUT(s.edit("ONECMAD01")->text(), QString("01 03 00 00 00 0A C5 CD"),
                                  kLiveWait);
        QVERIFY(s.get<QCheckBox>("ONECHECK01")->isChecked());
        QCOMPARE(s.edit("ONECMAD02")->text(), QString());
        QCOMPARE(s.requestCode(), 501);
        QCOMPARE(s.messages.shown, std::vector<std::string>{});
    }

    void setOutputAAndReadBothOutputsBack() {
        SimSession s;
        QVERIFY2(!s.device().isEmpty(), "the simulator did not start");

        auto* channelA = s.get<QComboBox>("IACH");
        channelA->setCurrentIndex(2);  // Variable_2
        s.edit("IA4MA")->setText("00812");
        s.edit("IA20MA")->setText("04061");
        s.click("Button34");
        QCOMPARE(s.edit("Edit8")->text(), QString("KVRTNB#IA01:2,00812,04061#"));
        QTRY_COMPARE_WITH_TIMEOUT(s.memo(), QString("OK IA01"), kLiveWait);

        // Forget output A on screen, then read both outputs back from the module.
        channelA->setCurrentIndex(0);
        s.edit("IA4MA")->clear();
        s.edit("IA20MA")->clear();
        s.click("Button38");
        QTRY_COMPARE_WITH_TIMEOUT(s.edit("IA4MA")->text(), QString("00812"), kLiveWait);
        QCOMPARE(channelA->currentIndex(), 2);
        QCOMPARE(channelA->currentText(), QString("Variable_2"));
        QCOMPARE(s.edit("IA20MA")->text(), QString("04061"));
        // Output B as the module starts: off, 00800 / 04000.
        QCOMPARE(s.get<QComboBox>("IBCH")->currentIndex(), 0);
        QCOMPARE(s.get<QComboBox>("IBCH")->currentText(), QString("Close"));
        QCOMPARE(s.edit("IB4MA")->text(), QString("00800"));
        QCOMPARE(s.edit("IB20MA")->text(), QString("04000"));
        QCOMPARE(s.messages.shown, std::vector<std::string>{});
    }

    void readThePresentValues() {
        SimSession s;
        QVERIFY2(!s.device().isEmpty(), "the simulator did not start");
        // Output A follows the flow, 12.5 of 0-25 m3/h with the values frozen: 12 mA. Output B is
        // off.
        s.click("Button37");
        QTRY_COMPARE_WITH_TIMEOUT(s.edit("Edit2")->text(), QString("12.000000"), kLiveWait);
        QCOMPARE(s.edit("Edit3")->text(), QString("0.0000000"));
        QCOMPARE(s.requestCode(), 204);
        QCOMPARE(s.messages.shown, std::vector<std::string>{});
    }
};

QTEST_MAIN(MonitorOutputE2eTest)
#include "monitor_output_e2e_test.moc"
