// The commissioning record from the command line against simulators: the module as found in the
// three formats (content read back, the PDF with pdftotext), a check that fails on a skewed
// register, the record of a write (done and refused), and bad input refused before anything is
// sent, with no file left behind.
#include <sys/stat.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "support/file_text.h"
#include "support/headless_run.h"
#include "support/sim_process.h"

using kt730::testing::HeadlessRun;
using kt730::testing::runHeadless;
using kt730::testing::SimProcess;

namespace {

using kt730::testing::fileText;

// An unreadable or missing file gives an empty object, so the lookups that follow yield null
// values and the comparisons fail rather than crash.
QJsonObject jsonFile(const QString& path) {
    return QJsonDocument::fromJson(fileText(path)).object();
}

// The PDF's text, its words separated by single blanks.
QString pdfText(const QString& path) {
    // Runs pdftotext with its text written to stdout ("-"). If it does not finish within 30 s, or
    // cannot be started, the result is an empty string, and every contains() check on it fails.
    QProcess process;
    process.start("pdftotext", {"-layout", path, "-"});
    if (!process.waitForFinished(30000)) return {};
    // simplified() collapses the column spacing that -layout produces, so a label and its value
    // match as one phrase such as "Tag FT-101".
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

// Linear search of the record's {path, value} array; the first match wins. With no match the empty
// object makes ["value"] null, so a string comparison sees an empty string.
QJsonObject findPath(const QJsonArray& settings, const QString& path) {
    for (const auto& item : settings) {
        if (item.toObject()["path"].toString() == path) return item.toObject();
    }
    return {};
}

}  // namespace

class CliRecordTest : public QObject {
    Q_OBJECT

  private slots:
    // The same engineer's fields go into all three runs; the angle brackets and the newline test
    // escaping in HTML and round-tripping in JSON.
    void theModuleAsFoundInThreeFormats() {
        SimProcess sim;
        QVERIFY(!sim.device().isEmpty());
        QTemporaryDir dir;
        const QStringList fields{"--site", "Pump station <North>", "--tag",
                                 "FT-101", "--engineer",           "A. Engineer",
                                 "--note", "Loop checked\nby hand"};
        const QStringList common =
            QStringList{"record", "--port", sim.device(), "--baud", "115200"} + fields;

        const QString json = dir.filePath("record.json");
        HeadlessRun run =
            runHeadless(common + QStringList{"-o", json, "--hart-scan", "--check-rounds", "2"});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        // The record goes only to the file named by -o; nothing is printed.
        QVERIFY(run.out.isEmpty());
        const QJsonObject record = jsonFile(json);
        QCOMPARE(record["format"].toString(), QString("kt730-commissioning-record"));
        QCOMPARE(record["version"].toInt(), 1);
        QVERIFY(record["module"].toString().startsWith("QV:KT730-T-B-2"));
        // Only the year is compared, the first four characters of the ISO date, so the test holds
        // at any time of day.
        QVERIFY(record["made_at"].toString().startsWith(
            QDate::currentDate().toString(Qt::ISODate).left(4)));
        QCOMPARE(record["line"].toObject()["baud"].toInt(), 115200);
        QCOMPARE(record["engineer"].toObject()["site"].toString(), QString("Pump station <North>"));
        QCOMPARE(record["engineer"].toObject()["note"].toString(),
                 QString("Loop checked\nby hand"));
        QCOMPARE(record["identity"].toObject()["modbus_slave_address"].toInt(), 1);
        const QJsonObject mode = findPath(record["as_found"].toArray(), "system.operating_mode");
        QCOMPARE(mode["value"].toString(), QString("transparent"));
        const QJsonArray instruments = record["instruments"].toArray();
        QCOMPARE(instruments.size(), 1);
        QCOMPARE(instruments[0].toObject()["polling_address"].toInt(), 0);
        const QJsonObject check = record["check"].toObject();
        QCOMPARE(check["rounds"].toInt(), 2);
        QCOMPARE(check["result"].toString(), QString("pass"));
        // The first slot's five variables each pass, and each was read in both rounds, matching
        // --check-rounds 2.
        const QJsonArray variables = check["slots"].toArray()[0].toObject()["variables"].toArray();
        QCOMPARE(variables.size(), 5);
        for (const auto& v : variables) {
            QCOMPARE(v.toObject()["result"].toString(), QString("pass"));
            QCOMPARE(v.toObject()["rounds_read"].toInt(), 2);
        }
        // A record command writes nothing to the module, so its record has a null write.
        QVERIFY(record["write"].isNull());

        const QString html = dir.filePath("record.html");
        run = runHeadless(common + QStringList{"-o", html});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        const QByteArray page = fileText(html);
        QVERIFY(page.startsWith("<!DOCTYPE html>"));
        // The site's angle brackets become entities, and the note's newline becomes a <br>.
        QVERIFY(page.contains("<td>Pump station &lt;North&gt;</td>"));
        QVERIFY(page.contains("<td>Loop checked<br>by hand</td>"));
        QVERIFY(page.contains("<td>system.operating_mode</td><td>transparent</td>"));
        QVERIFY(!page.contains("HART instruments"));  // not asked for

        const QString pdf = dir.filePath("record.pdf");
        // One check round here, so the PDF reports each variable as "pass 1 of 1".
        run = runHeadless(common + QStringList{"-o", pdf, "--check-rounds", "1"});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QVERIFY(fileText(pdf).startsWith("%PDF-"));
        const QString text = pdfText(pdf);
        // In the PDF text the site appears with its literal angle brackets, since only the HTML
        // escapes them.
        for (const char* part :
             {"Commissioning record", "Site Pump station <North>", "Tag FT-101",
              "Engineer A. Engineer", "system.operating_mode transparent",
              "HART against Modbus check: pass", "PV m3/h pass 1 of 1", "Page 1 of "}) {
            QVERIFY2(text.contains(QString::fromUtf8(part)), part);
        }
        // Only the three records: no file left beside them.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);
    }

