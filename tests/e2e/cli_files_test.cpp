// What the command line writes is never lost: a full disk, a device node, standard output that
// cannot be written or whose reader went away, a trend's file over an old one; and the line
// options and messages every command that opens a line shares.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "link/qt_serial_port.h"
#include "support/file_text.h"
#include "support/headless_run.h"
#include "support/pty_pair.h"
#include "support/sim_process.h"

using kt730::testing::HeadlessRun;
using kt730::testing::makeHeadless;
using kt730::testing::PtyPair;
using kt730::testing::runHeadless;
using kt730::testing::SimProcess;

namespace {

// A file system holding no more than this many bytes per file, as a full disk stops a write.
constexpr rlim_t kFullAfter = 100;

using kt730::testing::fileText;

void put(const QString& path, const QByteArray& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

bool isCharacterDevice(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISCHR(st.st_mode);
}

// kt730-config as runHeadless runs it, with its standard output on `stdoutFile` (when given) and,
// with `fullDisk`, a file size limit that fails its writes past kFullAfter bytes as a full disk
// does (the system's signal for it ignored, so the write itself fails).
HeadlessRun runWith(const QStringList& arguments, const QString& stdoutFile, bool fullDisk) {
    QProcess process;
    makeHeadless(process);
    if (!stdoutFile.isEmpty()) process.setStandardOutputFile(stdoutFile);
    if (fullDisk) {
        process.setChildProcessModifier([] {
            const rlimit limit{kFullAfter, kFullAfter};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);
        });
    }
    process.start(QStringLiteral(KT730_CONFIG_PATH), arguments);
    HeadlessRun run;
    if (!process.waitForStarted(10000) || !process.waitForFinished(60000)) return run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// kt730-config with its standard output on a pipe whose reader has gone: its status, and what it
// said on stderr.
HeadlessRun runIntoClosedPipe(const QStringList& arguments) {
    // `true` reads nothing and ends at once; the command's first write finds the pipe closed.
    QStringList script{"-c", "\"$0\" \"$@\" | true; exit ${PIPESTATUS[0]}",
                       QStringLiteral(KT730_CONFIG_PATH)};
    QProcess process;
    process.start(QStringLiteral("bash"), script + arguments);
    HeadlessRun run;
    if (!process.waitForStarted(10000) || !process.waitForFinished(60000)) return run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

}  // namespace

class CliFilesTest : public QObject {
    Q_OBJECT

  private slots:
    void aFailedWriteExits2AndLosesNothing_data() {
        QTest::addColumn<QString>("output");      // -o; "" for standard output
        QTest::addColumn<QString>("stdoutFile");  // where standard output goes
        QTest::addColumn<bool>("fullDisk");       // files stop growing past 100 bytes
        QTest::addColumn<bool>("oldFile");        // -o names a file already there
        QTest::addColumn<QString>("message");     // what follows "kt730-config read: "
        QTest::newRow("a full disk under an old file")
            << "module.json"
            << "" << true << true << "cannot write %1: File too large; %1 is as it was";
        QTest::newRow("a full disk under a new name")
            << "module.json"
            << "" << true << false << "cannot write %1: File too large; no file was made";
        QTest::newRow("/dev/full as -o")
            << "/dev/full"
            << "" << false << false << "cannot write /dev/full: No space left on device";
        QTest::newRow("standard output on /dev/full")
            << "-"
            << "/dev/full" << false << false
            << "cannot write standard output: No space left on device";
    }
    void aFailedWriteExits2AndLosesNothing() {
        QFETCH(QString, output);
        QFETCH(QString, stdoutFile);
        QFETCH(bool, fullDisk);
        QFETCH(bool, oldFile);
        QFETCH(QString, message);
        if (output.startsWith("/dev/") && !QFile::exists(output)) QSKIP("no /dev/full here");
        SimProcess sim;
        QVERIFY(!sim.device().isEmpty());
        QTemporaryDir dir;
        const QString path =
            output.startsWith('/') || output == "-" ? output : dir.filePath(output);
        if (oldFile) put(path, "the old configuration\n");

        const HeadlessRun run =
            runWith({"read", "--port", sim.device(), "-o", path}, stdoutFile, fullDisk);
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.endsWith("kt730-config read: " + message.replace("%1", path) + "\n"),
                 qPrintable(run.err));
        if (path.startsWith(dir.path())) {
            const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
            QCOMPARE(left, oldFile ? QStringList{"module.json"} : QStringList{});
            if (oldFile) QCOMPARE(fileText(path), QByteArray("the old configuration\n"));
        }
        QVERIFY(isCharacterDevice("/dev/full"));
    }

    // Run as the superuser, a rename over /dev/null would put a regular file in its place.
    void aDeviceNodeIsWrittenWhereItStands() {
        SimProcess sim;
        const HeadlessRun run = runHeadless({"read", "--port", sim.device(), "-o", "/dev/null"});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QVERIFY(isCharacterDevice("/dev/null"));
    }

    // What the commands print on stdout through the C library is checked at the end too.
    void printedOutputThatCannotBeWrittenExits2() {
        if (!QFile::exists("/dev/full")) QSKIP("no /dev/full here");
        SimProcess sim;
        const HeadlessRun query =
            runWith({"query", "--port", sim.device(), "QQQ#QV#"}, "/dev/full", false);
        QCOMPARE(query.status, 2);
        QVERIFY2(query.err.contains("kt730-config query: cannot write standard output: No space "
                                    "left on device"),
                 qPrintable(query.err));
        const HeadlessRun help = runWith({"read", "--help"}, "/dev/full", false);
        QCOMPARE(help.status, 2);
    }

    // `| head` ends a command quietly with 141 (a trend would otherwise poll for ever).
    void aReaderThatClosedThePipeEndsTheCommandQuietly() {
        SimProcess sim;
        const HeadlessRun read = runIntoClosedPipe({"read", "--port", sim.device()});
        QCOMPARE(read.status, 141);
        QVERIFY2(!read.err.contains("cannot write"), qPrintable(read.err));
        const HeadlessRun trend = runIntoClosedPipe(
            {"trend", "--port", sim.device(), "--baud", "115200", "--interval", "0.6"});
        QCOMPARE(trend.status, 141);
        QVERIFY2(!trend.err.contains("cannot write"), qPrintable(trend.err));
    }

    // The old record stays until a new round is in; then it is replaced whole.
    void aTrendReplacesItsFileOnlyOnceTheFirstRoundIsIn() {
        QTemporaryDir dir;
        const QString path = dir.filePath("old.csv");
        put(path, "an old record\r\n");
        const HeadlessRun failed =
            runHeadless({"trend", "--port", dir.filePath("no-such-port"), "-o", path});
        QCOMPARE(failed.status, 2);
        QCOMPARE(fileText(path), QByteArray("an old record\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.csv"});

        SimProcess sim;
        const HeadlessRun run = runHeadless({"trend", "--port", sim.device(), "--baud", "115200",
                                             "--interval", "0.6", "--count", "1", "-o", path});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        const QList<QByteArray> lines = fileText(path).split('\n');
        QCOMPARE(lines.size(), 3);  // the header, one round, nothing after the last line end
        QVERIFY(lines[0].startsWith("Time,"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.csv"});
    }

    void aConfigurationFileBeyondTheLimitsIsRefused_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("nested 50,000 deep")
            << QByteArray(50000, '[') + QByteArray(50000, ']')
            << "the file nests objects and arrays more than 32 levels deep";
        QTest::newRow("endless") << QByteArray() << "the file is larger than 1024 KiB";
    }
    void aConfigurationFileBeyondTheLimitsIsRefused() {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QString file = "/dev/zero";  // never ends
        if (!text.isEmpty()) {
            file = dir.filePath("deep.json");
            put(file, text);
        }
        const HeadlessRun write =
            runHeadless({"write", file, "--port", dir.filePath("no-such-port")});
        QCOMPARE(write.status, 2);
        QVERIFY2(write.err.contains(message), qPrintable(write.err));
        QVERIFY2(write.err.contains("nothing was sent"), qPrintable(write.err));
    }

    void hartScanPrintsEachInstrumentAsItIsFound() {
        SimProcess sim({"--instruments", "0"});
        QProcess scan;
        scan.start(QStringLiteral(KT730_CONFIG_PATH),
                   {"hart-scan", "--port", sim.device(), "--to", "10"});
        QVERIFY(scan.waitForStarted(10000));
        while (!scan.canReadLine() && scan.state() == QProcess::Running) {
            scan.waitForReadyRead(30000);
        }
        const QString first = QString::fromLocal8Bit(scan.readLine());
        QVERIFY2(first.startsWith(" 0  manufacturer 38 (0x26)"), qPrintable(first));
        // Ten silent addresses are still to come.
        QCOMPARE(scan.state(), QProcess::Running);
        QVERIFY(scan.waitForFinished(60000));
        QCOMPARE(scan.exitCode(), 0);
        QVERIFY(scan.readAllStandardOutput().isEmpty());
    }

    void everyCommandThatOpensALineTakesDtrAndRts() {
        for (const QString command :
             {"query", "read", "write", "diff", "scan", "hart-scan", "trend"}) {
            const HeadlessRun help = runHeadless({command, "--help"});
            QVERIFY2(help.out.contains("--dtr") && help.out.contains("--rts"), qPrintable(command));
        }
        SimProcess sim;
        const HeadlessRun read = runHeadless(
            {"read", "--port", sim.device(), "--dtr", "--rts", "--verbose", "-o", "/dev/null"});
        QVERIFY2(read.status == 0, qPrintable(read.err));
        QVERIFY2(read.err.contains(", DTR on, RTS on"), qPrintable(read.err));
    }

    void aBusyPortSpeaksOfTheCommandLine() {
        SimProcess sim;
        kt730::QtSerialPort holder;  // another program holds the port
        QCOMPARE(holder.open({sim.device().toStdString(), 9600, kt730::Parity::None}),
                 std::nullopt);
        const HeadlessRun read = runHeadless({"read", "--port", sim.device()});
        QCOMPARE(read.status, 2);
        QVERIFY2(read.err.contains("Another program is using this port: a terminal program, a "
                                   "modem manager or a second copy of this tool. Close it, then "
                                   "run the command again.\n"),
                 qPrintable(read.err));
        QVERIFY(!read.err.contains("press Open"));
    }

    // On a terminal the bar is drawn in place; a job that is done leaves it full.
    void theProgressBarReachesItsEnd() {
        PtyPair terminal;
        QVERIFY2(terminal.ok(), "no pseudo-terminal");
        SimProcess sim;
        QProcess read;
        read.setStandardErrorFile(QString::fromStdString(terminal.path()));
        read.start(QStringLiteral(KT730_CONFIG_PATH),
                   {"read", "--port", sim.device(), "-o", "/dev/null"});
        QVERIFY(read.waitForFinished(60000));
        QCOMPARE(read.exitCode(), 0);
        const QString shown = QString::fromStdString(terminal.read(2000, 1 << 16));
        const QRegularExpression full(QStringLiteral("\\r\\[#{24}\\] (\\d+)/\\1 done *\\n$"));
        QVERIFY2(full.match(shown).hasMatch(), qPrintable(shown));
    }

    void aDryRunEndsWithASummary() {
        SimProcess a({"--preset", "3"});
        SimProcess b;
        QTemporaryDir dir;
        const QString file = dir.filePath("a.json");
        QCOMPARE(runHeadless({"read", "--port", a.device(), "-o", file}).status, 0);
        const HeadlessRun differs = runHeadless({"write", file, "--port", b.device(), "--dry-run"});
        QCOMPARE(differs.status, 1);
        const int lines = int(differs.out.split('\n', Qt::SkipEmptyParts).size());
        const QRegularExpression summary(QStringLiteral(
            "kt730-config write: dry run: (\\d+) settings differ, to be written with \\d+ set "
            "commands?; nothing was sent\n$"));
        const auto match = summary.match(differs.err);
        QVERIFY2(match.hasMatch(), qPrintable(differs.err));
        QCOMPARE(match.captured(1).toInt(), lines);

        const HeadlessRun same = runHeadless({"write", file, "--port", a.device(), "--dry-run"});
        QCOMPARE(same.status, 0);
        QVERIFY2(same.err.endsWith("kt730-config write: dry run: the module already holds these "
                                   "settings; nothing was sent\n"),
                 qPrintable(same.err));
    }
};

QTEST_GUILESS_MAIN(CliFilesTest)
#include "cli_files_test.moc"
