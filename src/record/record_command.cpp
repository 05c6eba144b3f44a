/*
 * Implements the `record` subcommand and the maker that `write --record` uses. run validates every
 * option first, then claims the output file through checkOutput before the line is opened, so a
 * bad name fails without touching the module. It then runs a RecordJob on the headless line and
 * builds the CommissioningRecord from the job, the line used and the engineer's fields. recordFile
 * renders that record, and it is written through the OutputFile that checkOutput left open.
 * writeRecordMaker splits the same work into a path check and a make step that builds the record
 * from a write's account, and drawsPages answers from the raw arguments whether a PDF is asked
 * for.
 */
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <cmath>
#include <cstdio>
#include <limits>

#include "cli/headless_line.h"
#include "cli/line_options.h"
#include "cli/run_job.h"
#include "link/output_file.h"
#include "link/qt_clock.h"
#include "record/record_cli.h"
#include "record/record_format.h"
#include "record/record_job.h"
#include "record/record_print.h"

namespace kt730::record {

namespace {

// Names the command in every complaint, in the headless session and in the job run.
const QString kName = QStringLiteral("record");
// Turns --relative-tolerance from percent into a fraction and bounds it, so 0.1 becomes 0.001.
constexpr double kPercent = 100.0;

// The local time now in RFC 3339, to the second, with its offset from UTC.
std::string now() {
    QDateTime at = QDateTime::currentDateTime();
    // Integer division drops the milliseconds, so 12:34:56.789 is stamped as 12:34:56.
    at.setMSecsSinceEpoch(at.toMSecsSinceEpoch() / 1000 * 1000);
    // Fixing the current offset keeps the wall-clock time, and the ISO text then carries that
    // offset.
    return at.toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODate).toStdString();
}

// Whether a record can be made at `path`, before anything is read from the module: the message
// when not. `out`, when given, is left open on the file's place.
std::optional<std::string> checkOutput(const std::string& path, OutputFile& out) {
    // The ending is tested first, so an unknown format is reported before the file system is
    // touched.
    const auto format = formatOf(path);
    if (!format) return unknownFormatMessage(path);
    // Only PDF needs page drawing, which canDrawPages reports; HTML and JSON are made without it.
    if (*format == RecordFormat::Pdf && !canDrawPages()) {
        return "the PDF needs Qt's fonts, which this run of the program did not start";
    }
    // A device, FIFO or socket at the path is refused before open is tried on it.
    if (const auto error = notAFileMessage(path)) return error;
    // An error from open is returned as it is; on success, out holds the place until write and
    // finish, or until discard.
    if (const auto error = out.open(path)) return *error;
    // The kind is checked again after open because something other than a regular file may have
    // appeared between the checks, and any kind but Replaced is discarded and refused.
    if (out.kind() != OutputKind::Replaced) {  // it became one meanwhile
        out.discard();
        // notAFileMessage usually names the cause; the fallback covers a path that it lets pass.
        return notAFileMessage(path).value_or("'" + path + "' is not a regular file");
    }
    return std::nullopt;
}

// An unset option gives nullopt, and a set one keeps its text even when empty, unlike the dialog's
// fields, which are trimmed and blanked.
std::optional<std::string> optionText(const QCommandLineParser& parser,
                                      const QCommandLineOption& option) {
    if (!parser.isSet(option)) return std::nullopt;
    return parser.value(option).toStdString();
}

// Returns the exit status: kExitDone, kExitDifferences when a requested check failed, or
// kExitError for any usage or run error, in which case no record is written.
int run(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Writes the module's commissioning record as found to FILE, in the format its name ends "
        "in: .pdf (A4 pages), .html (one self-contained file) or .json "
        "(kt730-commissioning-record). It holds the date and time, this tool's version, the "
        "module's version text, its identity and line, every setting by the configuration "
        "file's names and units, the engineer's fields, and, when asked, the HART instruments "
        "and a check of their values against the module's registers. Exit status 0 when "
        "written, 1 when written and the check did not pass, 2 on an error (no file is made).");
    const QCommandLineOption help = parser.addHelpOption();
    const cli::LineOptions line(parser);
    const QCommandLineOption output(
        QStringList{"o", "output"},
        "Write the record to FILE (required); its ending (.pdf, .html, .json) chooses the "
        "format. An old file is replaced whole, or left as it was.",
        "FILE");
    const QCommandLineOption site("site", "The site the module serves, for the record.", "TEXT");
    const QCommandLineOption tag("tag", "The module's tag on the site, for the record.", "TEXT");
    const QCommandLineOption engineer("engineer", "Who commissioned it, for the record.", "TEXT");
    const QCommandLineOption note("note", "A note for the record (line breaks are kept).", "TEXT");
    const QCommandLineOption hartScan(
        "hart-scan",
        "Also list the HART instruments at polling addresses 0-15 (the module must be in "
        "transparent mode).");
    // kMostCheckRounds is put into the help text so that it matches the range enforced below.
    const QCommandLineOption checkRounds(
        "check-rounds",
        "Also check each enabled device slot's registers against the instrument at the polling "
        "address of its number, N rounds (1-" +
            QString::number(kMostCheckRounds) +
            "): each variable passes or fails as the trend compares them.",
        "N");
    // The default is set on the option itself, so parser.value returns it when the option is
    // absent.
    const QCommandLineOption tolerance(
        "tolerance",
        "The check's tolerance, in the Modbus value's unit (default 0.01), as the trend's.", "X",
        "0.01");
    const QCommandLineOption relativeTolerance(
        "relative-tolerance",
        "The check's tolerance's share of the value, in percent (default 0.1), added to "
        "--tolerance.",
        "PCT", "0.1");
    // Help is added by addHelpOption; the record's own options are added here in one loop.
    for (const auto* option : {&output, &site, &tag, &engineer, &note, &hartScan, &checkRounds,
                               &tolerance, &relativeTolerance}) {
        parser.addOption(*option);
    }
    parser.addPositionalArgument("record", "This command.", "record");
    // A status means parsing ended the run, and it is returned as it is; nothing means go on.
    if (const auto status = cli::parseOrExit(parser, arguments, help)) return *status;
    // The subcommand's name is the first positional argument, so a second one is stray: `record
    // x.pdf` is refused and names -o.
    if (parser.positionalArguments().size() > 1) {
        cli::complain(kName, "unexpected argument '" +
                                 parser.positionalArguments().at(1).toStdString() +
                                 "' (write the record with -o FILE)");
        return cli::kExitError;
    }
    if (!parser.isSet(output)) {
        cli::complain(kName, "give the record's file with -o FILE (.pdf, .html or .json)");
        return cli::kExitError;
    }
    // encodeName gives the path in the file system's local encoding for the std::string file
    // functions; the raw option text is kept for messages.
    const std::string path = QFile::encodeName(parser.value(output)).toStdString();
    // Checked here as well as in checkOutput, so an unknown ending fails before the line options
    // are read.
    if (!formatOf(path)) {
        cli::complain(kName, unknownFormatMessage(path));
        return cli::kExitError;
    }
    RecordOptions options;
    options.hartScan = parser.isSet(hartScan);
    // Without the option, checkRounds keeps the RecordOptions default.
    if (parser.isSet(checkRounds)) {
        bool ok = false;
        options.checkRounds = parser.value(checkRounds).toInt(&ok);
        // The value must parse as an int within 1..kMostCheckRounds, so both 0 and 3.5 are
        // refused.
        if (!ok || options.checkRounds < 1 || options.checkRounds > kMostCheckRounds) {
            cli::complain(kName, "--check-rounds " + parser.value(checkRounds).toStdString() +
                                     ": give a whole number from 1 to " +
                                     std::to_string(kMostCheckRounds));
            return cli::kExitError;
        }
    }
    double percent = 0;
    // The absolute tolerance may range from 0 to the largest float, and the relative one from 0 to
    // 100 percent; on failure no message is added here.
    if (!cli::readNumberOption(kName, parser, tolerance, 0, std::numeric_limits<float>::max(),
                               options.tolerance.absolute) ||
        !cli::readNumberOption(kName, parser, relativeTolerance, 0, kPercent, percent)) {
        return cli::kExitError;
    }
    // Stored as a fraction, so --relative-tolerance 0.1 gives 0.001.
    options.tolerance.relative = percent / kPercent;
    // The line settings are read and validated before the output file's place is claimed.
    const cli::LineOptions::Read settings = line.read(parser);
    if (!settings.error.empty()) {
        cli::complain(kName, settings.error);
        return cli::kExitError;
    }

