/*
 * Runs `kt730-config trend` without a window. It reads each option and checks it against its
 * range, then checks the whole TrendSettings against the line's baud rate. It opens the output
 * before the serial line and drives a TrendJob on a local event loop. The job's series handler
 * writes the CSV header once, and its round handler writes and publishes one row per round; a
 * write failure or an interrupt cancels the job, and the job's end handler quits the loop. The
 * exit status is then chosen in a fixed order: reader gone, write error, job failure, done.
 */
#include <QCommandLineParser>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include "cli/headless_line.h"
#include "cli/line_options.h"
#include "cli/run_job.h"
#include "cli/standard_output.h"
#include "link/output_file.h"
#include "link/qt_clock.h"
#include "trend/csv_recorder.h"
#include "trend/trend_cli.h"
#include "trend/trend_job.h"

namespace kt730::trend {

namespace {

// The command's name: the prefix of each complaint, and what the headless line and the number
// options are given.
const QString kName = QStringLiteral("trend");

// These ranges repeat the ones checkSettings keeps, so a value out of range is named with its own
// option before the settings are checked as a whole.
constexpr int kLastPollAddress = 63;
constexpr int kLastSlot = 4;
constexpr int kLastSlave = 247;
constexpr int kMostPreambles = 30;
constexpr double kLongestInterval = 86400.0;  // a day: a round a day is still a trend
constexpr int kWatchMs = 100;                 // how often the loop looks for a stop
// Turns --relative-tolerance's percent into a share: 0.1 becomes 0.001.
constexpr double kPercent = 100.0;
constexpr double kMostPercent = 100.0;  // more than the value itself would compare nothing

// Notes, progress steps and the final message all go to stderr, flushed at once, so standard
// output, when it takes the CSV, holds only the CSV.
void say(const std::string& text) {
    std::fprintf(stderr, "kt730-config trend: %s\n", text.c_str());
    std::fflush(stderr);
}

// Takes the option's text as an int and accepts it only from `low` to `high`, both included.
// Otherwise it complains with the option's first name and its text, as "--address 64: give a whole
// number from 0 to 63", and returns false. `value` is written either way, so a caller stops at
// false.
bool readInt(const QCommandLineParser& parser, const QCommandLineOption& option, int low, int high,
             int& value) {
    bool ok = false;
    value = parser.value(option).toInt(&ok);
    if (ok && value >= low && value <= high) return true;
    cli::complain(kName, "--" + option.names().constFirst().toStdString() + " " +
                             parser.value(option).toStdString() + ": give a whole number from " +
                             std::to_string(low) + " to " + std::to_string(high));
    return false;
}

int run(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Records the instrument's values (HART command 3 through the module in transparent mode) "
        "and the module's holding registers of its device slot (a Modbus read) as CSV: a header, "
        "then one row per round with the local time, one column per value and, with both "
        "sources, the variables whose Modbus value is neither between the HART values read "
        "around it nor within the tolerance of them. Runs until Ctrl+C or "
        "--count rounds. Exit status 0 when done, 2 on an error.");
    const QCommandLineOption help = parser.addHelpOption();
    // Adds the serial line's options to the parser; line.read below turns them into settings, the
    // baud rate among them.
    const cli::LineOptions line(parser);
    const QCommandLineOption interval(
        "interval",
        "Seconds from one round to the next (default 1); at least what one round takes "
        "at the baud rate.",
        "S", "1");
    const QCommandLineOption source("source", "What to read: hart, modbus or both (default).",
                                    "hart|modbus|both", "both");
    const QCommandLineOption address(
        "address",
        "The instrument's HART polling address, 0-63, and the module's device slot of the same "
        "number (default 0).",
        "N", "0");
    const QCommandLineOption slot("slot", "The device slot, 0-4, when it is not --address.", "N");
    const QCommandLineOption slave(
        "slave", "The module's Modbus slave address, 1-247 (default: read from the module).", "N");
    const QCommandLineOption tolerance(
        "tolerance",
        "A variable differs when its Modbus value is neither between its HART values read "
        "around it (scaled as the module scales them) nor within X plus the relative tolerance "
        "of them, in the Modbus value's unit (default 0.01).",
        "X", "0.01");
    const QCommandLineOption relativeTolerance(
        "relative-tolerance",
        "The tolerance's share of the value, in percent, added to --tolerance (default 0.1).",
        "PCT", "0.1");
    const QCommandLineOption output(QStringList{"o", "output"},
                                    "Write the CSV to FILE (- or none: standard output).", "FILE",
                                    "-");
    const QCommandLineOption count("count", "Stop after N rounds (default 0: until Ctrl+C).", "N",
                                   "0");
    const QCommandLineOption preambles(
        "preambles", "Preamble bytes of each HART request (default 7, the HART tab's 6 plus one).",
        "N", "7");
    const QCommandLineOption secondary("secondary", "Ask the instrument as the secondary master.");
    for (const auto* option : {&interval, &source, &address, &slot, &slave, &tolerance,
                               &relativeTolerance, &output, &count, &preambles, &secondary}) {
        parser.addOption(*option);
    }
    // The subcommand's own name is the one positional argument; any second one is refused below.
    parser.addPositionalArgument("trend", "This command.", "trend");
    // When parseOrExit gives a status, run ends with it before anything is checked.
    if (const auto status = cli::parseOrExit(parser, arguments, help)) return *status;
    if (parser.positionalArguments().size() > 1) {
        cli::complain(kName,
                      "unexpected argument " + parser.positionalArguments().at(1).toStdString());
        return cli::kExitError;
    }
    const cli::LineOptions::Read lineRead = line.read(parser);
    if (!lineRead.error.empty()) {
        cli::complain(kName, lineRead.error);
        return cli::kExitError;
    }

