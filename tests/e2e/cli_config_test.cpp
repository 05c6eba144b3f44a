// A module's whole configuration from the command line, against simulators: read, write, diff,
// as an engineer runs them with no display.
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "support/file_text.h"
#include "support/headless_run.h"
#include "support/sim_process.h"

using kt730::testing::HeadlessRun;
using kt730::testing::runHeadless;
using kt730::testing::SimProcess;

namespace {

QString port(const SimProcess& sim) { return "port:" + sim.device(); }

using kt730::testing::fileText;

}  // namespace

class CliConfigTest : public QObject {
    Q_OBJECT

  private slots:
    // Simulator A differs from B's factory settings in everything; after reading A and writing
    // it to B with its identity and calibration, the two compare equal.
    void roundTripBetweenTwoModules() {
        SimProcess a({"--preset", "7"});
        SimProcess b;
        QVERIFY(!a.device().isEmpty() && !b.device().isEmpty());
        QTemporaryDir dir;
        const QString file = dir.filePath("a.json");

        const HeadlessRun read = runHeadless({"read", "--port", a.device(), "-o", file});
        QVERIFY2(read.status == 0, qPrintable(read.err));
        QVERIFY(fileText(file).startsWith("{\n  \"format\": \"kt730-module-configuration\""));

        const HeadlessRun before = runHeadless({"diff", port(a), port(b)});
        QCOMPARE(before.status, 1);
        QVERIFY(before.out.contains("system.modbus_slave_address: "));

        // Without the include options the line and the calibration stay as they were.
        const HeadlessRun settings = runHeadless({"write", file, "--port", b.device()});
        QVERIFY2(settings.status == 0, qPrintable(settings.err));
        const HeadlessRun partly = runHeadless({"diff", file, port(b)});
        QCOMPARE(partly.status, 1);
        for (const QString& line : partly.out.split('\n', Qt::SkipEmptyParts)) {
            QVERIFY2(line.startsWith("system.rs485_a.baud") ||
                         line.startsWith("system.rs485_a.parity") ||
                         line.startsWith("system.rs485_b.baud") ||
                         line.startsWith("system.rs485_b.parity") ||
                         line.startsWith("system.modbus_slave_address") ||
                         line.startsWith("calibration."),
                     qPrintable(line));
        }

        const HeadlessRun all = runHeadless(
            {"write", file, "--port", b.device(), "--include-identity", "--include-calibration"});
        QVERIFY2(all.status == 0, qPrintable(all.err));
        const HeadlessRun after = runHeadless({"diff", port(a), port(b)});
        QVERIFY2(after.status == 0, qPrintable(after.out + after.err));
        QVERIFY(after.out.isEmpty());
        // The production data names the unit: it is never written, so --all still tells them
        // apart.
        const HeadlessRun production = runHeadless({"diff", "--all", port(a), port(b)});
        QCOMPARE(production.status, 1);
        QVERIFY(production.out.contains("production."));
    }

    void dryRunSendsNothing() {
        SimProcess a({"--preset", "3"});
        SimProcess b;
        QTemporaryDir dir;
        const QString file = dir.filePath("a.json");
        QCOMPARE(runHeadless({"read", "--port", a.device(), "-o", file}).status, 0);
        const HeadlessRun dry = runHeadless({"write", file, "--port", b.device(), "--dry-run"});
        QCOMPARE(dry.status, 1);
        QVERIFY(dry.out.contains("devices[") || dry.out.contains("coefficients."));
        const HeadlessRun again = runHeadless({"write", file, "--port", b.device(), "--dry-run"});
        QCOMPARE(again.out, dry.out);  // the module was not changed
    }

    // A module that refuses one kind of set command stops the write there, and the message says
    // what was written and what was not sent.
    void aRefusedCommandStopsTheWrite() {
        SimProcess a({"--preset", "11"});
        SimProcess b({"--refuse", "DFOT"});
        QTemporaryDir dir;
        const QString file = dir.filePath("a.json");
        QCOMPARE(runHeadless({"read", "--port", a.device(), "-o", file}).status, 0);
        const HeadlessRun write = runHeadless({"write", file, "--port", b.device()});
        QCOMPARE(write.status, 2);
        // The command is named whole, its slot digit included.
        const QRegularExpression refused(
            "value formats \\(DFOT[0-4]\\): the module refused it, answering 'ERR'");
        QVERIFY2(write.err.contains(refused), qPrintable(write.err));
        QVERIFY2(write.err.contains("Written: "), qPrintable(write.err));
        QVERIFY2(write.err.contains("; not sent: "), qPrintable(write.err));
    }

