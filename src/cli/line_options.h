#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <optional>
#include <string>

#include "link/serial_port.h"

namespace kt730::cli {

class HeadlessLine;

// The options that say which line to use, shared by every subcommand that talks to a module:
// --port NAME, --baud N (default 9600), --parity none|odd|even (default none), --dtr and --rts (the
// adapter's lines on, as the window's COM_DTR and COM_RTS boxes switch them), and how its traffic
// is shown: --verbose (on stderr) and --log FILE (appended, as the session log has it).
class LineOptions {
  public:
    explicit LineOptions(QCommandLineParser& parser);

    // The settings, or the message that says which option is wrong and what it takes.
    struct Read {
        PortSettings settings;
        bool dtr = false;
        bool rts = false;
        std::string error;
    };
    // A command that talks to one module: --port given more than once is an error.
    Read read(const QCommandLineParser& parser) const;
    // The same for one of the ports given (--port may be given more than once).
    Read read(const QCommandLineParser& parser, const QString& port) const;
    // Every --port given, in order.
    QStringList ports(const QCommandLineParser& parser) const;

    // Shows `session`'s traffic as --verbose and --log ask; the message when the log cannot be
    // opened.
    std::optional<std::string> showTraffic(const QCommandLineParser& parser,
                                           HeadlessLine& session) const;

    // What every such command does before its first request: reads the options, starts the
    // traffic's log, and opens `session` at `at` (a setting the command chose from the options)
    // or else at the options' settings. Gives kExitError, with the reason on stderr, when an option
    // is wrong or the log or the port cannot be opened.
    std::optional<int> open(const QCommandLineParser& parser, HeadlessLine& session,
                            const QString& command,
                            const std::optional<PortSettings>& at = std::nullopt) const;

  private:
    QCommandLineOption port_;
    QCommandLineOption baud_;
    QCommandLineOption parity_;
    QCommandLineOption dtr_;
    QCommandLineOption rts_;
    QCommandLineOption verbose_;
    QCommandLineOption log_;
};

// The options' help texts, for a command that names its ports otherwise (diff's port:PORT).
inline constexpr const char* kDtrHelp =
    "Switch the adapter's DTR line on while the port is open (off otherwise), as the window's "
    "COM_DTR box does: a converter powered from the port needs DTR and RTS.";
inline constexpr const char* kRtsHelp =
    "Switch the adapter's RTS line on while the port is open (off otherwise), as the window's "
    "COM_RTS box does.";

// The baud rates the module's RS485 ports offer.
inline constexpr std::int32_t kModuleBaudRates[] = {1200,  2400,  4800,  9600,
                                                    19200, 38400, 57600, 115200};

// Parses the command line against `parser`. On a bad option or a missing value prints the error
// and a pointer to --help on stderr and gives kExitError; on --help prints the help and gives
// kExitDone; otherwise gives nothing and the command goes on.
std::optional<int> parseOrExit(QCommandLineParser& parser, const QStringList& arguments,
                               const QCommandLineOption& help);

// A line on stderr, "kt730-config NAME: text".
void complain(const QString& command, const std::string& text);

// `option`'s value as a finite number from `low` to `high` (with a point, never a comma), into
// `value`; false, with the range on stderr, when it is not.
bool readNumberOption(const QString& command, const QCommandLineParser& parser,
                      const QCommandLineOption& option, double low, double high, double& value);

}  // namespace kt730::cli
