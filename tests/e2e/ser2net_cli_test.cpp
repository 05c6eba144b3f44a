// The commands through a real serial device server: ser2net on loopback with the module simulator's
// pseudo-terminal behind it, over raw TCP and over RFC 2217.
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "support/headless_run.h"
#include "support/ser2net_process.h"
#include "support/sim_process.h"

using kt730::testing::HeadlessRun;
using kt730::testing::runHeadless;
using kt730::testing::Ser2netProcess;
using kt730::testing::SimProcess;

namespace {

constexpr const char* kNoSer2net = "ser2net is not installed (scripts/setup.sh installs it)";

QString rawNote(const QString& name) {
    return name + " is raw TCP: the device server's own baud rate, parity, DTR and RTS apply";
}

}  // namespace

class Ser2netCliTest : public QObject {
    Q_OBJECT

  private slots:
    void queries_data() {
        QTest::addColumn<bool>("rfc2217");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("stdoutMatches");
        for (const bool rfc2217 : {false, true}) {
            const QByteArray kind = rfc2217 ? "rfc2217: " : "tcp: ";
            QTest::newRow(kind + "connection check")
                << rfc2217 << QStringList{"QQQ#QV#"} << "^QV:KT730[^\\n]*\\n$";
            // HART command 0 with a preamble of five 0xFF, each doubled on an RFC 2217 link, and
            // the instrument's answer with its own 0xFF preamble coming back.
            QTest::newRow(kind + "HART frame")
                << rfc2217 << QStringList{"--hex", "FF FF FF FF FF 02 80 00 00 82"}
                << "^(FF )+06 80 00 [0-9A-F ]+\\n$";
        }
    }
    void queries() {
        QFETCH(bool, rfc2217);
        QFETCH(QStringList, arguments);
        QFETCH(QString, stdoutMatches);
        SimProcess sim;
        Ser2netProcess server(sim.device());
        if (!server.installed()) QSKIP(kNoSer2net);
        QVERIFY2(server.ready(), qPrintable(server.output()));
        const QString port = rfc2217 ? server.rfc2217() : server.raw();
        const HeadlessRun run = runHeadless(QStringList{"query", "--port", port} + arguments);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QVERIFY2(QRegularExpression(stdoutMatches).match(run.out).hasMatch(), qPrintable(run.out));
        if (rfc2217) {
            QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
        } else {
            QVERIFY2(run.err.contains(rawNote(port)), qPrintable(run.err));
        }
    }

    // A whole configuration read over RFC 2217 from one module, written over raw TCP to another
    // and compared across both servers.
    void readWriteAndDiffThroughTheServer() {
        SimProcess a({"--preset", "7"});
        SimProcess b;
        Ser2netProcess serverA(a.device());
        if (!serverA.installed()) QSKIP(kNoSer2net);
        QVERIFY2(serverA.ready(), qPrintable(serverA.output()));
        Ser2netProcess serverB(b.device());
        if (!serverB.installed()) QSKIP(kNoSer2net);
        QVERIFY2(serverB.ready(), qPrintable(serverB.output()));
        QTemporaryDir dir;
        const QString file = dir.filePath("a.json");
        const HeadlessRun read = runHeadless({"read", "--port", serverA.rfc2217(), "-o", file});
        QVERIFY2(read.status == 0, qPrintable(read.err));
        const HeadlessRun same = runHeadless({"diff", file, "port:" + serverA.rfc2217()});
        QVERIFY2(same.status == 0, qPrintable(same.out + same.err));

        const HeadlessRun write = runHeadless({"write", file, "--port", serverB.raw(),
                                               "--include-identity", "--include-calibration"});
        QVERIFY2(write.status == 0, qPrintable(write.err));
        const HeadlessRun after =
            runHeadless({"diff", "port:" + serverA.rfc2217(), "port:" + serverB.raw()});
        QVERIFY2(after.status == 0, qPrintable(after.out + after.err));
        QVERIFY(after.out.isEmpty());
    }

