#include "config/config_cli.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <cstdio>

#include "cli/line_options.h"
#include "cli/run_job.h"
#include "config/config_read_job.h"
#include "config/configuration_file.h"

namespace kt730::config {

std::string nowRfc3339() {
    QDateTime now = QDateTime::currentDateTime();
    now.setMSecsSinceEpoch(now.toMSecsSinceEpoch() / 1000 * 1000);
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
    const QByteArray text = file.readAll();
    const FileReading reading =
        fromJson(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    const std::string name = standardInput ? "standard input" : path.toStdString();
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
    if (outcome.end != JobEnd::Done) {
        cli::complain(command, line.settings().name + ": " + outcome.message);
        return std::nullopt;
    }
    return job.configuration();
}

std::optional<std::string> saveText(const QString& path, const std::string& text) {
    if (path == QLatin1String("-")) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        return std::nullopt;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit()) {
        return "cannot write " + path.toStdString() + ": " + file.errorString().toStdString();
    }
    return std::nullopt;
}

}  // namespace kt730::config
