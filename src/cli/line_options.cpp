/*
 * Declares the line options on a parser and turns their values into PortSettings. read() first
 * rejects a repeated --port, then checks the named port: an empty name, a malformed network
 * address, a baud rate outside kModuleBaudRates and an unknown parity, stopping at the first wrong
 * one. open() chains read(), showTraffic() and HeadlessLine::open(), printing the first failure
 * with complain(). parseOrExit(), complain() and readNumberOption() are the helpers every
 * subcommand shares.
 */
#include "cli/line_options.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "cli/headless_line.h"
#include "cli/subcommand.h"
#include "link/network_address.h"

namespace kt730::cli {

// The options are added here, so a LineOptions must be built before parser.parse(). Baud and
// parity carry defaults that value() returns when they are not set; port has none.
LineOptions::LineOptions(QCommandLineParser& parser)
    : port_("port",
            "Serial port of the module, e.g. /dev/ttyUSB0 or /dev/pts/3, or a serial device "
            "server: tcp://HOST:PORT (raw TCP: the server's own line settings apply) or "
            "rfc2217://HOST:PORT (baud rate and parity set through the server) (required).",
            "PORT"),
      baud_("baud", "Baud rate of the module's RS485 port (default 9600).", "N", "9600"),
      parity_("parity", "Parity of the module's RS485 port: none, odd or even (default none).",
              "none|odd|even", "none"),
      dtr_("dtr", kDtrHelp),
      rts_("rts", kRtsHelp),
      verbose_("verbose", "Show the traffic on stderr as the session log shows it."),
      log_("log", "Append the traffic to FILE as the session log shows it.", "FILE") {
    parser.addOption(port_);
    parser.addOption(baud_);
    parser.addOption(parity_);
    parser.addOption(dtr_);
    parser.addOption(rts_);
    parser.addOption(verbose_);
    parser.addOption(log_);
}

// The steps run in this order so that a wrong option opens neither the log file nor the port, and
// a log that cannot be opened keeps the port shut. nullopt means the command goes on.
std::optional<int> LineOptions::open(const QCommandLineParser& parser, HeadlessLine& session,
                                     const QString& command,
                                     const std::optional<PortSettings>& at) const {
    const Read options = read(parser);
    if (!options.error.empty()) {
        complain(command, options.error);
        return kExitError;
    }
    if (const auto error = showTraffic(parser, session)) {
        complain(command, *error);
        return kExitError;
    }
    session.setLineControl(options.dtr, options.rts);
    // A setting given in `at` replaces the options' settings, but DTR and RTS still come from
    // --dtr and --rts.
    if (const auto error = session.open(at.value_or(options.settings))) {
        complain(command, *error);
        return kExitError;
    }
    return std::nullopt;
}

std::optional<std::string> LineOptions::showTraffic(const QCommandLineParser& parser,
                                                    HeadlessLine& session) const {
    // A log file that cannot be opened returns before --verbose is applied.
    if (parser.isSet(log_)) {
        if (auto error = session.logTo(parser.value(log_).toStdString())) return error;
    }
    if (parser.isSet(verbose_)) session.traceToStderr();
    return std::nullopt;
}

QStringList LineOptions::ports(const QCommandLineParser& parser) const {
    QStringList names;
    // Empty names are kept here; read() with a name rejects them.
    for (const QString& name : parser.values(port_)) names << name.trimmed();
    return names;
}

LineOptions::Read LineOptions::read(const QCommandLineParser& parser) const {
    // QCommandLineParser would quietly take the last of several; a command that talks to one
    // module says so rather than pick one.
    if (parser.values(port_).size() > 1) {
        Read result;
        result.error =
            "--port is given more than once: this command talks to one module (only write takes "
            "several --port options)";
        return result;
    }
    // value() is empty when --port is absent, so a missing port gets the "no port given" message
    // from the overload.
    return read(parser, parser.value(port_));
}

LineOptions::Read LineOptions::read(const QCommandLineParser& parser, const QString& name) const {
    Read result;
    const QString port = name.trimmed();
    if (port.isEmpty()) {
        result.error =
            "no port given: name the module's serial port with --port, e.g. "
            "--port /dev/ttyUSB0";
        return result;
    }
    // The name is stored before the later checks, so an erroneous result may be partly filled:
    // callers go by `error`.
    result.settings.name = port.toStdString();
    result.dtr = parser.isSet(dtr_);
    result.rts = parser.isSet(rts_);
    // The parsed address only validates the name; the settings keep the name as text.
    if (isNetworkPortName(result.settings.name)) {
        const ParsedNetworkName parsed = parseNetworkPortName(result.settings.name);
        if (!parsed.address) {
            result.error = "--port " + parsed.error;
            return result;
        }
    }

    // The text is trimmed, so " 9600 " is accepted. "14400" parses as a number but is not in
    // kModuleBaudRates, and "9600.0" fails toInt; both give the same message.
    bool number = false;
    const QString baudText = parser.value(baud_).trimmed();
    const int baud = baudText.toInt(&number);
    if (!number || std::find(std::begin(kModuleBaudRates), std::end(kModuleBaudRates), baud) ==
                       std::end(kModuleBaudRates)) {
        result.error = "--baud " + baudText.toStdString() +
                       ": the module runs at 1200, 2400, 4800, 9600, 19200, 38400, 57600 or "
                       "115200";
        return result;
    }
    result.settings.baudRate = baud;

    // Case-insensitive: "ODD" gives Parity::Odd. The error quotes the value as the user typed it,
    // untrimmed.
    const QString parity = parser.value(parity_).trimmed().toLower();
    if (parity == QLatin1String("none")) {
        result.settings.parity = Parity::None;
    } else if (parity == QLatin1String("odd")) {
        result.settings.parity = Parity::Odd;
    } else if (parity == QLatin1String("even")) {
        result.settings.parity = Parity::Even;
    } else {
        // The baud rate is already set when this error is filled in; the function falls through to
        // return the result.
        result.error =
            "--parity " + parser.value(parity_).toStdString() + ": the parity is none, odd or even";
    }
    return result;
}

std::optional<int> parseOrExit(QCommandLineParser& parser, const QStringList& arguments,
                               const QCommandLineOption& help) {
    // arguments[0] is the program, so for "kt730-config query --bad" the command is "query". It is
    // taken before parsing so that even a failed parse can name it.
    const QString command = arguments.size() > 1 ? arguments[1] : QString();
    if (!parser.parse(arguments)) {
        complain(command, parser.errorText().toStdString() + " (see kt730-config " +
                              command.toStdString() + " --help)");
        return kExitError;
    }
    // --help is looked at only after a successful parse, so "--help --bogus" reports the bad
    // option.
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return kExitDone;
    }
    return std::nullopt;
}

void complain(const QString& command, const std::string& text) {
    std::fprintf(stderr, "kt730-config %s: %s\n", qPrintable(command), text.c_str());
}

bool readNumberOption(const QString& command, const QCommandLineParser& parser,
                      const QCommandLineOption& option, double low, double high, double& value) {
    bool ok = false;
    // QString::toDouble reads the C locale: a point, never a comma.
    value = parser.value(option).toDouble(&ok);
    if (ok && std::isfinite(value) && value >= low && value <= high) return true;
    // The option's first name is used in the message, e.g. "--gain 0,5: give a number from 0 to
    // 10".
    complain(command, "--" + option.names().constFirst().toStdString() + " " +
                          parser.value(option).toStdString() + ": give a number from " +
                          QString::number(low).toStdString() + " to " +
                          QString::number(high).toStdString() + " (with a point: 0.5)");
    return false;
}

}  // namespace kt730::cli