    // A register published 10 % off fails its variable and the check: exit status 1, with the
    // record written.
    void aSkewedRegisterFailsTheCheck() {
        // PV is published 10 % off, so the check fails with exit status 1. That is distinct from
        // the status 2 that refusals give, and the record is still written.
        SimProcess sim({"--skew", "PV:1.1"});
        QTemporaryDir dir;
        const QString json = dir.filePath("record.json");
        const HeadlessRun run = runHeadless({"record", "--port", sim.device(), "--baud", "115200",
                                             "-o", json, "--check-rounds", "2"});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains("the check did not pass"), qPrintable(run.err));
        const QJsonObject check = jsonFile(json)["check"].toObject();
        QCOMPARE(check["result"].toString(), QString("fail"));
        const QJsonArray variables = check["slots"].toArray()[0].toObject()["variables"].toArray();
        QCOMPARE(variables[0].toObject()["result"].toString(), QString("pass"));  // Current
        QCOMPARE(variables[1].toObject()["variable"].toString(), QString("PV"));
        QCOMPARE(variables[1].toObject()["result"].toString(), QString("fail"));
        // Both rounds differed, so the skew is not a one-off disagreement between reads.
        QCOMPARE(variables[1].toObject()["rounds_differing"].toInt(), 2);
    }

