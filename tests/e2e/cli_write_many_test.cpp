// One configuration file written to several modules at once from the command line, against
// simulators: each port's summary line, the exit statuses, a failing port beside good ones, the
// dry run's blocks, the units file and its errors, Ctrl+C.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <tuple>

#include "support/file_text.h"
#include "support/headless_run.h"
#include "support/sim_process.h"

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#endif

using kt730::testing::HeadlessRun;
using kt730::testing::makeHeadless;
using kt730::testing::runHeadless;
using kt730::testing::SimProcess;

namespace {

using kt730::testing::fileText;

bool writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// The summary line of `port` on a write's stdout; empty when there is none.
QString summaryOf(const HeadlessRun& run, const QString& port) {
    for (const QString& line : run.out.split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(port + ": ") || line.startsWith(port + " [")) return line;
    }
    return {};
}

// The stderr lines that tell `port`'s progress, in order.
QStringList eventsOf(const HeadlessRun& run, const QString& port) {
    QStringList events;
    for (const QString& line : run.err.split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith("kt730-config write: " + port + ": ")) events << line;
    }
    return events;
}

}  // namespace

class CliWriteManyTest : public QObject {
    Q_OBJECT

  private slots:
    // One file to several modules at once: a good one is written and read back beside one that
    // refuses a command, one that never answers and one that does not exist; each gets its
    // summary line, none stops the others, and the exit status says that one failed.
    void severalModulesEachGetTheirSummary() {
        SimProcess a({"--preset", "11"});
        SimProcess good;
        SimProcess refusing({"--refuse", "DFOT"});
        SimProcess silent({"--silent"});
        QVERIFY(!a.device().isEmpty() && !good.device().isEmpty() && !refusing.device().isEmpty() &&
                !silent.device().isEmpty());
        QTemporaryDir dir;
        const QString file = dir.filePath("a.json");
        QCOMPARE(runHeadless({"read", "--port", a.device(), "-o", file}).status, 0);
        const QString missing = dir.filePath("no-such-port");

        const HeadlessRun write =
            runHeadless({"write", file, "--port", good.device(), "--port", refusing.device(),
                         "--port", silent.device(), "--port", missing});
        QCOMPARE(write.status, 2);
        QCOMPARE(write.out.count('\n'), 4);  // one line per port, nothing else
        const QRegularExpression written("^" + QRegularExpression::escape(good.device()) +
                                         ": written; \\d+ settings written; read back$");
        QVERIFY2(summaryOf(write, good.device()).contains(written), qPrintable(write.out));
        const QRegularExpression refused(
            "^" + QRegularExpression::escape(refusing.device()) +
            ": failed; \\d+ of \\d+ settings written; not read back; device slot "
            "\\d: value formats \\(DFOT[0-4]\\): the module refused it, answering 'ERR'");
        QVERIFY2(summaryOf(write, refusing.device()).contains(refused), qPrintable(write.out));
        QVERIFY2(summaryOf(write, silent.device())
                     .startsWith(silent.device() + ": unreachable; nothing written; Reading the "
                                                   "identification: "),
                 qPrintable(write.out));
        QVERIFY2(summaryOf(write, missing).startsWith(missing + ": unreachable; nothing written; "),
                 qPrintable(write.out));
        QVERIFY2(summaryOf(write, missing).contains("No such file or directory"),
                 qPrintable(write.out));
        // Progress stays readable with several writes at once: whole lines, each naming its port.
        QVERIFY(!write.err.contains('\r'));
        for (const QString& line : write.err.split('\n', Qt::SkipEmptyParts)) {
            QVERIFY2(line.startsWith("kt730-config write: "), qPrintable(line));
        }
        QVERIFY(eventsOf(write, good.device()).size() > 14);
        QVERIFY2(write.err.endsWith("kt730-config write: 4 modules: 1 written, 1 failed, 2 "
                                    "unreachable\n"),
                 qPrintable(write.err));

        // The good module holds the file now (but its line and calibration, not asked for).
        const HeadlessRun again = runHeadless(
            {"write", file, "--port", good.device(), "--port", a.device(), "--dry-run"});
        QCOMPARE(again.status, 0);
        QVERIFY2(summaryOf(again, good.device()).startsWith(good.device() + ": unchanged; "),
                 qPrintable(again.out));
        QVERIFY2(summaryOf(again, a.device()).startsWith(a.device() + ": unchanged; "),
                 qPrintable(again.out));
    }

