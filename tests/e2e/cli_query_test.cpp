// `kt730-config query` against the module simulator, run as an engineer runs it: a separate
// process with no display at all.
#include <QRegularExpression>
#include <QtTest>

#include "support/headless_run.h"
#include "support/sim_process.h"

using kt730::testing::SimProcess;

using Run = kt730::testing::HeadlessRun;
using kt730::testing::runHeadless;

class CliQueryTest : public QObject {
    Q_OBJECT

  private slots:
    void answers_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("stdoutMatches");
        // The connection check, the system query and a set command, as texts.
        QTest::newRow("connection check") << QStringList{"QQQ#QV#"} << "^QV:KT730[^\\n]*\\n$";
        QTest::newRow("system query")
            << QStringList{"QQQ#QX#"} << "^QX:BA1:\\d\\d,BA2:[^\\n]*ADR:\\d{3}[^\\n]*\\n$";
        QTest::newRow("set command") << QStringList{"QQS#XY1:3#"} << "^OK XY1\\n$";
        // HART command 0 to polling address 0 in a short frame; the reply is a short
        // acknowledge frame (delimiter 06) from address 0 with the master bit, command 0.
        QTest::newRow("HART frame") << QStringList{"--hex", "FF FF FF FF FF 02 80 00 00 82"}
                                    << "^(FF )+06 80 00 [0-9A-F ]+\\n$";
        // Read two holding registers from slave 1: slave, function 3, four data bytes, CRC.
        QTest::newRow("Modbus frame")
            << QStringList{"--hex", "01 03 00 00 00 02 c4 0b"} << "^01 03 04( [0-9A-F]{2}){6}\\n$";
    }
    void answers() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, stdoutMatches);
        SimProcess sim;
        QVERIFY(!sim.device().isEmpty());
        const Run run = runHeadless(QStringList{"query", "--port", sim.device()} + arguments);
        QCOMPARE(run.status, 0);
        QVERIFY2(QRegularExpression(stdoutMatches).match(run.out).hasMatch(), qPrintable(run.out));
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    }

    void refuses_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("stderrHolds");
        QTest::newRow("silent module")
            << QStringList{"--timeout", "150", "QQQ#QV#"}
            << "no reply from %1 after 2 tries: check the module's power and wiring";
        QTest::newRow("no port") << QStringList{"QQQ#QV#"} << "no port given";
        QTest::newRow("bad parity") << QStringList{"--parity", "loud", "QQQ#QV#"}
                                    << "--parity loud: the parity is none, odd or even";
        QTest::newRow("bad baud") << QStringList{"--baud", "9601", "QQQ#QV#"}
                                  << "--baud 9601: the module runs at 1200";
        QTest::newRow("bad hex") << QStringList{"--hex", "FF F"}
                                 << "--hex: 'F' at character 4 is not a pair";
        QTest::newRow("text and hex") << QStringList{"--hex", "FF", "QQQ#QV#"}
                                      << "give either --hex BYTES or a TEXT, not both";
        QTest::newRow("two ports") << QStringList{"--port", "/dev/null", "QQQ#QV#"}
                                   << "--port is given more than once: this command talks to "
                                      "one module";
        QTest::newRow("unknown option")
            << QStringList{"--frobnicate"} << "Unknown option 'frobnicate'";
    }
    void refuses() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, stderrHolds);
        SimProcess sim({"--silent"});
        QVERIFY(!sim.device().isEmpty());
        QStringList all{"query"};
        if (!stderrHolds.startsWith("no port")) all << "--port" << sim.device();
        const Run run = runHeadless(all + arguments);
        QCOMPARE(run.status, 2);
        QVERIFY(run.out.isEmpty());
        const QString expected =
            stderrHolds.contains("%1") ? stderrHolds.arg(sim.device()) : stderrHolds;
        QVERIFY2(run.err.contains(expected), qPrintable(run.err));
    }

    // The window's own start is untouched: with no command and no display it says so.
    void noCommandStillWantsADisplay() {
        const Run run = runHeadless({});
        QCOMPARE(run.status, 1);
        QVERIFY(run.err.contains("there is no display"));
    }
};

QTEST_GUILESS_MAIN(CliQueryTest)
#include "cli_query_test.moc"
