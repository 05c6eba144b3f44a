// A module's whole configuration from the command line, against simulators: read, write, diff,
// as an engineer runs them with no display.
#include <QTemporaryDir>
#include <QtTest>

#include "support/headless_run.h"
#include "support/sim_process.h"

using kt730::testing::HeadlessRun;
using kt730::testing::runHeadless;
using kt730::testing::SimProcess;

namespace {

QString port(const SimProcess& sim) { return "port:" + sim.device(); }

QByteArray fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
        QVERIFY2(write.err.contains("value formats (DFOT): the module refused it, answering 'ERR'"),
                 qPrintable(write.err));
        QVERIFY2(write.err.contains("Written: "), qPrintable(write.err));
        QVERIFY2(write.err.contains("; not sent: "), qPrintable(write.err));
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