    TrendSettings settings;
    // Only these three words, exactly, are taken; the default is both.
    const QString sourceText = parser.value(source);
    if (sourceText == QLatin1String("hart")) {
        settings.sources = Sources::Hart;
    } else if (sourceText == QLatin1String("modbus")) {
        settings.sources = Sources::Modbus;
    } else if (sourceText == QLatin1String("both")) {
        settings.sources = Sources::Both;
    } else {
        cli::complain(kName,
                      "--source " + sourceText.toStdString() + ": give hart, modbus or both");
        return cli::kExitError;
    }
    double seconds = 0;
    double toleranceValue = 0;
    double percent = 0;
    int rounds = 0;
    // The checks stop at the first that fails, so one complaint is given, for that option alone.
    if (!readInt(parser, address, 0, kLastPollAddress, settings.pollAddress) ||
        !cli::readNumberOption(kName, parser, interval, 0.001, kLongestInterval, seconds) ||
        !cli::readNumberOption(kName, parser, tolerance, 0, std::numeric_limits<float>::max(),
                               toleranceValue) ||
        !cli::readNumberOption(kName, parser, relativeTolerance, 0, kMostPercent, percent) ||
        !readInt(parser, count, 0, std::numeric_limits<int>::max(), rounds) ||
        !readInt(parser, preambles, 0, kMostPreambles, settings.preambles)) {
        return cli::kExitError;
    }
    // Seconds become whole milliseconds, rounded: 0.25 gives 250 ms, 1 gives 1000 ms.
    settings.interval = Millis{static_cast<Millis::rep>(std::llround(seconds * 1000.0))};
    // The default 0.1 % gives a relative share of 0.001 beside the absolute 0.01.
    settings.tolerance = {toleranceValue, percent / kPercent};
    settings.primaryMaster = !parser.isSet(secondary);
    // Without --slot the address doubles as the slot: --address 3 reads slot 3. --address 12 is
    // refused when Modbus values are read, and with --source hart it leaves slot 0 so that
    // checkSettings passes.
    if (parser.isSet(slot)) {
        if (!readInt(parser, slot, 0, kLastSlot, settings.slot)) return cli::kExitError;
    } else {
        settings.slot = settings.pollAddress;
        if (settings.sources != Sources::Hart && settings.slot > kLastSlot) {
            cli::complain(kName, "--address " + std::to_string(settings.pollAddress) +
                                     ": the module has device slots 0-4 only; give --slot for "
                                     "the Modbus values");
            return cli::kExitError;
        }
        if (settings.slot > kLastSlot) settings.slot = 0;  // HART alone reads no slot
    }
    // Left unset, the job reads the slave address from the module's system reply.
    if (parser.isSet(slave)) {
        int value = 0;
        if (!readInt(parser, slave, 1, kLastSlave, value)) return cli::kExitError;
        settings.slaveAddress = value;
    }
    // Checks what the single options cannot, above all that the interval is at least what one
    // round takes at the line's baud rate.
    if (const std::string wrong = checkSettings(settings, lineRead.settings.baudRate);
        !wrong.empty()) {
        cli::complain(kName, wrong);
        return cli::kExitError;
    }

