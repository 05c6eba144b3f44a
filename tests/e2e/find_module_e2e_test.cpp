// "Find Module…" against the simulator on a pseudo-terminal: a module at 19200 baud is found, the
// port is opened there through Open, and the tabs talk to it.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "app/job_runner.h"
#include "find/find_module_dialog.h"
#include "support/live_window.h"
#include "support/sim_process.h"

using kt730::find::FindModuleDialog;
using kt730::testing::LiveWindow;
using kt730::testing::SimProcess;

class FindModuleE2eTest : public QObject {
    Q_OBJECT

  private slots:
    void findsTheSimulatorAtItsBaudRate() {
        SimProcess sim({"--line", "19200"});
        QVERIFY(!sim.device().isEmpty());
        LiveWindow w;
        w.window.presetPortName(sim.device());
        // The lists at the module's setting: the first try answers, and the test takes a moment.
        w.get<QComboBox>("ComboBox11")->setCurrentIndex(4);  // 19200
        w.get<QComboBox>("ComboBox10")->setCurrentIndex(0);  // None
        w.click("findModuleButton");
        auto* dialog = w.window.findChild<FindModuleDialog*>();
        QVERIFY(dialog != nullptr);
        dialog->findChild<QPushButton*>("findStart")->click();

        QVERIFY(
            QTest::qWaitFor([&] { return w.buttonText() == "Close"; }, kt730::testing::kLiveWait));
        QVERIFY(!w.window.jobRunner().jobRunning());
        const QString found =
            QStringLiteral("Found the module at 19200 None on %1.").arg(sim.device());
        QCOMPARE(w.get<QLabel>("waitStatus")->text(), found);
        QCOMPARE(dialog->findChild<QLabel*>("findResult")->text(), found);
        QVERIFY(w.messages.shown.empty());

        // The connection check from the tab now answers at those settings.
        w.click("Button6");
        QVERIFY(
            QTest::qWaitFor([&] { return w.memo().startsWith("QV:"); }, kt730::testing::kLiveWait));
    }
};

QTEST_MAIN(FindModuleE2eTest)
#include "find_module_e2e_test.moc"
