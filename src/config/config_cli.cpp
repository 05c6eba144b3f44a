/*
 * Command-line helpers for configuration commands. A process-wide WriteRecordMaker is set through
 * setWriteRecordMaker and used by checkWriteRecord before a write and by makeWriteRecord after it.
 * loadConfigurationFile reads a configuration from a file or standard input under a size cap, and
 * readModule reads one from a module through runJob. nowRfc3339 gives the job's timestamps.
 */
#include "config/config_cli.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <cstdio>

#include "cli/line_options.h"
#include "cli/run_job.h"
#include "config/config_read_job.h"
#include "config/configuration_file.h"
#include "link/bounded_read.h"

namespace kt730::config {

namespace {

WriteRecordMaker& writeRecordMaker() {
    // A function-local static, built on first use, so it exists however early setWriteRecordMaker
    // or a check runs.
    static WriteRecordMaker maker;
    return maker;
}

}  // namespace

void setWriteRecordMaker(WriteRecordMaker maker) { writeRecordMaker() = std::move(maker); }

std::optional<std::string> checkWriteRecord(const QString& path) {
    const WriteRecordMaker& maker = writeRecordMaker();
    // With either function missing, every --record is refused with this message.
    if (!maker.check || !maker.make) return "--record: this program makes no records";
    if (const auto error = maker.check(QFile::encodeName(path).toStdString())) {
        return "--record " + path.toStdString() + ": " + *error;
    }
    return std::nullopt;
}

int makeWriteRecord(const QString& command, const QString& path, const WriteAccount& account,
                    int status) {
    const std::string name = QFile::encodeName(path).toStdString();
    // Relies on checkWriteRecord having found both functions set.
    if (const auto error = writeRecordMaker().make(name, account)) {
        cli::complain(command, "the record was not written: " + *error);
        return cli::kExitError;
    }
    std::fprintf(stderr, "kt730-config %s: the record of the write is in %s\n", qPrintable(command),
                 qPrintable(path));
    // On success the command's own status passes through; a failed record turns it into 2.
    return status;
}

std::string nowRfc3339() {
    QDateTime now = QDateTime::currentDateTime();
    // Milliseconds are dropped so the text has whole seconds: 12:34:56.789 becomes 12:34:56.
    now.setMSecsSinceEpoch(now.toMSecsSinceEpoch() / 1000 * 1000);
    // Converted to a fixed offset so the text carries the local offset, such as +01:00.
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate).toStdString();
}

std::optional<Configuration> loadConfigurationFile(const QString& command, const QString& path) {
    QFile file;
    const bool standardInput = path == QLatin1String("-");
    const bool opened = standardInput ? file.open(stdin, QIODevice::ReadOnly)
                                      : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        cli::complain(
            command, "cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
        return std::nullopt;
    }
    // Read up to one byte past the limit, never more: /dev/zero or a huge file is refused after
    // that much, as the reader would refuse it.
    const QByteArray text = readAtMost(file, static_cast<qint64>(kFileSizeLimit));
    // Checked apart from opening, since reading can fail partway, as a device may.
    if (file.error() != QFileDevice::NoError) {
        cli::complain(
            command, "cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
        return std::nullopt;
    }
    const FileReading reading =
        fromJson(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    const std::string name = standardInput ? "standard input" : path.toStdString();
    // All warnings and errors are printed first; a file with errors can still give no
    // configuration, and then the command goes no further.
    for (const std::string& warning : reading.warnings) {
        cli::complain(command, name + ": warning: " + warning);
    }
    for (const std::string& error : reading.errors) cli::complain(command, name + ": " + error);
    if (!reading.configuration) {
        cli::complain(command,
                      name + " is not a configuration this tool can use; nothing was sent");
        return std::nullopt;
    }
    return reading.configuration;
}

std::optional<Configuration> readModule(const QString& command, cli::HeadlessLine& line) {
    ReadConfigurationJob job(QCoreApplication::applicationVersion().toStdString(), nowRfc3339);
    const cli::JobOutcome outcome = cli::runJob(command, job, line.client());
    // Any end but Done, a cancellation included, is reported with the line's name and gives no
    // configuration.
    if (outcome.end != JobEnd::Done) {
        cli::complain(command, line.settings().name + ": " + outcome.message);
        return std::nullopt;
    }
    return job.configuration();
}

}  // namespace kt730::config