    // Every case runs against a live simulator yet must leave stderr without "Reading" and the
    // folder empty, hidden files included. Each case is checked in turn, so no case can hide a
    // file left by an earlier one.
    void badInputIsRefusedBeforeAnythingIsSent() {
        SimProcess sim;
        QTemporaryDir dir;
        struct Case {
            QStringList options;
            QString message;
        };
        // "-" is refused like any name without an extension, so standard output cannot take the
        // record. The missing folder is refused before the module is read.
        const Case cases[] = {
            {{"-o", dir.filePath("record.txt")},
             "record.txt' does not end in .pdf, .html or .json, which choose the record's "
             "format"},
            {{"-o", dir.filePath("record")}, "does not end in .pdf, .html or .json"},
            {{"-o", "-"}, "'-' does not end in .pdf, .html or .json"},
            {{}, "give the record's file with -o FILE (.pdf, .html or .json)"},
            {{"-o", dir.filePath("no/such/folder/record.pdf")},
             "cannot write " + dir.filePath("no/such/folder/record.pdf")},
            {{"-o", dir.filePath("r.json"), "--check-rounds", "x"},
             "--check-rounds x: give a whole number from 1 to 1000"},
            {{"-o", dir.filePath("r.json"), "--check-rounds", "0"},
             "--check-rounds 0: give a whole number from 1 to 1000"},
            {{"-o", dir.filePath("r.json"), "--tolerance", "-1"}, "--tolerance -1: give a number"},
            {{"-o", dir.filePath("r.json"), "extra"}, "unexpected argument 'extra'"},
        };
        for (const Case& c : cases) {
            const HeadlessRun run =
                runHeadless(QStringList{"record", "--port", sim.device()} + c.options);
            QCOMPARE(run.status, 2);
            QVERIFY2(run.err.contains(c.message), qPrintable(run.err));
            QVERIFY2(!run.err.contains("Reading"), qPrintable(run.err));  // nothing was asked
            QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        }
    }

    // A FIFO (or a device) under the record's name is refused at once, not opened: a FIFO would
    // wait for a reader.
    void aNameThatIsNoFileIsRefused() {
        SimProcess sim;
        QTemporaryDir dir;
        const QString fifo = dir.filePath("record.pdf");
        // The FIFO is named record.pdf so that the extension check passes and only the file-type
        // check can refuse it.
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        // This read's output is passed as standard input to each run below; the write is given "-"
        // as its file.
        const HeadlessRun read = runHeadless({"read", "--port", sim.device()});
        QCOMPARE(read.status, 0);
        for (const QStringList& command :
             {QStringList{"record", "--port", sim.device(), "-o", fifo},
              QStringList{"write", "-", "--port", sim.device(), "--record", fifo}}) {
            // Both the record's -o and the write's --record must refuse the FIFO with status 2,
            // before the module is asked anything.
            const HeadlessRun run = runHeadless(command, read.out.toUtf8());
            QCOMPARE(run.status, 2);
            QVERIFY2(run.err.contains("is not a regular file"), qPrintable(run.err));
            QVERIFY2(!run.err.contains("Reading"), qPrintable(run.err));
        }
    }

