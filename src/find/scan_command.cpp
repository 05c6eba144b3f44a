/*
 * Implements the "scan" subcommand. It parses the line options and --all, refuses a line whose
 * settings cannot be changed, opens the port at the first candidate, and runs a LineScanJob to its
 * end on the headless session, printing each setting found to standard output. The Reopen callback
 * returns the client already opened for the first try and switches the session's line for each
 * later one.
 */
#include <QCommandLineParser>
#include <cstdio>

#include "cli/headless_line.h"
#include "cli/line_options.h"
#include "cli/run_job.h"
#include "cli/standard_output.h"
#include "find/find_cli.h"
#include "find/line_scan_job.h"
#include "link/network_address.h"

namespace kt730::find {

namespace {

const QString kName = QStringLiteral("scan");

int run(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Finds the line settings of the module's RS485 port: sends the connection check at each "
        "baud rate and parity, the likeliest first (--baud and --parity, then 9600 none, then the "
        "rest from the fastest down), and prints the first that answers, as \"19200 even\". Exit "
        "status 0 when found, 2 when nothing answered.");
    const QCommandLineOption help = parser.addHelpOption();
    const cli::LineOptions line(parser);
    const QCommandLineOption all("all", "Try every setting and list each that answered.");
    parser.addOption(all);
    parser.addPositionalArgument("scan", "This command.", "scan");
    // Gives a status when parsing alone ends the run, as with help or bad arguments.
    if (const auto status = cli::parseOrExit(parser, arguments, help)) return *status;
    const cli::LineOptions::Read settings = line.read(parser);
    if (!settings.error.empty()) {
        cli::complain(kName, settings.error);
        return cli::kExitError;
    }
    if (const auto refusal = lineNotSettableMessage(settings.settings.name)) {
        cli::complain(kName, *refusal);
        return cli::kExitError;
    }
    cli::HeadlessLine session(kName);
    const std::vector<PortSettings> tries = lineTries(settings.settings);
    // lineTries() always contains 9600 none, so front() exists; it is the setting the job tries
    // first.
    if (const auto status = line.open(parser, session, kName, tries.front())) return *status;
    // Captured by reference; the job that holds the callback lives only within this function.
    bool first = true;
    LineScanJob job(tries, parser.isSet(all),
                    [&](const PortSettings& at, std::string& error) -> ModuleClient* {
                        // The first call is for the setting just opened, so no change is needed.
                        if (first) {
                            first = false;
                            return &session.client();
                        }
                        // changeLine() gives error text on failure and nothing on success.
                        if (const auto failed = session.changeLine(at)) {
                            error = *failed;
                            return nullptr;
                        }
                        return &session.client();
                    });
    job.setLineControlAdvice("give --rts and --dtr");
    // bound() is in milliseconds and is printed in seconds.
    std::fprintf(stderr, "kt730-config scan: %zu line settings to try, at most %.1f s\n",
                 tries.size(), static_cast<double>(job.bound().count()) / 1000.0);
    const cli::JobOutcome outcome = cli::runJob(kName, job, session.client());
    // With --all, each setting found goes on its own line; printing stops with an error if
    // standard output fails.
    for (const PortSettings& found : job.found()) {
        if (!cli::printOut(lineText(found) + "\n")) return cli::kExitError;
    }
    // Nothing found: the job's end message (the no-answer advice, a port failure or a
    // cancellation) is reported instead.
    if (job.found().empty()) {
        cli::complain(kName, outcome.message);
        return cli::kExitError;
    }
    return cli::kExitDone;
}

}  // namespace

cli::Subcommand scanCommand() { return {"scan", "find the module's baud rate and parity", &run}; }

}  // namespace kt730::find
