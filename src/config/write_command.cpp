#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <map>

#include "cli/headless_line.h"
#include "cli/line_options.h"
#include "cli/run_job.h"
#include "cli/standard_output.h"
#include "config/config_cli.h"
#include "config/config_write_job.h"
#include "config/configuration_diff.h"

namespace kt730::config {

namespace {

const QString kName = QStringLiteral("write");

const std::map<QString, SectionKind> kSections = {
    {"identity", SectionKind::Line},
    {"system", SectionKind::System},
    {"coefficients", SectionKind::Coefficients},
    {"devices", SectionKind::Device},
    {"monitoring", SectionKind::Monitoring},
    {"outputs", SectionKind::Outputs},
    {"calibration", SectionKind::Calibration},
};

int run(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Writes a configuration file to the module: reads the module first, sends only the "
        "settings that differ, then reads it back and compares. The identity and line (slave "
        "address, baud rates, parities) and the calibration are written only when asked for; the "
        "production data never. Exit status 0 when written (or, with --dry-run, nothing "
        "differs), 1 when --dry-run finds differences, 2 on any error.");
    const QCommandLineOption help = parser.addHelpOption();
    const cli::LineOptions line(parser);
    const QCommandLineOption dryRun("dry-run", "Print what would change; send no set command.");
    const QCommandLineOption noVerify(
        "no-verify",
        "Do not read the whole module back afterwards (a setting whose answer was unclear is "
        "still read back at once).");
    const QCommandLineOption identity(
        "include-identity",
        "Also write the Modbus slave address and each RS485 port's baud rate and parity, last; "
        "when the port the tool is on changes, it reopens at the new settings to read back.");
    const QCommandLineOption calibration(
        "include-calibration",
        "Also write the current outputs' 4 mA and 20 mA calibration, which belongs to one unit's "
        "hardware.");
    const QCommandLineOption only(
        "only",
        "Write only SECTION: identity, system, coefficients, devices, monitoring, outputs or "
        "calibration (repeatable; identity and calibration still need their --include option).",
        "SECTION");
    const QCommandLineOption record(
        "record",
        "Also write the record of the write to FILE, in the format its name ends in (.pdf, .html "
        "or .json): the settings as found, the changes, the settings as left and the verdict. "
        "Made whatever the outcome once the module was read; checked before anything is sent.",
        "FILE");
    for (const auto* option : {&dryRun, &noVerify, &identity, &calibration, &only, &record}) {
        parser.addOption(*option);
    }
    parser.addPositionalArgument("write", "This command.", "write");
    parser.addPositionalArgument("FILE", "The configuration file to write (- for standard input).");
    if (const auto status = cli::parseOrExit(parser, arguments, help)) return *status;
    const QStringList files = parser.positionalArguments().mid(1);
    if (files.size() != 1) {
        cli::complain(kName, "give one configuration FILE to write");
        return cli::kExitError;
    }
    WriteConfigurationJob::Options options;
    options.write.includeIdentity = parser.isSet(identity);
    options.write.includeCalibration = parser.isSet(calibration);
    for (const QString& name : parser.values(only)) {
        const auto found = kSections.find(name.toLower());
        if (found == kSections.end()) {
            cli::complain(kName, "--only " + name.toStdString() +
                                     ": the sections are identity, system, coefficients, devices, "
                                     "monitoring, outputs and calibration");
            return cli::kExitError;
        }
        options.write.only.insert(found->second);
    }
    options.verify = !parser.isSet(noVerify);
    options.dryRun = parser.isSet(dryRun);
    const cli::LineOptions::Read settings = line.read(parser);
    if (!settings.error.empty()) {
        cli::complain(kName, settings.error);
        return cli::kExitError;
    }
    options.line = settings.settings;
    // The file is checked whole before the port is touched: a bad file sends nothing.
    const auto target = loadConfigurationFile(kName, files.first());
    if (!target) return cli::kExitError;
    if (parser.isSet(record)) {
        if (const auto error = checkWriteRecord(parser.value(record))) {
            cli::complain(kName, *error + "; nothing was sent");
            return cli::kExitError;
        }
    }
    if (!target->production.serialNumber || !target->production.inspector) {
        std::fprintf(stderr,
                     "kt730-config write: note: the file's production data is unknown (null); "
                     "there is nothing to send (the production data is never written)\n");
    }