    // --record DIR/ with several ports: one record for each module that was read, named for its
    // port and holding what that module was given (its own slave address); a module never read
    // has none. A record file, not a folder, is refused before anything is sent.
    void eachPortGetsItsRecord() {
        SimProcess a({"--preset", "11"});
        SimProcess one;
        SimProcess two;
        SimProcess silent({"--silent"});
        QVERIFY(!a.device().isEmpty() && !one.device().isEmpty() && !two.device().isEmpty() &&
                !silent.device().isEmpty());
        QTemporaryDir dir;
        const QString file = dir.filePath("a.json");
        QCOMPARE(runHeadless({"read", "--port", a.device(), "-o", file}).status, 0);
        const QString units = dir.filePath("units.csv");
        QVERIFY(writeFile(units, ("port,slave_address,tag\n" + one.device() + ",21,pump-1\n" +
                                  two.device() + ",22,pump-2\n" + silent.device() + ",23,\n")
                                     .toUtf8()));
        QVERIFY(QDir(dir.path()).mkdir("records"));
        const QStringList ports = {"--port",     one.device(), "--port",
                                   two.device(), "--port",     silent.device()};

        HeadlessRun write =
            runHeadless(QStringList{"write", file, "--record", dir.filePath("one.json")} + ports);
        QCOMPARE(write.status, 2);
        QVERIFY2(write.err.contains("with several --port options, name a folder ending in /"),
                 qPrintable(write.err));
        QVERIFY(eventsOf(write, one.device()).isEmpty());

        // --tag names one module; each takes its tag from the units file instead.
        write = runHeadless(QStringList{"write", file, "--include-identity", "--units", units,
                                        "--record", dir.filePath("records") + "/", "--tag", "x"} +
                            ports);
        QCOMPARE(write.status, 2);
        QVERIFY2(write.err.contains("--tag names one module"), qPrintable(write.err));
        QVERIFY(eventsOf(write, one.device()).isEmpty());

        const QString folder = dir.filePath("records") + "/";
        write = runHeadless(QStringList{"write", file, "--include-identity", "--units", units,
                                        "--record", folder, "--record-format", "json", "--site",
                                        "North", "--engineer", "A. Engineer"} +
                            ports);
        QCOMPARE(write.status, 2);  // the silent one
        const QStringList made = QDir(folder).entryList(QDir::Files, QDir::Name);
        const auto recordName = [](QString port) {
            return port.remove(QRegularExpression("^/")).replace('/', '_') + ".json";
        };
        QCOMPARE(made, (QStringList{recordName(one.device()), recordName(two.device())}));
        for (const auto& [port, address, tag] :
             {std::tuple{one.device(), 21, "pump-1"}, std::tuple{two.device(), 22, "pump-2"}}) {
            const QJsonObject record =
                QJsonDocument::fromJson(fileText(folder + recordName(port))).object();
            QCOMPARE(record["format"].toString(), QString("kt730-commissioning-record"));
            // The engineer's fields for all, the tag of each port's row.
            const QJsonObject engineer = record["engineer"].toObject();
            QCOMPARE(engineer["site"].toString(), QString("North"));
            QCOMPARE(engineer["engineer"].toString(), QString("A. Engineer"));
            QCOMPARE(engineer["tag"].toString(), QString(tag));
            QVERIFY(engineer["note"].isNull());
            const QJsonObject verdict = record["write"].toObject()["verdict"].toObject();
            QCOMPARE(verdict["result"].toString(), QString("written"));
            bool addressChanged = false;
            for (const auto& item : record["write"].toObject()["changes"].toArray()) {
                const QJsonObject change = item.toObject();
                if (change["path"].toString().endsWith("modbus_slave_address")) {
                    addressChanged =
                        change["as_left"].toVariant().toString() == QString::number(address);
                }
            }
            QVERIFY2(addressChanged, qPrintable(port));
            QVERIFY2(
                write.err.contains("the record of the write is in " + folder + recordName(port)),
                qPrintable(write.err));
        }
    }

