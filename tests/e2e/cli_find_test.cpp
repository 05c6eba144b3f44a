// Finding a module from the command line: its line settings and the HART instruments behind it,
// against simulators that answer only at their own settings and addresses.
#include <QRegularExpression>
#include <QtTest>

#include "support/headless_run.h"
#include "support/sim_process.h"

using kt730::testing::HeadlessRun;
using kt730::testing::runHeadless;
using kt730::testing::SimProcess;

// Each slot starts its own simulator with the options it needs and runs the command line as a
// separate headless process, checking the exit status, standard output and standard error.
class CliFindTest : public QObject {
    Q_OBJECT

  private slots:
    // The simulator answers only at 19200 baud with no parity, so the unhinted scan has to search
    // for it; stdout holds just the settings found, as "baud parity", and stderr gives the upper
    // bound of 24 tries.
    void findsTheLineSettings() {
        SimProcess sim({"--line", "19200"});
        QVERIFY(!sim.device().isEmpty());
        const HeadlessRun scan = runHeadless({"scan", "--port", sim.device()});
        QVERIFY2(scan.status == 0, qPrintable(scan.err));
        QCOMPARE(scan.out, QString("19200 none\n"));
        QVERIFY(scan.err.contains("24 line settings to try, at most"));
        // The settings given are tried first, and found at once.
        const HeadlessRun hinted = runHeadless({"scan", "--port", sim.device(), "--baud", "19200"});
        QCOMPARE(hinted.out, QString("19200 none\n"));
        QVERIFY(hinted.err.contains("Trying 19200 none (1 of 24)"));
        // The missing "(2 of 24)" shows the search stopped after its first try, rather than
        // reaching 19200 later in the usual order.
        QVERIFY(!hinted.err.contains("(2 of 24)"));
    }

    // With no answer anywhere, the scan goes through all 24 settings, then exits with status 2 and
    // prints nothing on stdout.
    void aSilentModuleIsTriedAtEverySetting() {
        SimProcess sim({"--silent"});
        const HeadlessRun scan = runHeadless({"scan", "--port", sim.device()});
        QCOMPARE(scan.status, 2);
        QVERIFY(scan.out.isEmpty());
        QVERIFY(scan.err.contains("(24 of 24)"));
        QVERIFY2(scan.err.contains("no answer at any of the 24 line settings tried"),
                 qPrintable(scan.err));
        QVERIFY(scan.err.contains("swap the A and B wires"));
    }

    // With instruments only at 0, 5 and 12, exactly three lines must come back. For address 0 the
    // ID bytes 01 02 03 give 65536 + 512 + 3 = 66051; for address 5 the last byte is 08, giving
    // 66056.
    void listsExactlyTheInstrumentsThere() {
        SimProcess sim({"--instruments", "0,5,12"});
        const HeadlessRun scan = runHeadless({"hart-scan", "--port", sim.device()});
        QVERIFY2(scan.status == 0, qPrintable(scan.err));
        const QStringList lines = scan.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        // Device IDs 01 02 (03 + address), tags FT-1nn with nn the address + 1.
        QCOMPARE(lines[0],
                 QString(" 0  manufacturer 38 (0x26)  device type 6 (0x06)  device ID 66051  "
                         "tag \"FT-101\""));
        QVERIFY2(lines[1].startsWith(
                     " 5  manufacturer 38 (0x26)  device type 6 (0x06)  device ID 66056"),
                 qPrintable(lines[1]));
        QVERIFY(lines[1].endsWith("tag \"FT-106\""));
        // Address 12 has two digits, so it has no leading blank; the " 0" and " 5" above show
        // addresses right-aligned to two characters.
        QVERIFY(lines[2].startsWith("12  ") && lines[2].endsWith("tag \"FT-113\""));
        QVERIFY(scan.err.contains("3 instruments at polling addresses 0..15"));
    }

    // The scan is limited to 4..6 and only address 5 is present, so the garbled answer is the sole
    // line, and it still exits 0.
    void reportsAGarbledAnswer() {
        SimProcess sim({"--instruments", "5", "--garble-address", "5"});
        const HeadlessRun scan =
            runHeadless({"hart-scan", "--port", sim.device(), "--from", "4", "--to", "6"});
        QCOMPARE(scan.status, 0);
        QCOMPARE(scan.out.trimmed(),
                 QString("5  garbled answer (wrong check byte): noise, or two instruments at one "
                         "address"));
    }

    // The query first moves the simulator out of mode 0, so hart-scan refuses with status 2; then
    // a polling address above 63 is refused as an option.
    void refusesOutsideTransparentModeAndBadOptions() {
        SimProcess sim;
        QCOMPARE(runHeadless({"query", "--port", sim.device(), "QQS#MD:1#"}).status, 0);
        const HeadlessRun scan = runHeadless({"hart-scan", "--port", sim.device()});
        QCOMPARE(scan.status, 2);
        QVERIFY2(scan.err.contains("the module is in operating mode 1, not 0 (transparent)"),
                 qPrintable(scan.err));
        const HeadlessRun bad = runHeadless({"hart-scan", "--port", sim.device(), "--to", "64"});
        QCOMPARE(bad.status, 2);
        QVERIFY(bad.err.contains("--to 64: give a number from 0 to 63"));
    }
};

QTEST_GUILESS_MAIN(CliFindTest)
#include "cli_find_test.moc"
