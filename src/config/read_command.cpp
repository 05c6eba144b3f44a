/*
 * Runs the `read` subcommand: it parses the line options and -o, opens the serial line without a
 * window, reads the module's whole configuration and writes it as JSON to a file or to standard
 * output. Each step returns at once with an exit status when it fails, so nothing is written
 * unless the read succeeded. Settings the module left unknown are noted on stderr before the file
 * is written.
 */
#include <QCommandLineParser>
#include <cstdio>

#include "cli/headless_line.h"
#include "cli/line_options.h"
#include "cli/standard_output.h"
#include "config/config_cli.h"
#include "config/config_read_job.h"
#include "config/configuration_file.h"

namespace kt730::config {

namespace {

const QString kName = QStringLiteral("read");

int run(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Reads the module's whole configuration and writes it as a configuration file (JSON): "
        "system settings, device slots, coefficients, command strings, current outputs with "
        "their calibration, and the production data. Exit status 0 when read, 2 otherwise.");
    const QCommandLineOption help = parser.addHelpOption();
    const cli::LineOptions line(parser);
    const QCommandLineOption output(QStringList{"o", "output"},
                                    "Write the file to FILE (- or none: standard output). A file "
                                    "is replaced whole or left as it was.",
                                    "FILE", "-");
    parser.addOption(output);
    parser.addPositionalArgument("read", "This command.", "read");
    // A status from parsing, such as after help or a bad option, ends the run with it.
    if (const auto status = cli::parseOrExit(parser, arguments, help)) return *status;
    // The command's own name is the first positional argument, so any second one is a stray, most
    // likely a file name that belongs after -o.
    if (parser.positionalArguments().size() > 1) {
        cli::complain(kName, "unexpected argument '" +
                                 parser.positionalArguments().at(1).toStdString() +
                                 "' (write the file with -o FILE)");
        return cli::kExitError;
    }
    cli::HeadlessLine session(kName);
    // A status from opening the line ends the run before anything is read.
    if (const auto status = line.open(parser, session, kName)) return *status;
    const auto configuration = readModule(kName, session);
    if (!configuration) return cli::kExitError;
    // Each unknown setting is written as null; the notes go to stderr so that standard output
    // carries only the JSON.
    for (const std::string& note : unknownNotes(*configuration)) {
        std::fprintf(stderr, "kt730-config read: note: %s (null in the file)\n", note.c_str());
    }
    // "-", the default, sends the file to standard output; a status from saving ends the run with
    // it.
    if (const auto status = cli::saveOutput(kName, parser.value(output), toJson(*configuration))) {
        return *status;
    }
    return cli::kExitDone;
}

}  // namespace

cli::Subcommand readCommand() {
    // The name, the one-line help and the function that runs the command.
    return {"read", "read the module's whole configuration into a file", &run};
}

}  // namespace kt730::config