    // A dry run to several modules prints each port's differences under a line naming it, then
    // the summary; it sends nothing, so a second one prints the same.
    void dryRunShowsEachPortsChanges() {
        SimProcess a({"--preset", "3"});
        SimProcess factory;
        SimProcess same({"--preset", "3"});
        QTemporaryDir dir;
        const QString file = dir.filePath("a.json");
        QCOMPARE(runHeadless({"read", "--port", a.device(), "-o", file}).status, 0);
        const QStringList arguments = {"write",  file,          "--port",   factory.device(),
                                       "--port", same.device(), "--dry-run"};
        const HeadlessRun dry = runHeadless(arguments);
        QCOMPARE(dry.status, 1);
        const QStringList lines = dry.out.split('\n', Qt::SkipEmptyParts);
        const qsizetype first = lines.indexOf("--- " + factory.device());
        const qsizetype second = lines.indexOf("--- " + same.device());
        QVERIFY2(first == 0 && second > 1, qPrintable(dry.out));
        for (qsizetype k = first + 1; k < second; ++k) {
            QVERIFY2(lines[k].contains(" → "), qPrintable(lines[k]));
        }
        // The module that holds the file has an empty block; then one summary line each.
        QCOMPARE(lines.size(), second + 3);
        QVERIFY2(lines[second + 1].startsWith(factory.device() + ": differs; " +
                                              QString::number(second - first - 1) +
                                              " settings differ, to be written with "),
                 qPrintable(lines[second + 1]));
        QVERIFY2(lines[second + 1].endsWith("; nothing sent"), qPrintable(lines[second + 1]));
        QVERIFY2(lines[second + 2].startsWith(same.device() + ": unchanged; "),
                 qPrintable(lines[second + 2]));
        QCOMPARE(runHeadless(arguments).out, dry.out);
    }

    // --units gives each module its own slave address (and tag), written with the identity;
    // --jobs 1 writes them one after the other.
    void unitsGiveEachModuleItsAddress() {
        SimProcess one;
        SimProcess two;
        QTemporaryDir dir;
        const QString file = dir.filePath("factory.json");
        QCOMPARE(runHeadless({"read", "--port", one.device(), "-o", file}).status, 0);
        const QString units = dir.filePath("units.csv");
        QVERIFY(writeFile(units, ("port,slave_address,tag\n" + two.device() + ",22,\"pump, B\"\n" +
                                  one.device() + ",21,pump-A\n")
                                     .toUtf8()));
        const HeadlessRun write =
            runHeadless({"write", file, "--port", one.device(), "--port", two.device(), "--units",
                         units, "--include-identity", "--jobs", "1"});
        QVERIFY2(write.status == 0, qPrintable(write.out + write.err));
        QCOMPARE(
            summaryOf(write, one.device()),
            one.device() + " [pump-A, slave address 21]: written; 1 setting written; read back");
        QCOMPARE(
            summaryOf(write, two.device()),
            two.device() + " [pump, B, slave address 22]: written; 1 setting written; read back");
        // One at a time: the second port's first event comes after the first port's last.
        const qsizetype lastOfOne = write.err.lastIndexOf("kt730-config write: " + one.device());
        const qsizetype firstOfTwo = write.err.indexOf("kt730-config write: " + two.device());
        QVERIFY2(lastOfOne >= 0 && firstOfTwo > lastOfOne, qPrintable(write.err));
        for (const auto& [sim, address] : {std::pair{&one, 21}, std::pair{&two, 22}}) {
            const HeadlessRun read = runHeadless({"read", "--port", sim->device()});
            QCOMPARE(read.status, 0);
            QVERIFY2(read.out.contains("\"modbus_slave_address\": " + QString::number(address)),
                     qPrintable(read.out));
        }
    }

