/*
 * Adds the "hart-scan" subcommand, which scans HART polling addresses from the command line. run()
 * checks the options, opens the module's line, then runs a HartScanJob wrapped in PrintingScan
 * through the CLI job runner. PrintingScan writes each finished entry to standard output while the
 * scan runs. Errors go to standard error through cli::complain with exit status 2. The closing
 * summary also goes to standard error, so standard output holds only the per-address lines.
 */
#include <QCommandLineParser>
#include <cstdio>

#include "cli/headless_line.h"
#include "cli/line_options.h"
#include "cli/run_job.h"
#include "cli/standard_output.h"
#include "find/find_cli.h"
#include "find/hart_scan_job.h"

namespace kt730::find {

namespace {

// Prefixes every complaint, and names the headless session and the job run.
const QString kName = QStringLiteral("hart-scan");

// Parses `option` as an integer and accepts it only if it is within low..high inclusive. Otherwise
// it complains with the option's first name and returns false. Example: "--to 70" gives "--to 70:
// give a number from 0 to 63".
bool readNumber(const QCommandLineParser& parser, const QCommandLineOption& option, int low,
                int high, int& value) {
    bool ok = false;
    value = parser.value(option).toInt(&ok);
    if (ok && value >= low && value <= high) return true;
    cli::complain(kName, "--" + option.names().constFirst().toStdString() + " " +
                             parser.value(option).toStdString() + ": give a number from " +
                             std::to_string(low) + " to " + std::to_string(high));
    return false;
}

// Formats one ScanEntry as a single output line, with the address right-aligned in two columns.
std::string entryLine(const ScanEntry& e) {
    // snprintf cuts off anything longer than 159 characters. For an instrument, the tag is
    // appended after the buffer as a std::string, so a long tag is never cut.
    char line[160];
    switch (e.kind) {
        case ScanEntry::Kind::Instrument:
            std::snprintf(line, sizeof line,
                          "%2d  manufacturer %s  device type %s  device ID %u  tag ", e.address,
                          identityCodeText(e.manufacturer).c_str(),
                          identityCodeText(e.deviceType).c_str(), e.deviceId);
            // A missing tag (no usable command 13 reply) prints as "(no answer to command 13)"
            // instead of an empty pair of quotes.
            return line +
                   (e.tag ? "\"" + *e.tag + "\"" : std::string("(no answer to command 13)")) + "\n";
        case ScanEntry::Kind::Garbled:
            std::snprintf(line, sizeof line,
                          "%2d  garbled answer (wrong check byte): noise, or two instruments at "
                          "one address\n",
                          e.address);
            return line;
        case ScanEntry::Kind::OtherAddress:
            std::snprintf(line, sizeof line,
                          "%2d  an answer from another address or to another command\n", e.address);
            return line;
    }
    // Returned only for a kind value outside the three cases handled above.
    return {};
}

// The scan with each address's line printed as soon as the scan has moved past it (its tag read
// too), not all at the end: a slow scan of 64 addresses shows what it found as it goes.
class PrintingScan final : public Job {
  public:
    // Holds a reference, so the HartScanJob must outlive this wrapper; run() keeps both on its
    // stack.
    explicit PrintingScan(HartScanJob& scan) : scan_(scan) {}

    std::string title() const override { return scan_.title(); }
    void cancel() override { scan_.cancel(); }
    void start(ModuleClient& client, ProgressHandler progress, EndHandler ended) override {
        // Reset so that a restarted scan, which clears its entries, prints them again from the
        // first one.
        printed_ = 0;
        scan_.start(
            client,
            [this, progress = std::move(progress)](const JobProgress& p) {
                // The job reports progress as it starts each address, after the previous address's
                // entry and tag are complete. Printing here therefore emits the previous address's
                // line.
                printNew();
                if (progress) progress(p);
            },
            [this, ended = std::move(ended)](JobEnd end, const std::string& message) {
                // Prints the last address's entry before handing the end on, so nothing is left
                // unprinted when the runner returns.
                printNew();
                ended(end, message);
            });
    }