    void hartScanAndTrendThroughTheServer() {
        SimProcess sim({"--instruments", "0,5"});
        Ser2netProcess server(sim.device());
        if (!server.installed()) QSKIP(kNoSer2net);
        QVERIFY2(server.ready(), qPrintable(server.output()));
        const HeadlessRun scan =
            runHeadless({"hart-scan", "--port", server.rfc2217(), "--from", "0", "--to", "6"});
        QVERIFY2(scan.status == 0, qPrintable(scan.err));
        const QStringList lines = scan.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].trimmed().startsWith("0  manufacturer 38 (0x26)"), qPrintable(lines[0]));
        QVERIFY2(lines[1].trimmed().startsWith("5  manufacturer 38 (0x26)"), qPrintable(lines[1]));

        // ser2net lets the device go a moment after the RFC 2217 connection ends; a connection to
        // the raw accepter in that moment is closed at once, which the trend rightly reports as
        // a lost connection. The server's, not the tool's: try again until the device is free.
        // Each try ends with the server's own answer, so the tries need no pause between them.
        HeadlessRun trend;
        const QDeadlineTimer freeBy(10000);
        do {
            trend =
                runHeadless({"trend", "--port", server.raw(), "--interval", "1", "--count", "3"});
        } while (trend.status != 0 && trend.err.contains("was lost: The remote host closed") &&
                 !freeBy.hasExpired());
        QVERIFY2(trend.status == 0, qPrintable(trend.err));
        QCOMPARE(trend.out.split(QStringLiteral("\r\n")).size(), 5);  // header, 3 rows, end
        QVERIFY2(trend.err.contains("3 rounds recorded"), qPrintable(trend.err));
    }

    // The line settings are found through RFC 2217, which sets the server's baud rate for each
    // try; raw TCP cannot set them, and the command says so before it sends anything.
    void scanFindsTheModuleThroughRfc2217Only() {
        SimProcess sim({"--line", "19200"});
        Ser2netProcess server(sim.device());
        if (!server.installed()) QSKIP(kNoSer2net);
        QVERIFY2(server.ready(), qPrintable(server.output()));
        const HeadlessRun scan = runHeadless({"scan", "--port", server.rfc2217()});
        QVERIFY2(scan.status == 0, qPrintable(scan.err));
        QCOMPARE(scan.out, QString("19200 none\n"));

        const HeadlessRun raw = runHeadless({"scan", "--port", server.raw()});
        QCOMPARE(raw.status, 2);
        QVERIFY(raw.out.isEmpty());
        QVERIFY2(raw.err.contains(server.raw() + " is a raw TCP port"), qPrintable(raw.err));
    }

    // Failures on the way to a server: one message naming it and what to check, exit 2, quickly.
    void unreachableServersAreNamed_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("stderrHolds");
        const QString closed = QStringLiteral("tcp://127.0.0.1:%1").arg(Ser2netProcess::freePort());
        QTest::newRow("nothing listens") << closed << "refused a connection on port";
        QTest::newRow("unknown name") << "rfc2217://no-such-host.invalid:4001"
                                      << "The name no-such-host.invalid is not known";
        QTest::newRow("bad port number") << "tcp://127.0.0.1:99999"
                                         << "'99999' is no port number";
        QTest::newRow("IPv6 without brackets") << "tcp://::1:4001"
                                               << "in brackets";
    }
    void unreachableServersAreNamed() {
        QFETCH(QString, port);
        QFETCH(QString, stderrHolds);
        QElapsedTimer took;
        took.start();
        const HeadlessRun run = runHeadless({"query", "--port", port, "QQQ#QV#"});
        QCOMPARE(run.status, 2);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains(port), qPrintable(run.err));
        QVERIFY2(run.err.contains(stderrHolds), qPrintable(run.err));
        QVERIFY2(took.elapsed() < 5000, "a failure that is known at once is told at once");
    }
};

QTEST_GUILESS_MAIN(Ser2netCliTest)
#include "ser2net_cli_test.moc"