    // A file that changes the line the tool is on (RS485 A to 115200 baud, odd parity), written
    // with its identity to two modules at once: each port reopens at the new settings on its own
    // and is read back there.
    void eachPortReopensAtItsNewLine() {
        SimProcess a({"--preset", "7"});
        SimProcess one;
        SimProcess two;
        QTemporaryDir dir;
        const QString file = dir.filePath("a.json");
        QCOMPARE(runHeadless({"read", "--port", a.device(), "-o", file}).status, 0);
        QVERIFY(fileText(file).contains("\"baud\": 115200"));
        const HeadlessRun write = runHeadless(
            {"write", file, "--port", one.device(), "--port", two.device(), "--include-identity"});
        QVERIFY2(write.status == 0, qPrintable(write.out + write.err));
        for (const SimProcess* sim : {&one, &two}) {
            QVERIFY2(summaryOf(write, sim->device()).endsWith(" settings written; read back"),
                     qPrintable(write.out));
            QVERIFY2(eventsOf(write, sim->device())
                         .contains("kt730-config write: " + sim->device() +
                                   ": the module's port now runs at 115200 baud; reopening there "
                                   "to read it back"),
                     qPrintable(write.err));
            const HeadlessRun same = runHeadless(
                {"diff", file, "port:" + sim->device(), "--baud", "115200", "--parity", "odd"});
            // Everything but the calibration, which was not asked for, is the file's now.
            QVERIFY2(same.status == 0 || same.status == 1, qPrintable(same.err));
            for (const QString& line : same.out.split('\n', Qt::SkipEmptyParts)) {
                QVERIFY2(line.startsWith("calibration."), qPrintable(line));
            }
        }
    }

#ifndef _WIN32
    // A device server that never answers the connection holds none of the other modules up: the
    // good one is written while the connect waits out its 5 s. (A loopback listener whose queue is
    // full drops the connect's SYN, so it hangs as a dead server's does.)
    void aServerThatDoesNotAnswerHoldsNoneUp() {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0);
        QVERIFY(::listen(listener, 0) == 0);
        QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0);
        std::vector<int> queued;  // never accepted, so the queue stays full
        for (int k = 0; k < 2; ++k) {
            queued.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
            ::connect(queued.back(), reinterpret_cast<sockaddr*>(&address), length);
        }
        const QString dead = QStringLiteral("tcp://127.0.0.1:%1").arg(ntohs(address.sin_port));

        // The good module differs in one setting only, so that its write is short.
        SimProcess good;
        QVERIFY(!good.device().isEmpty());
        QTemporaryDir dir;
        const QString file = dir.filePath("good.json");
        QCOMPARE(runHeadless({"read", "--port", good.device(), "-o", file}).status, 0);
        QJsonObject config = QJsonDocument::fromJson(fileText(file)).object();
        QJsonObject system = config["system"].toObject();
        system["meter_polling_interval_ms"] = system["meter_polling_interval_ms"].toInt() + 20;
        config["system"] = system;
        QVERIFY(writeFile(file, QJsonDocument(config).toJson()));
        const HeadlessRun write =
            runHeadless({"write", file, "--port", dead, "--port", good.device()});
        for (const int fd : queued) ::close(fd);
        ::close(listener);

        QCOMPARE(write.status, 2);
        QVERIFY2(summaryOf(write, dead).startsWith(dead + ": unreachable; nothing written; "),
                 qPrintable(write.out));
        QVERIFY2(summaryOf(write, dead).contains("no connection within 5 s"),
                 qPrintable(write.out));
        QVERIFY2(summaryOf(write, good.device()).startsWith(good.device() + ": written; "),
                 qPrintable(write.out));
        // The good module's write ended before the dead server's connect gave up.
        const QStringList goodEvents = eventsOf(write, good.device());
        QVERIFY(!goodEvents.isEmpty());
        const qsizetype goodEnd = write.err.indexOf(goodEvents.last());
        const qsizetype deadEnd = write.err.indexOf("kt730-config write: " + dead + ": ");
        QVERIFY2(goodEnd >= 0 && deadEnd > goodEnd, qPrintable(write.err));
    }

    // Ctrl+C in the middle of a write to several modules cancels each after its exchange in
    // flight; a port not started yet (--jobs 1) ends cancelled, and the status says so.
    void ctrlCCancelsEveryWrite() {
        SimProcess a({"--preset", "7"});
        SimProcess one;
        SimProcess two;
        QTemporaryDir dir;
        const QString file = dir.filePath("a.json");
        QCOMPARE(runHeadless({"read", "--port", a.device(), "-o", file}).status, 0);
        QProcess process;
        makeHeadless(process);
        process.setReadChannel(QProcess::StandardError);
        process.start(QStringLiteral(KT730_CONFIG_PATH), {"write", file, "--port", one.device(),
                                                          "--port", two.device(), "--jobs", "1"});
        QVERIFY(process.waitForStarted(10000));
        const QString writing = "kt730-config write: " + one.device() + ": Writing ";
        QString err;
        while (!err.contains(writing) && process.waitForReadyRead(10000)) {
            err += QString::fromLocal8Bit(process.readAllStandardError());
        }
        QVERIFY2(err.contains(writing), qPrintable(err));
        ::kill(static_cast<pid_t>(process.processId()), SIGINT);
        QVERIFY(process.waitForFinished(30000));
        err += QString::fromLocal8Bit(process.readAllStandardError());
        const HeadlessRun run{process.exitCode(),
                              QString::fromLocal8Bit(process.readAllStandardOutput()), err};
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains("cancelling every write after its exchange in flight"),
                 qPrintable(run.err));
        QVERIFY2(summaryOf(run, one.device()).startsWith(one.device() + ": cancelled; "),
                 qPrintable(run.out));
        QVERIFY2(summaryOf(run, one.device()).contains("cancelled after "), qPrintable(run.out));
        QCOMPARE(summaryOf(run, two.device()),
                 two.device() +
                     ": cancelled; nothing written; not read back; not started: "
                     "cancelled");
        QVERIFY(eventsOf(run, two.device()).isEmpty());
    }