    // A module that does not answer: no record, and no file where it was to be.
    void aSilentModuleLeavesNoFile() {
        // Status 2, and the folder stays empty, hidden files included, so no half-made record is
        // left behind.
        SimProcess sim({"--silent"});
        QTemporaryDir dir;
        const HeadlessRun run =
            runHeadless({"record", "--port", sim.device(), "-o", dir.filePath("record.pdf")});
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains("no record was written"), qPrintable(run.err));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    void theRecordOfAWrite() {
        // The file is read from a preset source and written to a target that starts as it left the
        // factory, so there are settings to change.
        SimProcess source({"--preset", "7"});
        SimProcess target;
        QTemporaryDir dir;
        const QString file = dir.filePath("site.json");
        QCOMPARE(runHeadless({"read", "--port", source.device(), "-o", file}).status, 0);

        // A name the record cannot have stops the write before anything is sent.
        HeadlessRun run = runHeadless(
            {"write", file, "--port", target.device(), "--record", dir.filePath("write.doc")});
        QCOMPARE(run.status, 2);
        QVERIFY2(
            run.err.contains("--record " + dir.filePath("write.doc") + ": '" +
                             dir.filePath("write.doc") + "' does not end in .pdf, .html or .json"),
            qPrintable(run.err));
        QVERIFY2(run.err.contains("nothing was sent"), qPrintable(run.err));
        QVERIFY(!run.err.contains("Reading"));
        // The engineer's fields belong to a record.
        run = runHeadless({"write", file, "--port", target.device(), "--note", "n"});
        QCOMPARE(run.status, 2);
        QVERIFY2(
            run.err.contains("--note is a field of the write's record: give --record FILE too"),
            qPrintable(run.err));
        QVERIFY(!run.err.contains("Reading"));

        const QString json = dir.filePath("write.json");
        // A tag and a note are given but no site, so the record's site is null.
        run = runHeadless({"write", file, "--port", target.device(), "--record", json, "--tag",
                           "FT-101", "--note", "line 1\nline 2"});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QVERIFY2(run.err.contains("the record of the write is in " + json), qPrintable(run.err));
        const QJsonObject record = jsonFile(json);
        QCOMPARE(record["engineer"].toObject()["tag"].toString(), QString("FT-101"));
        QCOMPARE(record["engineer"].toObject()["note"].toString(), QString("line 1\nline 2"));
        QVERIFY(record["engineer"].toObject()["site"].isNull());
        const QJsonObject write = record["write"].toObject();
        QCOMPARE(write["file"].toString(), file);
        QCOMPARE(write["verdict"].toObject()["result"].toString(), QString("written"));
        QVERIFY(write["verdict"].toObject()["message"].toString().contains("read them back"));
        const QJsonArray changes = write["changes"].toArray();
        // Every change differs as found and matches the file as left, which means the settings
        // read back after the write held the file's values.
        QVERIFY(changes.size() > 5);
        QCOMPARE(write["settings_written"].toInt() > 0, true);
        for (const auto& item : changes) {
            const QJsonObject change = item.toObject();
            QVERIFY(change["as_found"] != change["in_file"]);
            QCOMPARE(change["as_left"], change["in_file"]);
            // Without --include-identity the line is not among them.
            QVERIFY(change["section"].toString() != "identity and line");
        }
        // As found is the factory module; as left holds the file's settings.
        const QJsonObject mode = findPath(record["as_found"].toArray(), "system.operating_mode");
        QCOMPARE(mode["value"].toString(), QString("transparent"));
        const QJsonObject polling =
            findPath(write["as_left"].toArray(), "system.meter_polling_interval_ms");
        const QJsonObject wanted =
            QJsonDocument::fromJson(fileText(file)).object()["system"].toObject();
        QCOMPARE(polling["value"].toInt(), wanted["meter_polling_interval_ms"].toInt());

        // Again: nothing differs, and the PDF says so.
        const QString pdf = dir.filePath("again.pdf");
        // The second write to the same target finds nothing to change; its PDF still lists the
        // settings as left.
        run = runHeadless({"write", file, "--port", target.device(), "--record", pdf});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains("Write: unchanged"), qPrintable(text));
        QVERIFY(text.contains("None: the module already held the file's settings."));
        QVERIFY(text.contains("Settings as left"));
    }

    // A write the module refuses still has its record: as found, what was to change, the verdict
    // with the reason, and the write's own exit status.
    void aRefusedWriteIsRecordedAsFailed() {
        // The target answers ERR to the DFOT command, so the write exits with status 2 but still
        // writes its HTML record. The record carries the reason, with the quotes escaped as &#39;,
        // and says the module was not read back.
        SimProcess source({"--preset", "11"});
        SimProcess target({"--refuse", "DFOT"});
        QTemporaryDir dir;
        const QString file = dir.filePath("site.json");
        QCOMPARE(runHeadless({"read", "--port", source.device(), "-o", file}).status, 0);
        const QString html = dir.filePath("write.html");
        const HeadlessRun run =
            runHeadless({"write", file, "--port", target.device(), "--record", html});
        QCOMPARE(run.status, 2);
        const QByteArray page = fileText(html);
        // On failure the first 2000 bytes of the page are printed, enough to see the heading.
        QVERIFY2(page.contains("<h2>Write: failed</h2>"), page.left(2000).constData());
        QVERIFY(page.contains("the module refused it, answering &#39;ERR&#39;"));
        QVERIFY(page.contains("The module was not read back after the write."));
    }
};

QTEST_GUILESS_MAIN(CliRecordTest)
#include "cli_record_test.moc"
