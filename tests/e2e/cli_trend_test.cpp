// The trend from the command line against the simulator: five rounds of CSV in which the
// instrument and the module's registers agree, a moving value republished late and a skewed
// register (only that one marked), bad options refused before anything is sent.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include "support/headless_run.h"

#ifndef _WIN32
#include <signal.h>
#endif
#include "support/sim_process.h"

using kt730::testing::HeadlessRun;
using kt730::testing::makeHeadless;
using kt730::testing::runHeadless;
using kt730::testing::SimProcess;

namespace {

const QString kHeader = QStringLiteral(
    "Time,Current [mA] (HART),Current [mA] (Modbus),PV [m3/h] (HART),PV [m3/h] (Modbus),"
    "SV [°C] (HART),SV [°C] (Modbus),TV [bar] (HART),TV [bar] (Modbus),QV [%] (HART),"
    "QV [%] (Modbus),Differs");
// A local time with milliseconds and the offset, as RFC 3339 writes it.
const QRegularExpression kTime(
    QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$"));

}  // namespace

class CliTrendTest : public QObject {
    Q_OBJECT

  private slots:
    void fiveRoundsInWhichBothSourcesAgree() {
        SimProcess sim;  // its values stand still, so the two reads of a round agree exactly
        QVERIFY(!sim.device().isEmpty());
        const HeadlessRun run = runHeadless({"trend", "--port", sim.device(), "--baud", "115200",
                                             "--interval", "0.6", "--count", "5"});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        const QStringList lines = run.out.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 7);  // the header, five rows, and nothing after the last CR LF
        QCOMPARE(lines[0], kHeader);
        QVERIFY(lines[6].isEmpty());
        for (int r = 1; r <= 5; ++r) {
            const QStringList fields = lines[r].split(',');
            QCOMPARE(fields.size(), 12);
            QVERIFY2(kTime.match(fields[0]).hasMatch(), qPrintable(fields[0]));
            QCOMPARE(fields.mid(1), (QStringList{"12", "12", "12.5", "12.5", "21", "21", "1.5",
                                                 "1.5", "50", "50", ""}));
        }
        QVERIFY2(run.err.contains("5 rounds recorded"), qPrintable(run.err));
    }

    // QV rises by 1 % a second and the module republishes its registers each polling interval
    // (1 s), so a register lags the instrument by up to a second: the HART values read around it
    // bracket it and nothing is marked. PV published 1 % off is marked in every row, alone.
    void onlyASkewedRegisterIsMarked() {
        struct Case {
            QStringList options;
            QString pvModbus;
            QString differs;
        };
        const Case cases[] = {
            {{}, "12.5", ""},
            {{"--skew", "PV:1.01"}, "12.625", "PV"},
        };
        for (const Case& c : cases) {
            SimProcess sim(QStringList{"--ramp", "QV:1", "--republish"} + c.options);
            QTemporaryDir dir;
            const QString path = dir.filePath("trend.csv");
            const HeadlessRun run =
                runHeadless({"trend", "--port", sim.device(), "--baud", "115200", "--interval",
                             "0.6", "--count", "6", "-o", path});
            QVERIFY2(run.status == 0, qPrintable(run.err));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QStringList lines =
                QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
            QCOMPARE(lines.size(), 8);
            QSet<QString> qvRegisters;
            for (int r = 1; r <= 6; ++r) {
                const QStringList fields = lines[r].split(',');
                QCOMPARE(fields[3], QString("12.5"));  // the instrument
                QCOMPARE(fields[4], c.pvModbus);       // the register
                QVERIFY2(fields[11] == c.differs, qPrintable(lines[r]));
                qvRegisters.insert(fields[10]);
            }
            QVERIFY(qvRegisters.size() >= 3);  // QV moved from copy to copy
        }
    }

#ifndef _WIN32
    // Stopped by Ctrl+C, by SIGTERM (kill, timeout, a service's stop) or by SIGHUP (its terminal
    // closed), the trend ends after the exchange in flight: exit 0, the file in place, every row
    // whole, never a row cut where the signal landed.
    void aStoppedTrendEndsWithWholeRows_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void aStoppedTrendEndsWithWholeRows() {
        QFETCH(int, signal);
        SimProcess sim;
        QVERIFY(!sim.device().isEmpty());
        QTemporaryDir dir;
        const QString path = dir.filePath("trend.csv");
        QProcess process;
        makeHeadless(process);
        process.start(
            QStringLiteral(KT730_CONFIG_PATH),
            {"trend", "--port", sim.device(), "--baud", "115200", "--interval", "0.6", "-o", path});
        QVERIFY(process.waitForStarted(10000));
        // The file takes its name with the first round in; the second is on its way.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 20000);
        ::kill(static_cast<pid_t>(process.processId()), signal);
        QVERIFY(process.waitForFinished(20000));
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == 0, qPrintable(err));
        QVERIFY2(err.contains("stopping after the exchange in flight"), qPrintable(err));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.endsWith(QStringLiteral("\r\n")), qPrintable(text));
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines[0], kHeader);
        QVERIFY(lines.size() >= 3);  // the header, a round at least, and nothing after the end
        for (qsizetype r = 1; r + 1 < lines.size(); ++r) {
            QCOMPARE(lines[r].split(',').size(), 12);
        }
    }
#endif

    void badOptionsAreRefusedBeforeAnythingIsSent() {
        SimProcess sim;
        struct Case {
            QStringList options;
            QString message;
        };
        const Case cases[] = {
            {{"--interval", "0.2"},
             "the interval 0.2 s is shorter than one round takes at 9600 baud: give 0.7 s or "
             "more"},
            {{"--interval", "0,5"}, "--interval 0,5: give a number from"},
            {{"--source", "opc"}, "--source opc: give hart, modbus or both"},
            {{"--address", "64"}, "--address 64: give a whole number from 0 to 63"},
            {{"--address", "7"}, "--address 7: the module has device slots 0-4 only"},
            {{"--tolerance", "-1"}, "--tolerance -1: give a number from 0"},
            {{"--relative-tolerance", "101"},
             "--relative-tolerance 101: give a number from 0 to 100"},
            {{"--count", "x"}, "--count x: give a whole number from 0"},
            {{"-o", "/no/such/folder/trend.csv"}, "cannot write /no/such/folder/trend.csv"},
        };
        for (const Case& c : cases) {
            const HeadlessRun run =
                runHeadless(QStringList{"trend", "--port", sim.device()} + c.options);
            QCOMPARE(run.status, 2);
            QVERIFY(run.out.isEmpty());
            QVERIFY2(run.err.contains(c.message), qPrintable(run.err));
            QVERIFY2(!run.err.contains("Reading"), qPrintable(run.err));  // nothing was asked
        }
    }
};

QTEST_GUILESS_MAIN(CliTrendTest)
#include "cli_trend_test.moc"
