#pragma once

#include <QStringList>

namespace kt730::cli {

// Exit statuses of every subcommand.
inline constexpr int kExitDone = 0;         // done, or nothing differs
inline constexpr int kExitDifferences = 1;  // done, and differences were found
inline constexpr int kExitError = 2;        // anything went wrong; stderr says what
// The reader of standard output closed the pipe before the end (`| head`): the command stopped
// quietly. The status a shell gives a program ended by SIGPIPE (128 + 13), so a script sees it as
// it sees other programs' early ends.
inline constexpr int kExitReaderGone = 141;

// A subcommand of kt730-config: `kt730-config NAME [options]`. It runs under a QCoreApplication,
// with no display: results on stdout, progress and messages on stderr.
struct Subcommand {
    const char* name;
    const char* summary;  // one line for `kt730-config --help`
    // Gets the whole command line, the program and the subcommand's name first; returns the
    // exit status.
    int (*run)(const QStringList& arguments);
    // Whether this command line draws pages (a PDF), which needs Qt Gui's fonts: the command then
    // runs under a QGuiApplication, on Qt's offscreen platform unless QT_QPA_PLATFORM names
    // another, so it still needs no display. None: never.
    bool (*drawsPages)(const QStringList& arguments) = nullptr;
};

// Whether one of `options` ("--record", "-o") is given a value ending in `ending` (in any case) in
// `arguments`, as "--record FILE", "--record=FILE" or "-oFILE"; options after "--" are not.
bool optionValueEndsWith(const QStringList& arguments, const QStringList& options,
                         const QString& ending);

}  // namespace kt730::cli
