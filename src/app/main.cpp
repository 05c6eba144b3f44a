// kt730-config: the configuration tool of the KT730-T-B-2 HART to Modbus RTU converter module.
#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "app/dark_palette.h"
#include "app/form1.h"
#include "app/lazy_icon_engine.h"
#include "app/qt_messages.h"
#include "app/qt_settings_store.h"
#include "app/screen_fit.h"
#include "app/startup_probe.h"
#include "app/translations.h"
#include "cli/query_command.h"
#include "cli/standard_output.h"
#include "cli/subcommand.h"
#include "config/config_cli.h"
#include "find/find_cli.h"
#include "kt730_version.h"
#include "link/line_port.h"
#include "link/qt_clock.h"
#include "log/log_file.h"
#include "log/remembered_settings.h"
#include "log/session_split.h"
#include "record/record_cli.h"
#include "trend/loaded_plot.h"
#include "trend/trend_cli.h"

namespace {

// Every subcommand, in the order the help lists them. Each runs with no display.
const std::array kSubcommands = {
    kt730::cli::queryCommand(),   kt730::config::readCommand(),   kt730::config::writeCommand(),
    kt730::config::diffCommand(), kt730::find::scanCommand(),     kt730::find::hartScanCommand(),
    kt730::trend::trendCommand(), kt730::record::recordCommand(),
};

QString subcommandHelp() {
    QString text = QStringLiteral(
        "\n\nCommands (each runs without a display; "
        "kt730-config COMMAND --help tells more):");
    for (const kt730::cli::Subcommand& command : kSubcommands) {
        text += QStringLiteral("\n  %1  %2")
                    .arg(QLatin1String(command.name), -8)
                    .arg(QLatin1String(command.summary));
    }
    return text;
}

// Runs `command` with `arguments` under an application of type `Application`. The application
// sees only the program's name: a QGuiApplication would take options of its own ("-title",
// "-display") out of the command line, values of the command's options among them.
template <class Application>
int runUnder(const kt730::cli::Subcommand& command, const QStringList& arguments, char* argv[]) {
    int count = 1;
    Application app(count, argv);
    QCoreApplication::setApplicationName("kt730-config");
    QCoreApplication::setApplicationVersion(KT730_VERSION);
    kt730::config::setWriteRecordMaker(kt730::record::writeRecordMaker());
    return kt730::cli::runSubcommand(command, arguments);
}

// `kt730-config NAME ...`: runs the subcommand NAME and gives its exit status.
int runSubcommand(int argc, char* argv[]) {
    for (const kt730::cli::Subcommand& command : kSubcommands) {
        if (std::strcmp(argv[1], command.name) != 0) continue;
        QStringList arguments;
        for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
        if (command.drawsPages == nullptr || !command.drawsPages(arguments)) {
            return runUnder<QCoreApplication>(command, arguments, argv);
        }
        // A PDF's pages need Qt Gui's fonts, never a display: the offscreen platform, unless
        // the engineer named another.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        return runUnder<QGuiApplication>(command, arguments, argv);
    }
    QCoreApplication app(argc, argv);
    QString names;
    for (const kt730::cli::Subcommand& command : kSubcommands) {
        names += (names.isEmpty() ? "" : ", ") + QLatin1String(command.name);
    }
    std::fprintf(stderr,
                 "kt730-config: '%s' is not a command; the commands are %s. Without a command "
                 "the window opens (see kt730-config --help).\n",
                 argv[1], qPrintable(names));
    return kt730::cli::kExitError;
}

struct Options {
    QString port;
    std::optional<QString> logFile;
};

// Reads the command line; --help and --version print and end the program here, before any window
// system is needed.
Options readOptions(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Configuration tool for the KT730-T-B-2 HART to Modbus RTU converter module. Without a "
        "command it opens the window." +
        subcommandHelp());
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption port(
        "port", "Serial port to preset in the window, e.g. /dev/ttyUSB0 or /dev/pts/3.", "NAME");
    parser.addOption(port);
    const QCommandLineOption log(
        "log", "Also append the session log to FILE, one line per entry as it happens.", "FILE");
    parser.addOption(log);
    parser.process(app);
    Options options{parser.value(port), std::nullopt};
    if (parser.isSet(log)) options.logFile = parser.value(log);
    return options;
}

// The --log file, opened before any window: a file that cannot be opened ends the program here.
bool openLogFile(const Options& options, std::optional<kt730::sessionlog::LogFile>& file) {
    if (!options.logFile) return true;
    file.emplace(options.logFile->toStdString());
    if (file->isOpen()) return true;
    std::fprintf(stderr, "kt730-config: cannot open the log file '%s': %s\n",
                 qPrintable(*options.logFile), file->error().c_str());
    return false;
}

