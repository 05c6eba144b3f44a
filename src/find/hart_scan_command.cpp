#include <QCommandLineParser>
#include <cstdio>

#include "cli/headless_line.h"
#include "cli/line_options.h"
#include "cli/run_job.h"
#include "find/find_cli.h"
#include "find/hart_scan_job.h"

namespace kt730::find {

namespace {

const QString kName = QStringLiteral("hart-scan");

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
    for (const auto* option : {&from, &to, &preambles, &secondary}) parser.addOption(*option);
    parser.addPositionalArgument("hart-scan", "This command.", "hart-scan");
    if (const auto status = cli::parseOrExit(parser, arguments, help)) return *status;
    const cli::LineOptions::Read settings = line.read(parser);
    if (!settings.error.empty()) {
        cli::complain(kName, settings.error);
        return cli::kExitError;
    }
    int first = 0, last = 0, count = 0;
    if (!readNumber(parser, from, 0, 63, first) || !readNumber(parser, to, 0, 63, last) ||
        !readNumber(parser, preambles, kLeastPreambles, kMostPreambles, count)) {
        return cli::kExitError;
    }
    if (first > last) {
        cli::complain(kName,
                      "--from " + std::to_string(first) + " is above --to " + std::to_string(last));
        return cli::kExitError;
    }
    cli::HeadlessLine session(kName);
    if (const auto status = line.open(parser, session, kName)) return *status;
    HartScanJob job(first, last, count, !parser.isSet(secondary));
    const cli::JobOutcome outcome = cli::runJob(kName, job, session.client());
    for (const ScanEntry& e : job.entries()) {
        switch (e.kind) {
            case ScanEntry::Kind::Instrument:
                std::printf("%2d  manufacturer %s  device type %s  device ID %u  tag %s\n",
                            e.address, identityCodeText(e.manufacturer).c_str(),
                            identityCodeText(e.deviceType).c_str(), e.deviceId,
                            e.tag ? ("\"" + *e.tag + "\"").c_str() : "(no answer to command 13)");
                break;
            case ScanEntry::Kind::Garbled:
                std::printf(
                    "%2d  garbled answer (wrong check byte): noise, or two instruments "
                    "at one address\n",
                    e.address);
                break;
            case ScanEntry::Kind::OtherAddress:
                std::printf("%2d  an answer from another address or to another command\n",
                            e.address);
                break;
        }
    }
    std::fflush(stdout);
    if (outcome.end != JobEnd::Done) {
        cli::complain(kName, outcome.message);
        return cli::kExitError;
    }
    std::fprintf(stderr, "kt730-config hart-scan: %s\n", outcome.message.c_str());
    return cli::kExitDone;
}

}  // namespace

cli::Subcommand hartScanCommand() {
    return {"hart-scan", "list the HART instruments behind the module", &run};
}

}  // namespace kt730::find
