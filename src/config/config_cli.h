#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "cli/headless_line.h"
#include "cli/subcommand.h"
#include "config/configuration.h"
#include "config/write_account.h"

namespace kt730::config {

// `kt730-config read`, `write` and `diff`: a module's whole configuration as a file.
cli::Subcommand readCommand();
cli::Subcommand writeCommand();
cli::Subcommand diffCommand();

// The record of a write is made by a layer above this one; the program hands the write command
// its maker at start (none: `--record` is refused).
struct WriteRecordMaker {
    // Checks, before anything is sent, that `path` names a record that can be written there: the
    // message when not.
    std::function<std::optional<std::string>(const std::string& path)> check;
    // Makes the record of `account` at `path`: the message when it was not written.
    std::function<std::optional<std::string>(const std::string& path, const WriteAccount& account)>
        make;
};
void setWriteRecordMaker(WriteRecordMaker maker);

// Whether a record can be made at `path`: the message when not (no maker, a name the maker
// refuses, a folder that cannot be written).
std::optional<std::string> checkWriteRecord(const QString& path);

// Makes the record of `account` at `path` and gives `status`, or kExitError when the record was not
// written (the reason on stderr).
int makeWriteRecord(const QString& command, const QString& path, const WriteAccount& account,
                    int status);

// The local time now in RFC 3339, to the second, with its offset from UTC.
std::string nowRfc3339();

// A configuration file from `path` ("-": standard input): its warnings on stderr, its errors on
// stderr with nothing returned.
std::optional<Configuration> loadConfigurationFile(const QString& command, const QString& path);

// Reads the module on `line`'s open port, with progress on stderr; nothing when it fails (the
// reason is on stderr by then).
std::optional<Configuration> readModule(const QString& command, cli::HeadlessLine& line);

}  // namespace kt730::config
