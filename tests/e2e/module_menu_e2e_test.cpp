// The Module menu against the simulator: a module whose every setting differs from a file is
// compared with it, restored from it (identity, line and calibration left alone) and compared
// again, through the window as the engineer does it.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "app/job_runner.h"
#include "config/configuration_file.h"
#include "config/differences_dialog.h"
#include "config/module_menu_dialog.h"
#include "support/sim_window.h"

using kt730::config::DifferencesDialog;
using kt730::config::ModuleMenu;
using kt730::testing::SimProcess;
using kt730::testing::SimWindow;

namespace {

// The longest, in milliseconds, that any wait for a menu job, its dialog or the job runner going
// idle may take: 30 seconds.
constexpr int kJobWaitMs = 30000;

// The simulator's factory settings (sim/README.md): slot 0 on, output A on variable 1.
kt730::config::Configuration factory() {
    // A default Configuration with only device slot 0 enabled and output A put on channel 1
    // changed; toJson of it becomes the file that the module is compared with and restored from.
    kt730::config::Configuration c;
    c.devices[0].enabled = true;
    c.outputs[0].channel = 1;
    return c;
}

// Returns the text of column 1 of each row of the table named differenceTable, in row order; the
// tests use these as the names of the settings that differ.
QStringList settingsShown(DifferencesDialog& dialog) {
    auto* table = dialog.findChild<QTableWidget*>("differenceTable");
    QStringList out;
    for (int row = 0; row < table->rowCount(); ++row) out << table->item(row, 1)->text();
    return out;
}

// Waits for the menu's job to end and its dialog to show.
DifferencesDialog* dialogAfterJob(SimWindow& w) {
    // Returns null when no DifferencesDialog becomes visible within kJobWaitMs, so the result of
    // qWaitFor is not needed; the callers QVERIFY that it is not null.
    DifferencesDialog* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            // Reset on each poll so that a dialog hidden since an earlier poll is not returned;
            // when several are visible, the last one in findChildren order wins.
            found = nullptr;
            for (auto* d : w.window.findChildren<DifferencesDialog*>()) {
                if (d->isVisible()) found = d;
            }
            return found != nullptr;
        },
        kJobWaitMs);
    return found;
}

}  // namespace

class ModuleMenuE2eTest : public QObject {
    Q_OBJECT