    // The file's place is taken before anything is sent: a name that cannot be written stops
    // here, and nothing is made there until the record is whole.
    OutputFile out;
    if (const auto error = checkOutput(path, out)) {
        cli::complain(kName, *error);
        return cli::kExitError;
    }
    // The session opens only after the file's place is held; a status from open ends the run.
    cli::HeadlessLine session(kName);
    if (const auto status = line.open(parser, session, kName)) return *status;
    QtClock clock;
    // now is passed as a callable rather than as a time, so the stamp is taken when the job asks
    // for it.
    RecordJob job(options, clock, QCoreApplication::applicationVersion().toStdString(), now);
    const cli::JobOutcome outcome = cli::runJob(kName, job, session.client());
    // Any end other than Done stops here, before anything is written to out.
    if (outcome.end != JobEnd::Done) {
        cli::complain(kName, outcome.message + "; no record was written");
        return cli::kExitError;
    }
    EngineerFields fields{optionText(parser, site), optionText(parser, tag),
                          optionText(parser, engineer), optionText(parser, note)};
    // The record joins the job's findings with the line that the session used and the engineer's
    // optional fields.
    const CommissioningRecord record = job.record(lineUsed(session.settings()), fields);
    std::string error;
    // formatOf cannot be empty here, because the ending was checked above.
    const auto bytes = recordFile(record, *formatOf(path), error);
    if (!bytes) {
        cli::complain(kName, "the record could not be made: " + error);
        return cli::kExitError;
    }
    // finish runs only when write succeeded, by the short-circuit ||, and whichever error came
    // first is reported.
    if (auto failed = out.write(*bytes); failed || (failed = out.finish())) {
        cli::complain(kName, *failed);
        return cli::kExitError;
    }
    // The success line goes to stderr, with the path as it was given.
    std::fprintf(stderr, "kt730-config record: the record is in %s\n",
                 qPrintable(parser.value(output)));
    // A record whose check failed is still written and ends with kExitDifferences; the message
    // names the case where no slot was enabled.
    if (record.check && !record.check->passed()) {
        std::fprintf(stderr, "kt730-config record: the check did not pass%s\n",
                     record.check->slotChecks.empty() ? ": no device slot is enabled" : "");
        return cli::kExitDifferences;
    }
    return cli::kExitDone;
}

