/*
 * Runs the diff subcommand. It loads each of two sides from a file or from a module read live over
 * a serial port, notes on standard error any value unknown in either side, and prints one line per
 * differing setting on standard output. The baud, parity, DTR and RTS options are rebuilt as
 * arguments for the shared line-option reader, so a live side is opened the way the other commands
 * open one. The exit status tells apart no difference, some differences, and an error.
 */
#include <QCommandLineParser>
#include <cstdio>

#include "cli/headless_line.h"
#include "cli/line_options.h"
#include "cli/standard_output.h"
#include "config/config_cli.h"
#include "config/configuration_diff.h"

namespace kt730::config {

namespace {

const QString kName = QStringLiteral("diff");
const QString kPortPrefix = QStringLiteral("port:");

// One side of the comparison: a file, or a module read live through "port:PORT".
std::optional<Configuration> load(const QString& side, const cli::LineOptions::Read& line) {
    // Anything without the "port:" prefix goes to the file loader, "-" included.
    if (!side.startsWith(kPortPrefix)) return loadConfigurationFile(kName, side);
    PortSettings settings = line.settings;
    // The port is the text after the prefix: "port:COM3" gives "COM3", while "port:" alone leaves
    // it empty and is refused just below.
    settings.name = side.mid(kPortPrefix.size()).toStdString();
    if (settings.name.empty()) {
        cli::complain(kName, "'" + side.toStdString() + "': name the port after port:");
        return std::nullopt;
    }
    // Each live side gets its own session, local to this call, with DTR and RTS set before it
    // opens.
    cli::HeadlessLine session(kName);
    session.setLineControl(line.dtr, line.rts);
    if (const auto error = session.open(settings)) {
        cli::complain(kName, *error);
        return std::nullopt;
    }
    return readModule(kName, session);
}

int run(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Compares two configurations, each a file or a module read live (port:PORT), and prints "
        "one line per setting that differs. Exit status 0 when none differs, 1 when some do, 2 "
        "on an error.");
    const QCommandLineOption help = parser.addHelpOption();
    // The line options, without --port: a module is named as port:PORT.
    const QCommandLineOption baud("baud", "Baud rate of a module read live (default 9600).", "N",
                                  "9600");
    const QCommandLineOption parity("parity", "Parity of a module read live (default none).",
                                    "none|odd|even", "none");
    const QCommandLineOption all("all",
                                 "Also compare the production data (serial number, "
                                 "inspector), which names a unit rather than configuring it.");
    const QCommandLineOption dtr("dtr", cli::kDtrHelp);
    const QCommandLineOption rts("rts", cli::kRtsHelp);
    for (const auto* option : {&baud, &parity, &dtr, &rts, &all}) parser.addOption(*option);
    parser.addPositionalArgument("diff", "This command.", "diff");
    parser.addPositionalArgument("A", "A configuration file (- for standard input) or port:PORT.");
    parser.addPositionalArgument("B", "The other, likewise.");
    if (const auto status = cli::parseOrExit(parser, arguments, help)) return *status;
    const QStringList sides = parser.positionalArguments().mid(1);
    if (sides.size() != 2) {
        cli::complain(kName, "give two configurations to compare: files or port:PORT");
        return cli::kExitError;
    }
    // The line options are read as the other commands read them, with the port named per side.
    QCommandLineParser lineParser;
    const cli::LineOptions lineOptions(lineParser);
    // load replaces the port name this list gives, so only the baud, the parity and the two
    // line-control flags carry over to each side.
    QStringList lineArguments{
        arguments.first(),   "--port", "-", "--baud", parser.value(baud), "--parity",
        parser.value(parity)};
    if (parser.isSet(dtr)) lineArguments << "--dtr";
    if (parser.isSet(rts)) lineArguments << "--rts";
    lineParser.parse(lineArguments);
    const cli::LineOptions::Read line = lineOptions.read(lineParser);
    if (!line.error.empty()) {
        cli::complain(kName, line.error);
        return cli::kExitError;
    }
    // A is loaded, and a failure there ends the command, before B is touched; with two live ports
    // the first session object is gone before the second opens.
    const auto a = load(sides[0], line);
    if (!a) return cli::kExitError;
    const auto b = load(sides[1], line);
    if (!b) return cli::kExitError;
    DiffScope scope;
    scope.production = parser.isSet(all);
    // The notes go to standard error so that standard output holds only difference lines; a value
    // unknown on either side is listed here instead of being compared.
    for (const UnknownValue& u : unknownValues(*a, *b, scope)) {
        const std::string where = u.inA && u.inB ? "both" : u.inA ? "A" : "B";
        std::fprintf(stderr, "kt730-config diff: note: %s is unknown in %s; not compared\n",
                     u.path.c_str(), where.c_str());
    }
    const std::vector<Difference> found = differences(*a, *b, scope);
    for (const Difference& d : found) {
        // Printing stops at the first failed write, such as a closed pipe, but the exit status
        // still follows the differences found.
        if (!cli::printOut(differenceLine(d) + "\n")) break;
    }
    return found.empty() ? cli::kExitDone : cli::kExitDifferences;
}

}  // namespace

cli::Subcommand diffCommand() {
    return {"diff", "compare two configurations, files or modules, setting by setting", &run};
}

}  // namespace kt730::config
