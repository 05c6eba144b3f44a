#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <optional>
#include <string>

#include "link/serial_port.h"

namespace kt730::cli {

// The options that say which line to use, shared by every subcommand that talks to a module:
// --port NAME, --baud N (default 9600) and --parity none|odd|even (default none).
class LineOptions {
  public:
    explicit LineOptions(QCommandLineParser& parser);

    // The settings, or the message that says which option is wrong and what it takes.
    struct Read {
        PortSettings settings;
        std::string error;
    };
    Read read(const QCommandLineParser& parser) const;

  private:
    QCommandLineOption port_;
    QCommandLineOption baud_;
    QCommandLineOption parity_;
};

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

}  // namespace kt730::cli