  private slots:
    void compareRestoreAndCompareAgain() {
        // The simulator starts with preset 7, and the next checks need the slave address and more
        // than ten settings to differ from factory().
        SimProcess sim({"--preset", "7"});
        // An empty device path means that the simulator did not start.
        QVERIFY(!sim.device().isEmpty());
        SimWindow w(sim);
        // The button reads Close only once the window has opened the simulator's port.
        QCOMPARE(w.buttonText(), QString("Close"));
        // The temporary directory and the file written into it are removed when dir goes out of
        // scope at the end of the test.
        QTemporaryDir dir;
        const QString path = dir.filePath("factory.json");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray::fromStdString(kt730::config::toJson(factory())));
        }
        auto* menu = w.get<ModuleMenu>("moduleMenu");
        // Replacing the file dialog lets every menu action get path without user input. The lambda
        // captures path by reference, and path lives until the test ends.
        menu->askOpenFile = [&](QWidget*, const QString&) { return path; };
        // Triggers the menu's QAction found by its object name, as a click on the menu entry
        // would.
        const auto choose = [&](const char* action) {
            menu->findChild<QAction*>(QString::fromLatin1(action))->trigger();
        };

        choose("compareWithFile");
        DifferencesDialog* compared = dialogAfterJob(w);
        QVERIFY(compared != nullptr);
        const QStringList before = settingsShown(*compared);
        QVERIFY2(before.contains("system.modbus_slave_address"), qPrintable(before.join(", ")));
        QVERIFY2(before.size() > 10, qPrintable(before.join(", ")));
        compared->close();
        // The closed dialog must be gone from the window's children before the next action, so
        // that dialogAfterJob finds the new dialog and not this one.
        QTRY_VERIFY(w.window.findChild<DifferencesDialog*>() == nullptr);

        choose("restoreConfiguration");
        DifferencesDialog* restoring = dialogAfterJob(w);
        QVERIFY(restoring != nullptr);
        // The restore leaves the slave address out by default, which is part of the identity.
        QVERIFY(!settingsShown(*restoring).contains("system.modbus_slave_address"));
        restoring->findChild<QPushButton*>("writeConfiguration")->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.window.findChild<DifferencesDialog*>() == nullptr, kJobWaitMs);
        // The write job must have ended and the menu must be enabled again before the next
        // compare; otherwise the action would be triggered while the write is still running.
        QTRY_VERIFY_WITH_TIMEOUT(menu->isEnabled() && !w.window.jobRunner().jobRunning(),
                                 kJobWaitMs);
        QVERIFY2(w.messages.shown.empty(),
                 w.messages.shown.empty() ? "" : w.messages.shown.front().c_str());

        // What is left differs only in the identity and line and the calibration.
        choose("compareWithFile");
        DifferencesDialog* after = dialogAfterJob(w);
        QVERIFY(after != nullptr);
        const QStringList left = settingsShown(*after);
        QVERIFY(!left.isEmpty());
        // Every setting left must be one of those that the restore skipped: RS485 A or B baud and
        // parity, the slave address, or a calibration entry.
        for (const QString& setting : left) {
            QVERIFY2(setting.startsWith("system.rs485_a.baud") ||
                         setting.startsWith("system.rs485_a.parity") ||
                         setting.startsWith("system.rs485_b.baud") ||
                         setting.startsWith("system.rs485_b.parity") ||
                         setting == "system.modbus_slave_address" ||
                         setting.startsWith("calibration."),
                     qPrintable(setting));
        }
    }

    // A restore that moves RS485 A, which the PC is on: the window opens the port again at the
    // new baud rate and parity, reads the module back there and says that it holds the file.
    void restoreThatMovesThePcsLineReadsBackAtTheNewSettings() {
        SimProcess sim;
        QVERIFY(!sim.device().isEmpty());
        SimWindow w(sim);
        QCOMPARE(w.buttonText(), QString("Close"));
        QTemporaryDir dir;
        const QString path = dir.filePath("moved.json");
        kt730::config::Configuration moved = factory();
        moved.system.rs485a.baudCode = 4;    // 19200
        moved.system.rs485a.parityCode = 2;  // even
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray::fromStdString(kt730::config::toJson(moved)));
        }
        auto* menu = w.get<ModuleMenu>("moduleMenu");
        menu->askOpenFile = [&](QWidget*, const QString&) { return path; };
        menu->findChild<QAction*>(QStringLiteral("restoreConfiguration"))->trigger();
        DifferencesDialog* restoring = dialogAfterJob(w);
        QVERIFY(restoring != nullptr);
        // With identity included, only the two RS485 A settings differ from the file, so every
        // other setting already matches it.
        restoring->findChild<QCheckBox*>("includeIdentity")->setChecked(true);
        QCOMPARE(settingsShown(*restoring),
                 (QStringList{"system.rs485_a.baud", "system.rs485_a.parity"}));
        restoring->findChild<QPushButton*>("writeConfiguration")->click();
        const QString verdict = QStringLiteral(
            "Wrote 1 setting; reopened at 19200 Even; read back: the module holds them all.");
        // The label waitStatus is polled until the job's final verdict appears.
        QTRY_COMPARE_WITH_TIMEOUT(w.get<QLabel>("waitStatus")->text(), verdict, kJobWaitMs);
        QVERIFY2(w.messages.shown.empty(),
                 w.messages.shown.empty() ? "" : w.messages.shown.front().c_str());
        QCOMPARE(w.buttonText(), QString("Close"));
        // The window's line settings, shown in ComboBox11 and ComboBox10, end at the file's 19200
        // and Even.
        QCOMPARE(w.get<QComboBox>("ComboBox11")->currentText(), QString("19200"));
        QCOMPARE(w.get<QComboBox>("ComboBox10")->currentText(), QString("Even"));
    }
};

// QTEST_MAIN creates the QApplication that the widgets need and runs each private slot as one
// test.
QTEST_MAIN(ModuleMenuE2eTest)
#include "module_menu_e2e_test.moc"