// Reads the unparsed arguments for a -o or --output value ending in .pdf, so the caller can learn
// whether pages will be drawn before run starts.
bool drawsPages(const QStringList& arguments) {
    return cli::optionValueEndsWith(arguments, {"-o", "--output"}, ".pdf");
}

}  // namespace

// Pairs run with drawsPages under the name record.
cli::Subcommand recordCommand() {
    return {"record", "write the module's commissioning record (PDF, HTML or JSON)", &run,
            &drawsPages};
}

// check only tests the path and releases the place it claimed; make builds the record from a
// WriteAccount and claims the file afresh to write it.
config::WriteRecordMaker writeRecordMaker() {
    config::WriteRecordMaker maker;
    maker.check = [](const std::string& path) -> std::optional<std::string> {
        OutputFile out;
        auto error = checkOutput(path, out);
        // The place is released at once, since make claims it again itself.
        out.discard();
        return error;
    };
    maker.make = [](const std::string& path,
                    const config::WriteAccount& account) -> std::optional<std::string> {
        const auto record =
            writeRecordOf(account, now(), QCoreApplication::applicationVersion().toStdString());
        // writeRecordOf gives nothing when the account holds no reading of the module.
        if (!record) return "the module was not read, so there is nothing to record";
        OutputFile out;
        // The path is checked again, as it may have changed since check ran.
        if (const auto error = checkOutput(path, out)) return error;
        std::string error;
        const auto bytes = recordFile(*record, *formatOf(path), error);
        if (!bytes) return "the record could not be made: " + error;
        if (auto failed = out.write(*bytes); failed || (failed = out.finish())) return failed;
        return std::nullopt;
    };
    return maker;
}

}  // namespace kt730::record