  private:
    // At each step, and at the end, the entries of the addresses before it are whole.
    void printNew() {
        const auto& entries = scan_.entries();
        for (; printed_ < entries.size(); ++printed_) {
            // A failed write stops the printing; the runner then ends the scan.
            if (!cli::printOut(entryLine(entries[printed_]))) return;
        }
    }

    HartScanJob& scan_;
    std::size_t printed_ = 0;
};

// The order matters: options are parsed and checked before the session opens the port, so bad
// arguments never touch the line.
int run(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Scans the HART polling addresses through the module in transparent mode: sends HART "
        "command 0 to each address and lists each instrument that answers, with its manufacturer, "
        "device type, device ID and tag (command 13). One line per address that answered; a "
        "garbled answer is reported as such. Exit status 0 when the scan ran, 2 on an error.");
    const QCommandLineOption help = parser.addHelpOption();
    const cli::LineOptions line(parser);
    const QCommandLineOption from("from", "First polling address (default 0).", "N", "0");
    const QCommandLineOption to("to", "Last polling address, up to 63 (default 15).", "N", "15");
    const QCommandLineOption preambles("preambles", "Preamble bytes of each request (default 5).",
                                       "N", "5");
    const QCommandLineOption secondary("secondary", "Ask as the secondary master.");
    // All four options are registered in one pass; --secondary takes no value.
    for (const auto* option : {&from, &to, &preambles, &secondary}) parser.addOption(*option);
    parser.addPositionalArgument("hart-scan", "This command.", "hart-scan");
    // parseOrExit gives a status when the run should stop now, for example after --help or a parse
    // error. Otherwise it gives nothing and the run continues.
    if (const auto status = cli::parseOrExit(parser, arguments, help)) return *status;
    const cli::LineOptions::Read settings = line.read(parser);
    if (!settings.error.empty()) {
        cli::complain(kName, settings.error);
        return cli::kExitError;
    }
    int first = 0, last = 0, count = 0;
    // All three values are range-checked before --from and --to are compared. The preamble count
    // must be within the job's kLeastPreambles..kMostPreambles.
    if (!readNumber(parser, from, 0, 63, first) || !readNumber(parser, to, 0, 63, last) ||
        !readNumber(parser, preambles, kLeastPreambles, kMostPreambles, count)) {
        return cli::kExitError;
    }
    // Equal bounds are allowed: "--from 5 --to 5" scans one address.
    if (first > last) {
        cli::complain(kName,
                      "--from " + std::to_string(first) + " is above --to " + std::to_string(last));
        return cli::kExitError;
    }
    cli::HeadlessLine session(kName);
    // A status here means the line could not be opened and has already been reported.
    if (const auto status = line.open(parser, session, kName)) return *status;
    // The scan asks as primary master unless --secondary is given.
    HartScanJob job(first, last, count, !parser.isSet(secondary));
    PrintingScan printing(job);
    const cli::JobOutcome outcome = cli::runJob(kName, printing, session.client());
    // A broken standard output fails the run even if the scan itself finished.
    if (cli::standardOutputBroken()) return cli::kExitError;  // the status says why
    if (outcome.end != JobEnd::Done) {
        cli::complain(kName, outcome.message);
        return cli::kExitError;
    }
    // A finished scan's summary, for example "1 instrument at polling addresses 0..15", goes to
    // standard error.
    std::fprintf(stderr, "kt730-config hart-scan: %s\n", outcome.message.c_str());
    return cli::kExitDone;
}

}  // namespace

// The name, the one-line help and the entry point by which the CLI dispatches this command.
cli::Subcommand hartScanCommand() {
    return {"hart-scan", "list the HART instruments behind the module", &run};
}

}  // namespace kt730::find