#endif

    // A units file or an option that cannot be used is refused before any port is opened: a
    // clear message, exit status 2, and no progress of any port. %1 and %2 stand for the two
    // modules' ports, %3 for the first one's name under /dev (pts/3), which the port opens too.
    void badUnitsAreRefusedBeforeAnythingIsSent_data() {
        QTest::addColumn<QByteArray>("units");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message");
        const QStringList both = {"--include-identity"};
        QTest::newRow("a port not given") << QByteArray(
                                                 "port,slave_address\n%1,5\n%2,6\n/dev/"
                                                 "ttyUSB9,7\n")
                                          << both
                                          << "line 4: the port /dev/ttyUSB9 is not among the "
                                             "--port options";
        QTest::newRow("a port missing") << QByteArray("port,slave_address\n%1,5\n") << both
                                        << "the port %2 has no line in the units file";
        QTest::newRow("a port twice") << QByteArray("port,slave_address\n%1,5\n%2,6\n%1,7\n")
                                      << both << "line 4: the port %1 is already on line 2";
        QTest::newRow("a bad address") << QByteArray("port,slave_address\n%1,5\n%2,248\n") << both
                                       << "line 3: slave_address '248' is not a whole number in "
                                          "1..247";
        QTest::newRow("no header")
            << QByteArray("%1,5\n%2,6\n") << both << "line 1: unknown column '%1'";
        QTest::newRow("too large") << QByteArray("port,slave_address\n") + QByteArray(70000, ' ')
                                   << both << "the file is larger than 64 KiB";
        QTest::newRow("without the identity")
            << QByteArray("port,slave_address\n%1,5\n%2,6\n") << QStringList()
            << "written only with --include-identity";
        QTest::newRow("--only leaves the identity out")
            << QByteArray("port,slave_address\n%1,5\n%2,6\n")
            << QStringList{"--include-identity", "--only", "system"} << "which --only leaves out";
        QTest::newRow("a port given twice")
            << QByteArray("port,slave_address\n%1,5\n%2,6\n")
            << QStringList{"--include-identity", "--port", "%1"} << "--port %1 is given twice";
        QTest::newRow("one port by two names") << QByteArray("port,slave_address\n%1,5\n%2,6\n")
                                               << QStringList{"--include-identity", "--port", "%3"}
                                               << "--port %3 is the same port as --port %1";
        QTest::newRow("no units file") << QByteArray() << both << "cannot read the units file";
        QTest::newRow("--jobs 0") << QByteArray("port,slave_address\n%1,5\n%2,6\n")
                                  << QStringList{"--include-identity", "--jobs", "0"}
                                  << "--jobs 0: how many modules at once";
    }
    void badUnitsAreRefusedBeforeAnythingIsSent() {
        QFETCH(QByteArray, units);
        QFETCH(QStringList, options);
        QFETCH(QString, message);
        SimProcess one;
        SimProcess two;
        QTemporaryDir dir;
        const QString file = dir.filePath("factory.json");
        QCOMPARE(runHeadless({"read", "--port", one.device(), "-o", file}).status, 0);
        const QString path = dir.filePath("units.csv");
        if (!units.isEmpty()) {
            QVERIFY(writeFile(path, QString::fromUtf8(units)
                                        .replace("%1", one.device())
                                        .replace("%2", two.device())
                                        .toUtf8()));
        }
        QStringList arguments = {"write",  file,         "--port",  one.device(),
                                 "--port", two.device(), "--units", path};
        for (const QString& option : options) {
            arguments << QString(option)
                             .replace("%1", one.device())
                             .replace("%3",
                                      QString(one.device()).remove(QRegularExpression("^/dev/")));
        }
        const HeadlessRun write = runHeadless(arguments);
        QCOMPARE(write.status, 2);
        const QString expected =
            QString(message)
                .replace("%1", one.device())
                .replace("%2", two.device())
                .replace("%3", QString(one.device()).remove(QRegularExpression("^/dev/")));
        QVERIFY2(write.err.contains(expected), qPrintable(write.err));
        QVERIFY(write.out.isEmpty());
        QVERIFY2(eventsOf(write, one.device()).isEmpty() && eventsOf(write, two.device()).isEmpty(),
                 qPrintable(write.err));
    }
};

QTEST_GUILESS_MAIN(CliWriteManyTest)
#include "cli_write_many_test.moc"
