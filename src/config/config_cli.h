#pragma once

#include <QString>
#include <optional>
#include <string>

#include "cli/headless_line.h"
#include "cli/subcommand.h"
#include "config/configuration.h"

namespace kt730::config {

// `kt730-config read`, `write` and `diff`: a module's whole configuration as a file.
cli::Subcommand readCommand();
cli::Subcommand writeCommand();
cli::Subcommand diffCommand();

// The local time now in RFC 3339, to the second, with its offset from UTC.
std::string nowRfc3339();

// A configuration file from `path` ("-": standard input): its warnings on stderr, its errors on
// stderr with nothing returned.
std::optional<Configuration> loadConfigurationFile(const QString& command, const QString& path);

// Reads the module on `line`'s open port, with progress on stderr; nothing when it fails (the
// reason is on stderr by then).
std::optional<Configuration> readModule(const QString& command, cli::HeadlessLine& line);

}  // namespace kt730::config
