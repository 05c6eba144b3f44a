#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>

#include "cli/subcommand.h"

namespace kt730::cli {

// Runs `command` with `arguments` and gives its exit status, with standard output checked: a write
// to it that failed (a full disk, a device error) ends in kExitError with a message, and a reader
// that closed the pipe early (as `| head` does) ends the command quietly with kExitReaderGone. The
// broken pipe is seen as an error of the write, never as a signal that kills the program in the
// middle of an exchange with the module.
int runSubcommand(const Subcommand& command, const QStringList& arguments);

// Writes `text` to `path` ("-": standard output) as OutputFile does: a file whole or not at all, a
// device, FIFO or standard output where it stands. Gives nothing when written, kExitError with the
// message on stderr when not, and kExitReaderGone, quietly, when the reader of a pipe went away.
std::optional<int> saveOutput(const QString& command, const QString& path, std::string_view text);

// Writes `text` to standard output at once (flushed). False when it failed; the command should
// stop then, and runSubcommand gives the status.
bool printOut(std::string_view text);

// Notes that a write to standard output failed with `error` (errno), for what wrote it itself.
void standardOutputFailed(int error);

// Whether a write to standard output has failed, and whether because its reader went away.
bool standardOutputBroken();

}  // namespace kt730::cli
