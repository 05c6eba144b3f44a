#include "config/module_menu_dialog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <stdexcept>
#include <utility>

#include "config/configuration_diff.h"
#include "config/configuration_file.h"
#include "config/differences_dialog.h"
#include "link/output_file.h"

namespace kt730::config {

namespace {

const QString kSave = QStringLiteral("Save Configuration");
const QString kRestore = QStringLiteral("Restore Configuration");
const QString kCompare = QStringLiteral("Compare with File");
const QString kFilter = QStringLiteral("Configuration files (*.json);;All files (*)");

// A configuration file is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxFileBytes = 1 << 20;

// Runs a job the window's runner owns while the menu keeps what it read.
template <class J>
class SharedJob final : public Job {
  public:
    explicit SharedJob(std::shared_ptr<J> job) : job_(std::move(job)) {}
    std::string title() const override { return job_->title(); }
    void start(ModuleClient& client, ProgressHandler progress, EndHandler ended) override {
        job_->start(client, std::move(progress), std::move(ended));
    }

  private:
    std::shared_ptr<J> job_;
};

std::string toolVersion() { return QCoreApplication::applicationVersion().toStdString(); }

std::string nowRfc3339() {
    QDateTime now = QDateTime::currentDateTime();
    now.setMSecsSinceEpoch(now.toMSecsSinceEpoch() / 1000 * 1000);
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate).toStdString();
}

QString parityName(Parity parity) {
    switch (parity) {
        case Parity::Odd:
            return QStringLiteral("Odd");
        case Parity::Even:
            return QStringLiteral("Even");
        default:
            return QStringLiteral("None");
    }
}

QStringList toList(const std::vector<std::string>& lines) {
    QStringList out;
    for (const std::string& line : lines) out << QString::fromStdString(line);
    return out;
}

}  // namespace

ModuleMenu::ModuleMenu(ModuleWindow window, QWidget* parent)
    : QToolButton(parent), window_(std::move(window)) {
    setObjectName(QStringLiteral("moduleMenu"));
    setText(QStringLiteral("Module"));
    setToolTip(QStringLiteral(
        "Save the module's whole configuration to a file, restore it from one, or compare it "
        "with one"));
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setFocusPolicy(Qt::NoFocus);
    auto* menu = new QMenu(this);
    const auto add = [&](const QString& caption, const char* name, const QString& tip,
                         void (ModuleMenu::*slot)()) {
        QAction* action = menu->addAction(caption + QStringLiteral("…"));
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(tip);
        connect(action, &QAction::triggered, this, slot);
    };
    add(kSave, "saveConfiguration",
        QStringLiteral("Read the module and write its settings to a file"),
        &ModuleMenu::saveConfiguration);
    add(kRestore, "restoreConfiguration",
        QStringLiteral("Write a file's settings to the module, only those that differ"),
        &ModuleMenu::restoreConfiguration);
    add(kCompare, "compareWithFile",
        QStringLiteral("Show where a file's settings differ from the module's"),
        &ModuleMenu::compareWithFile);
    setMenu(menu);

    askSaveFile = [](QWidget* owner, const QString& suggested) {
        return QFileDialog::getSaveFileName(owner, kSave, suggested, kFilter);
    };
    askOpenFile = [](QWidget* owner, const QString& caption) {
        return QFileDialog::getOpenFileName(owner, caption, QString(), kFilter);
    };
}

bool ModuleMenu::start(Step step, std::unique_ptr<Job> job) {
    step_ = step;
    if (!window_.jobs.startJob(std::move(job))) {  // the runner has said why
        step_ = Step::Idle;
        return false;
    }
    setEnabled(false);
    return true;
}

void ModuleMenu::saveConfiguration() {
    read_ = std::make_shared<ReadConfigurationJob>(toolVersion(), nowRfc3339);
    start(Step::Saving, std::make_unique<SharedJob<ReadConfigurationJob>>(read_));
}

void ModuleMenu::restoreConfiguration() {
    const auto file = openFile(kRestore);
    if (!file) return;
    file_ = *file;
    WriteConfigurationJob::Options options;
    options.dryRun = true;
    write_ = std::make_shared<WriteConfigurationJob>(file_, options, toolVersion());
    start(Step::Planning, std::make_unique<SharedJob<WriteConfigurationJob>>(write_));
}

void ModuleMenu::compareWithFile() {
    const auto file = openFile(kCompare);
    if (!file) return;
    file_ = *file;
    read_ = std::make_shared<ReadConfigurationJob>(toolVersion(), nowRfc3339);
    start(Step::Comparing, std::make_unique<SharedJob<ReadConfigurationJob>>(read_));
}