    // A reply with a pause inside (shorter than the module's 100 ms of quiet) is read whole.
    void aReplyWithAPauseInsideIsReadWhole() {
        SimProcess paused({"--preset", "5", "--split", "60"});
        SimProcess plain({"--preset", "5"});
        QTemporaryDir dir;
        const QString file = dir.filePath("paused.json");
        const HeadlessRun read = runHeadless({"read", "--port", paused.device(), "-o", file});
        QVERIFY2(read.status == 0, qPrintable(read.err));
        const HeadlessRun same = runHeadless({"diff", "--all", file, port(plain)});
        QVERIFY2(same.status == 0, qPrintable(same.out + same.err));
    }

    // On a noisy line (garbage and a 150 ms pause before some answers) each set command's answer
    // is awaited whole, an unclear one is read back, and nothing is lost, with --no-verify too.
    void noisyWritesLoseNothing() {
        SimProcess a({"--preset", "9"});
        QTemporaryDir dir;
        const QString file = dir.filePath("a.json");
        QCOMPARE(runHeadless({"read", "--port", a.device(), "-o", file}).status, 0);
        for (const char* seed : {"1", "4"}) {
            SimProcess b({"--noise", "--seed", seed});
            const HeadlessRun write = runHeadless(
                {"write", file, "--port", b.device(), "--include-calibration", "--no-verify"});
            QVERIFY2(write.status == 0, qPrintable(write.err));
            const HeadlessRun left = runHeadless(
                {"write", file, "--port", b.device(), "--include-calibration", "--dry-run"});
            QVERIFY2(left.status == 0, qPrintable(seed + (": " + left.out + left.err)));
        }
    }

    // An answer to a set command that comes after the time-out is not taken for the next
    // command's: the setting is read back before the write goes on, with --no-verify too.
    void aLateAnswerToASetIsReadBack() {
        SimProcess b({"--late-set", "3300"});
        const HeadlessRun read = runHeadless({"read", "--port", b.device()});
        QCOMPARE(read.status, 0);
        QByteArray text = read.out.toUtf8();
        const QByteArray polling = "\"meter_polling_interval_ms\": 1000";
        QVERIFY(text.contains(polling));
        text.replace(polling, "\"meter_polling_interval_ms\": 1020");
        const QByteArray mode = "\"operating_mode\": \"transparent\"";
        QVERIFY(text.contains(mode));
        text.replace(mode, "\"operating_mode\": \"modbus_single_meter\"");
        const HeadlessRun write =
            runHeadless({"write", "-", "--port", b.device(), "--no-verify"}, text);
        QVERIFY2(write.status == 0, qPrintable(write.err));
        QVERIFY2(write.err.contains("wrote 2 settings (2 of them confirmed by reading them back"),
                 qPrintable(write.err));
        const HeadlessRun left =
            runHeadless({"write", "-", "--port", b.device(), "--dry-run"}, text);
        QVERIFY2(left.status == 0, qPrintable(left.out + left.err));
    }

    void badFilesAreRefusedBeforeAnythingIsSent_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("not JSON") << QByteArray("{\"format\": ") << "";
        QTest::newRow("another format")
            << QByteArray("{\"format\": \"something-else\", \"version\": 1}") << "format";
        QTest::newRow("empty") << QByteArray() << "";
    }
    void badFilesAreRefusedBeforeAnythingIsSent() {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        SimProcess b;
        const HeadlessRun write = runHeadless({"write", "-", "--port", b.device()}, file);
        QCOMPARE(write.status, 2);
        QVERIFY2(write.err.contains("nothing was sent"), qPrintable(write.err));
        QVERIFY2(write.err.contains(message), qPrintable(write.err));
    }

    // A file whose one value is out of the module's range names the key and what is allowed.
    void aValueOutOfRangeNamesItsKey() {
        SimProcess a;
        const HeadlessRun read = runHeadless({"read", "--port", a.device()});
        QCOMPARE(read.status, 0);
        QByteArray text = read.out.toUtf8();
        const qsizetype at = text.indexOf("\"preambles\": 5");
        QVERIFY(at > 0);
        text.replace(at, 14, "\"preambles\": 12");
        const HeadlessRun write = runHeadless({"write", "-", "--port", a.device()}, text);
        QCOMPARE(write.status, 2);
        QVERIFY2(write.err.contains("devices[0].hart.preambles: 12 is not in 4..9"),
                 qPrintable(write.err));
    }
};

QTEST_GUILESS_MAIN(CliConfigTest)
#include "cli_config_test.moc"