    cli::HeadlessLine session(kName);
    if (const auto status = line.open(parser, session, kName)) return *status;
    WriteConfigurationJob job(*target, options,
                              QCoreApplication::applicationVersion().toStdString());
    const cli::JobOutcome outcome = cli::runJob(kName, job, session.client());
    // The record of the write, when asked for, whatever its outcome.
    const auto recorded = [&](int status, std::optional<Configuration> after, std::string message) {
        if (!parser.isSet(record)) return status;
        WriteAccount account{files.first().toStdString(),
                             *target,
                             options.write,
                             options.dryRun,
                             options.line,
                             std::nullopt,
                             std::move(after),
                             job.written(),
                             status != cli::kExitError,
                             std::move(message)};
        if (job.readBefore()) account.before = job.before();
        return makeWriteRecord(kName, parser.value(record), account, status);
    };
    if (outcome.end != JobEnd::Done) {
        cli::complain(kName, outcome.message);
        return recorded(cli::kExitError, job.after(), outcome.message);
    }
    if (options.dryRun) {
        DiffScope scope;
        scope.line = options.write.includeIdentity;
        scope.calibration = options.write.includeCalibration;
        int shown = 0;
        for (const Difference& d : differences(job.before(), *target, scope)) {
            if (!options.write.only.empty() && options.write.only.count(d.section.kind) == 0) {
                continue;
            }
            if (!cli::printOut(differenceLine(d) + "\n")) {
                return recorded(cli::kExitError, {}, outcome.message);
            }
            ++shown;
        }
        // The last line sums up, on stderr with the other messages, so that stdout stays the list.
        const std::size_t commands = planWrite(job.before(), *target, options.write).size();
        std::fprintf(stderr, "kt730-config write: dry run: %s; nothing was sent\n",
                     shown == 0 ? "the module already holds these settings"
                                : (std::to_string(shown) +
                                   (shown == 1 ? " setting differs" : " settings differ") +
                                   ", to be written with " + std::to_string(commands) +
                                   (commands == 1 ? " set command" : " set commands"))
                                      .c_str());
        return recorded(shown == 0 ? cli::kExitDone : cli::kExitDifferences, {}, outcome.message);
    }
    std::fprintf(stderr, "kt730-config write: %s\n", outcome.message.c_str());
    if (const auto& next = job.reopenAt()) {
        std::fprintf(stderr,
                     "kt730-config write: the module's port now runs at %d baud; reopening "
                     "there to read it back\n",
                     next->baudRate);
        if (const auto error = session.reopen(*next)) {
            cli::complain(kName, *error);
            return recorded(cli::kExitError, {}, outcome.message + "; reopening failed: " + *error);
        }
        // A line command whose answer was unclear is only known once read back here.
        if (options.verify || job.lineUnconfirmed()) {
            const auto after = readModule(kName, session);
            if (!after) {
                return recorded(cli::kExitError, {},
                                outcome.message + "; reading it back at the new settings failed");
            }
            const auto left = planWrite(*after, *target, options.write);
            if (!left.empty()) {
                const std::string why =
                    "the module does not hold every setting written, e.g. " + left.front().what;
                cli::complain(kName, why);
                return recorded(cli::kExitError, after, outcome.message + "; " + why);
            }
            return recorded(cli::kExitDone, after,
                            outcome.message + "; read back at the new settings");
        }
    }
    return recorded(cli::kExitDone, job.after(), outcome.message);
}

}  // namespace

cli::Subcommand writeCommand() {
    return {"write", "write a configuration file to the module, only what differs", &run,
            [](const QStringList& arguments) {
                return cli::optionValueEndsWith(arguments, {"--record"}, ".pdf");
            }};
}

}  // namespace kt730::config