std::optional<Configuration> ModuleMenu::openFile(const QString& caption) {
    const QString path = askOpenFile(window(), caption);
    if (path.isEmpty()) return std::nullopt;
    const auto refuse = [&](const QString& why) {
        window_.messages.error((caption + QStringLiteral(": ") + why +
                                QStringLiteral("\nNothing was read from or sent to the module."))
                                   .toStdString());
        return std::nullopt;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return refuse(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    }
    if (file.size() > kMaxFileBytes) {
        return refuse(QStringLiteral("%1 is %2 bytes long, far more than a configuration file")
                          .arg(path)
                          .arg(file.size()));
    }
    const QByteArray text = file.readAll();
    const FileReading reading =
        fromJson(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    if (!reading.errors.empty()) {
        return refuse(QStringLiteral("%1 is not a configuration this window can use:\n")
                          .arg(QDir::toNativeSeparators(path)) +
                      toList(reading.errors).join(QLatin1Char('\n')));
    }
    fileName_ = QFileInfo(path).fileName();
    warnings_ = toList(reading.warnings);
    for (const QString& warning : warnings_) {
        window_.log.eventNoted(
            (caption + QStringLiteral(": ") + fileName_ + QStringLiteral(": ") + warning)
                .toStdString());
    }
    return reading.configuration;
}

void ModuleMenu::jobEnded(JobEnd end, const QString& message) {
    const Step step = std::exchange(step_, Step::Idle);
    if (step == Step::Idle) return;  // not one of this menu's jobs
    setEnabled(true);
    // A failure has had its message from the runner; a cancel needs none.
    if (end == JobEnd::Done) {
        switch (step) {
            case Step::Saving:
                saved(read_->configuration());
                break;
            case Step::Planning:
                planned(true);
                break;
            case Step::Comparing:
                planned(false);
                break;
            case Step::Writing:
                written(message);
                break;
            case Step::Idle:
                break;
        }
    }
    read_.reset();
    write_.reset();
}

void ModuleMenu::saved(const Configuration& configuration) {
    const QString suggested = QStringLiteral("kt730-%1-%2.json")
                                  .arg(configuration.system.slaveAddress)
                                  .arg(today().toString(QStringLiteral("yyyyMMdd")));
    const QString path = askSaveFile(window(), suggested);
    if (path.isEmpty()) return;
    std::string text;
    try {
        text = toJson(configuration);
    } catch (const std::invalid_argument& e) {
        window_.messages.error(
            (kSave + QStringLiteral(": ") + QString::fromStdString(e.what())).toStdString());
        return;
    }
    // As the command line writes: whole or not at all, a device or FIFO where it stands.
    if (const auto error = writeWholeFile(QFile::encodeName(path).toStdString(), text)) {
        window_.messages.error(
            (kSave + QStringLiteral(": ") + QString::fromStdString(*error) + QStringLiteral("."))
                .toStdString());
        return;
    }
    window_.log.eventNoted(
        (kSave + QStringLiteral(": saved to ") + QDir::toNativeSeparators(path)).toStdString());
}

// The module has been read: the rows where the file differs, for a restore to confirm or a
// comparison to show.
void ModuleMenu::planned(bool restore) {
    const Configuration module = restore ? write_->before() : read_->configuration();
    const QString caption = restore ? kRestore : kCompare;
    const DiffScope scope = restore ? DiffScope{true, true, false} : DiffScope{};
    if (differences(module, file_, scope).empty()) {
        window_.messages.message(
            (caption +
             QStringLiteral(": the module holds the same settings as %1%2.")
                 .arg(fileName_, restore ? QStringLiteral("; nothing was sent") : QString()))
                .toStdString());
        return;
    }
    auto* dialog = new DifferencesDialog(
        restore ? DifferencesDialog::Purpose::Restore : DifferencesDialog::Purpose::Compare, module,
        file_, fileName_, warnings_, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (restore) {
        connect(dialog, &QDialog::accepted, this, [this, dialog] {
            WriteConfigurationJob::Options options;
            options.write = dialog->writeOptions();
            options.line = window_.line();
            write_ = std::make_shared<WriteConfigurationJob>(file_, options, toolVersion());
            start(Step::Writing, std::make_unique<SharedJob<WriteConfigurationJob>>(write_));
        });
    }
    dialog->open();
}

void ModuleMenu::written(const QString& message) {
    window_.log.eventNoted((kRestore + QStringLiteral(": ") + message).toStdString());
    if (const auto& next = write_->reopenAt()) {
        window_.closePort();
        window_.messages.message(
            (kRestore + QStringLiteral(": %1. The module's port now runs at %2 baud, parity %3, "
                                       "so the port is closed. Choose %2 and %3 in the System "
                                       "Parameter tab's Baud Rate and Parity lists and press "
                                       "Open.")
                            .arg(message)
                            .arg(next->baudRate)
                            .arg(parityName(next->parity)))
                .toStdString());
        return;
    }
    window_.refreshCurrentTab();
}

}  // namespace kt730::config