    // The output opens before anything is sent: a file that cannot be written stops here. A file
    // is made beside its place and takes the name only once the first round is in, so a port that
    // does not open, or a run with no round, leaves an old file as it was.
    OutputFile out;
    // The path is turned into the file system's own encoding before it is opened.
    if (const auto error = out.open(QFile::encodeName(parser.value(output)).toStdString())) {
        cli::complain(kName, *error);
        return cli::kExitError;
    }

    cli::HeadlessLine session(kName);
    if (const auto status = line.open(parser, session, kName)) return *status;

    QtClock clock;
    TrendJob job(settings, clock);
    // The recorder writes through the output, so the output's write errors come back to the
    // recorder.
    CsvRecorder recorder([&out](std::string_view text) { return out.write(text); });
    std::string writeError;
    job.setRoundLimit(rounds);
    job.setNoteHandler(say);
    job.setSeriesHandler([&](const std::vector<SeriesInfo>& series) {
        // A unit named later (the instrument changed it) is said on stderr; the header stays.
        if (recorder.rowsWritten() > 0 || !writeError.empty()) return;
        // A header that cannot be written cancels the job. With nothing in flight the job ends at
        // once, and beginRounds then starts no round.
        if (!recorder.writeHeader(series)) {
            writeError = recorder.error();
            job.cancel();
        }
    });
    // Each row is published as soon as it is written, so the file under its name holds every round
    // so far. The first failure is kept and ends the job, and later rounds write nothing.
    job.setRoundHandler([&](const Round& round) {
        if (!writeError.empty()) return;
        if (!recorder.writeRound(round)) {
            writeError = recorder.error();
        } else if (const auto error = out.publish()) {
            writeError = *error;
        }
        if (!writeError.empty()) job.cancel();
    });

    QEventLoop loop;
    // `ended` is set by the job's end handler, which can run inside job.start itself, as when the
    // settings fail against the client's baud rate; the loop is entered only when it has not run.
    bool ended = false;
    JobEnd how = JobEnd::Failed;
    std::string message;
    // Ctrl+C, a SIGTERM or a SIGHUP ends the run after the exchange in flight, its file whole.
    std::optional<cli::InterruptCatcher> interrupt(std::in_place);
    // Keeps the stop message and the cancel to one, however many ticks see the catch.
    bool stopping = false;
    QTimer watch;
    watch.setInterval(kWatchMs);
    // The catcher is polled every 100 ms; a catch after the job has ended does nothing.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (interrupt->caught() && !stopping && !ended) {
            stopping = true;
            say("stopping after the exchange in flight");
            job.cancel();
        }
    });
    watch.start();
    job.start(
        session.client(), [](const JobProgress& p) { say(p.step); },
        [&](JobEnd end, const std::string& text) {
            how = end;
            message = text;
            ended = true;
            loop.quit();
        });
    if (!ended) loop.exec();
    watch.stop();
    interrupt.reset();

    // With no round in, the output is given up: an old file stays, a new name is not made.
    if (writeError.empty() && recorder.rowsWritten() > 0) {
        // Finishing gives the file its name; finishing can fail too, and then it counts as a write
        // error.
        if (const auto error = out.finish()) writeError = *error;
    }
    out.discard();
    // A reader that closed standard output is checked first, so the run ends with its own status
    // and no complaint, whatever else went wrong.
    if (out.readerGone()) {
        cli::standardOutputFailed(EPIPE);
        return cli::kExitReaderGone;  // the reader had what it wanted: no message
    }
    // A write error wins over the job's own end, so a failed output never exits with 0.
    if (!writeError.empty()) {
        cli::complain(kName, writeError);
        return cli::kExitError;
    }
    // A cancel, by Ctrl+C or otherwise, ends with status 0 like a finished run; only a failure is
    // an error.
    if (how == JobEnd::Failed) {
        cli::complain(kName, message);
        return cli::kExitError;
    }
    say(message);
    return cli::kExitDone;
}

}  // namespace

// The subcommand's name, its one-line summary and its entry point.
cli::Subcommand trendCommand() {
    return {"trend", "record the instrument's and the module's values as CSV", &run};
}

}  // namespace kt730::trend