// Every line of the session log also goes to the --log file. A write that fails (a full disk, a
// removed stick) is said once, in the log and on stderr, and the file is written no more.
void writeLogTo(kt730::Form1& window, kt730::sessionlog::LogFile& file) {
    window.sessionLog().addListener([&window, &file](const std::string& line) {
        if (!file.isOpen() || file.writeLine(line)) return;
        std::fprintf(stderr, "kt730-config: writing the log file failed: %s\n",
                     file.error().c_str());
        window.sessionRecorder().note("log file write failed: " + file.error() +
                                      "; later lines are only in this window");
    });
}

// The port at start: --port, else the one that last opened while it is still there.
void presetPort(kt730::Form1& window, const Options& options,
                const kt730::sessionlog::SettingsStore& settings) {
    if (const auto name = kt730::sessionlog::portToPreset(options.port.toStdString(), settings)) {
        window.presetPortName(QString::fromStdString(*name));
    }
}

bool hasDisplay() {
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY") ||
           qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

void describeApplication() {
    QCoreApplication::setApplicationName("kt730-config");
    QCoreApplication::setApplicationVersion(KT730_VERSION);
}

// The icon theme's kt730-config icon, as installed with the program; the copy built into the
// program where no theme has one (a build tree, a desktop without the hicolor theme).
QIcon windowIcon() {
    const QIcon themed = QIcon::fromTheme(QStringLiteral("kt730-config"));
    if (!themed.isNull()) return themed;
    return QIcon(new kt730::LazyIconEngine([] {
        QIcon builtIn;
        for (const int size : {16, 32, 48, 64, 128, 256}) {
            builtIn.addFile(QStringLiteral(":/kt730-config/icon-%1.png").arg(size),
                            QSize(size, size));
        }
        return builtIn;
    }));
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && argv[1][0] != '-') return runSubcommand(argc, argv);
    Options options;
    {
        QCoreApplication commandLine(argc, argv);
        describeApplication();
        options = readOptions(commandLine);
    }
    std::optional<kt730::sessionlog::LogFile> logFile;
    if (!openLogFile(options, logFile)) return 1;
    if (!hasDisplay()) {
        std::fprintf(stderr,
                     "kt730-config: there is no display to show the window on.\n"
                     "Run it on a desktop session, or under a virtual display: xvfb-run -a "
                     "kt730-config\n");
        return 1;
    }

    QApplication app(argc, argv);
    describeApplication();
    kt730::installTranslations(app, QLocale::system());
    // KT730_PALETTE=dark: the dark palette, for a desktop whose dark theme does not reach Qt
    // programs (and for the screenshots of the dark window).
    if (qEnvironmentVariable("KT730_PALETTE") == QStringLiteral("dark")) {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(kt730::darkPalette());
    }
    QApplication::setWindowIcon(windowIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral(KT730_APP_ID));
    kt730::QtClock clock;
    kt730::LinePort port;
    kt730::QtMessages messages;
    kt730::Form1 window(clock, port, messages);
    messages.setParent(&window);
    if (logFile) writeLogTo(window, *logFile);
    window.sessionRecorder().note(
        "kt730-config " + QCoreApplication::applicationVersion().toStdString() + " started");

    kt730::QtSettingsStore settings;
    kt730::sessionlog::PortMemory portMemory(settings);
    window.engine().observers().add(portMemory);
    presetPort(window, options, settings);
    window.setReopenWhenBack(kt730::sessionlog::rememberedReopenWhenBack(settings));
    if (const auto geometry = settings.read(kt730::sessionlog::kWindowGeometryKey)) {
        window.restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*geometry)));
        kt730::fitToScreen(window);  // remembered from a larger screen, perhaps
    }
    auto* split = window.findChild<kt730::SessionSplit*>();
    if (const auto height = settings.read(kt730::sessionlog::kLogPaneHeightKey); height && split) {
        split->setPaneHeight(QString::fromStdString(*height).toInt());
    }

    window.show();
    if (qEnvironmentVariableIsSet("KT730_EXIT_WHEN_SHOWN")) {
        kt730::exitWhenShown(window, kt730::trend::plotModuleFile());
    }
    const int status = QApplication::exec();
    settings.write(kt730::sessionlog::kWindowGeometryKey,
                   window.saveGeometry().toBase64().toStdString());
    kt730::sessionlog::rememberReopenWhenBack(settings, window.reopenWhenBack());
    if (split != nullptr && split->paneHeight() > 0) {
        settings.write(kt730::sessionlog::kLogPaneHeightKey, std::to_string(split->paneHeight()));
    }
    window.engine().observers().remove(portMemory);
    return status;
}
