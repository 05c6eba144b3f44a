// The commissioning record as a PDF, read back with pdftotext (poppler-utils): A4 pages with
// "Page N of M", every part's text, the engineer's fields as text (never markup), and no table row
// on a page without its table's column heads above it.
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <string>

#include "cli/subcommand.h"
#include "record/record_print.h"

using namespace kt730::record;

namespace {

// A record long enough for several pages: a write, with the settings as found and as left.
CommissioningRecord writeRecord() {
    CommissioningRecord r;
    r.madeAt = "2026-03-04T10:11:12+01:00";
    r.toolVersion = "6.0.0";
    r.line = {"/dev/ttyUSB0", 9600, "none"};
    // The site holds angle brackets, an ampersand and double quotes; pagesReadBack expects them
    // back exactly as typed, which shows the field is drawn as text and not read as markup.
    r.engineer.site = "Plant <b>North</b> & \"South\"";
    r.engineer.tag = "FT-101";
    // The newline must split the note into two lines on the page; the text check looks for each
    // half on its own.
    r.engineer.note = "First line\nSecond line";
    r.asFound.identification = "QV:KT730-T-B-2,V1.00";
    kt730::find::ScanEntry e;
    e.address = 0;
    // The instruments table prints these numbers in decimal with hex in parentheses, so the
    // expected text reads "38 (0x26) 6 (0x06) 66051 FT-101".
    e.manufacturer = 0x26;
    e.deviceType = 6;
    e.deviceId = 66051;
    e.tag = "FT-101";
    r.instruments = std::vector<kt730::find::ScanEntry>{e};
    WriteRecord w;
    w.file = "pump.json";
    w.target = r.asFound;
    // Only variable1 differs between as-found and target, so plannedChanges gives the single
    // change that the message counts. Because asLeft is copied from target below, the checked row
    // carries 2.500 twice.
    w.target.coefficients.variable1 = "2.500";
    w.changes = plannedChanges(r.asFound, w.target, {});
    w.asLeft = w.target;
    w.written = 1;
    w.verdict = WriteVerdict::Written;
    w.message = "wrote 1 setting and read it back";
    r.write = w;
    return r;
}

// Returns the tool's standard output, or an empty string if it does not finish within 30 seconds
// or exits non-zero. Callers then fail on the empty text rather than on a process error.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

class RecordPdfTest : public QObject {
    Q_OBJECT

  private slots:
    void pagesReadBack() {
        // A missing pdftotext fails the test instead of skipping it, so a machine without
        // poppler-utils cannot pass silently.
        if (QStandardPaths::findExecutable("pdftotext").isEmpty()) {
            QFAIL("pdftotext is missing: scripts/setup.sh installs poppler-utils");
        }
        QTemporaryDir dir;
        const QString path = dir.filePath("record.pdf");
        // The negation expects saveRecord to return a value that converts to false when the save
        // succeeds.
        QVERIFY(!saveRecord(writeRecord(), path.toStdString()));

        const QString info = run("pdfinfo", {path});
        // A4 in points is 595 by 842; the pattern lets the width carry a fraction.
        QVERIFY2(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 842")),
                 qPrintable(info));
        const QRegularExpressionMatch pagesLine =
            QRegularExpression("Pages:\\s+(\\d+)").match(info);
        QVERIFY(pagesLine.hasMatch());
        const int pages = pagesLine.captured(1).toInt();
        // At least three pages, so the page numbering and the column-head check below are tested
        // across page breaks.
        QVERIFY2(pages >= 3, qPrintable(info));

        const QString text = run("pdftotext", {"-layout", path, "-"});
        // pdftotext ends each page with a form feed, and SkipEmptyParts drops the empty piece
        // after the last one. The count of pieces can then be compared with pdfinfo's page count.
        const QStringList pageTexts = text.split('\f', Qt::SkipEmptyParts);
        QCOMPARE(pageTexts.size(), pages);
        for (int p = 0; p < pages; ++p) {
            // Each page needs both its own "Page N of M" footer with the full total and the
            // record's title with the tag.
            QVERIFY2(pageTexts[p].contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages)),
                     qPrintable(pageTexts[p]));
            QVERIFY(pageTexts[p].contains("Commissioning record of a write: FT-101"));
        }
        // simplified collapses the layout spacing and the line breaks into single spaces, so the
        // expected strings below can span table columns with one space each.
        const QString simple = text.simplified();
        for (const char* part :
             {"Commissioning record of a write", "Made at 2026-03-04T10:11:12+01:00",
              "Module QV:KT730-T-B-2,V1.00", "Site Plant <b>North</b> & \"South\"", "First line",
              "Second line", "Result written: wrote 1 setting and read it back",
              "coefficients.variable_1 0.001 2.500 2.500", "38 (0x26) 6 (0x06) 66051 FT-101",
              "Settings as found", "Settings as left", "devices[4].parse_format.variables[3]"}) {
            // Passing the part as the message names the piece that is missing.
            QVERIFY2(simple.contains(QString::fromUtf8(part)), part);
        }
        // No row of settings stands on a page without its column heads above it.
        const QRegularExpression row(
            "^\\s*(system|coefficients|devices|monitoring|current_"
            "outputs|calibration|production)[.\\[]");
        // A row is a line that starts with a settings path in one of these sections, followed by
        // "." or "[". A head is a line starting with "Setting ". headed is reset on each page, so
        // a page must show the heads before its first row.
        for (int p = 0; p < pages; ++p) {
            bool headed = false;
            for (const QString& line : pageTexts[p].split('\n')) {
                // Once set, headed stays true for the rest of the page, even if a later table
                // begins on it.
                if (line.trimmed().startsWith("Setting ")) headed = true;
                if (row.match(line).hasMatch()) {
                    QVERIFY2(headed,
                             qPrintable(QStringLiteral("page %1: %2").arg(p + 1).arg(line)));
                }
            }
        }
    }

    // A command line that makes a PDF runs under a QGuiApplication; the others need none.
    void theCommandLineSaysWhenItDrawsPages() {
        struct Case {
            QStringList arguments;
            bool pages;
        };
        const QStringList options{"-o", "--output"};
        // Cases that count as a PDF: a separate value, the --output= form, the attached -oVALUE
        // form, and an upper-case suffix. Cases that do not: another suffix, a .pdf that belongs
        // to a different option (--note), an -o with no value, and an -o after "--".
        const Case cases[] = {
            {{"kt730-config", "record", "-o", "r.pdf"}, true},
            {{"kt730-config", "record", "--output", "R.PDF"}, true},
            {{"kt730-config", "record", "--output=r.pdf"}, true},
            {{"kt730-config", "record", "-or.pdf"}, true},
            {{"kt730-config", "record", "-o", "r.json"}, false},
            {{"kt730-config", "record", "--note", "r.pdf", "-o", "r.html"}, false},
            {{"kt730-config", "record", "-o"}, false},
            {{"kt730-config", "record", "--", "-o", "r.pdf"}, false},
        };
        for (const Case& c : cases) {
            // The joined command line names the failing case.
            QVERIFY2(kt730::cli::optionValueEndsWith(c.arguments, options, ".pdf") == c.pages,
                     qPrintable(c.arguments.join(' ')));
        }
    }
};

QTEST_MAIN(RecordPdfTest)
#include "record_pdf_test.moc"
