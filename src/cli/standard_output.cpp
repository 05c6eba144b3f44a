/*
 * Keeps one file-wide record of the first failed write to standard output and turns it into the
 * exit status. printOut and saveOutput note failures through standardOutputFailed. runSubcommand
 * clears the record before the command and flushes after it, then maps a broken pipe to
 * kExitReaderGone and any other failure to kExitError with a message. Once a failure is noted,
 * printOut writes nothing more.
 */
#include "cli/standard_output.h"

#include <QFile>
#include <QString>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/line_options.h"
#include "link/output_file.h"

namespace kt730::cli {

namespace {

int failure = 0;              // the first errno of a failed write to standard output
constexpr int kUnknown = -1;  // a write failed earlier, its reason no longer known

}  // namespace

void standardOutputFailed(int error) {
    // Only the first failure is kept; an errno of 0 is stored as kUnknown so the record still
    // reads as failed.
    if (failure == 0) failure = error != 0 ? error : kUnknown;
}

bool standardOutputBroken() { return failure != 0; }

bool printOut(std::string_view text) {
    if (failure != 0) return false;
    // Cleared so that a stale errno from an earlier call is not taken as this write's reason.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        standardOutputFailed(errno);
        return false;
    }
    return true;
}

int runSubcommand(const Subcommand& command, const QStringList& arguments) {
#ifndef _WIN32
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // Cleared so that a failure left by an earlier run in the same process does not carry over.
    failure = 0;
    int status = command.run(arguments);
    errno = 0;
    // The last flush catches output still buffered, and ferror catches a failure that an unchecked
    // write left on the stream.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) standardOutputFailed(errno);
    if (failure == 0) return status;
    if (failure == EPIPE) return kExitReaderGone;
    complain(
        QString::fromLatin1(command.name),
        "cannot write standard output" +
            (failure == kUnknown ? std::string() : ": " + std::string(std::strerror(failure))));
    return kExitError;
}

std::optional<int> saveOutput(const QString& command, const QString& path, std::string_view text) {
    OutputFile file;
    std::optional<std::string> error = file.open(QFile::encodeName(path).toStdString());
    if (!error) error = file.write(text);
    if (!error) error = file.finish();
    if (!error) return std::nullopt;
    if (file.readerGone()) {
        // The shared record is marked only when the output went to standard output, so a later
        // printOut stops as well.
        if (file.kind() == OutputKind::StandardOutput) standardOutputFailed(EPIPE);
        return kExitReaderGone;
    }
    complain(command, *error);
    return kExitError;
}

}  // namespace kt730::cli
