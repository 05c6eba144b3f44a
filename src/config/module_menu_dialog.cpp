#include "config/module_menu_dialog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <algorithm>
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

bool ModuleMenu::start(Step step, std::shared_ptr<Job> job) {
    QPointer<ModuleMenu> self(this);
    JobWatch watch;
    watch.ended = [self, step](JobEnd end, const std::string& message) {
        if (self) self->jobEnded(step, end, QString::fromStdString(message));
    };
    // A write's failure, and that of its read back, is said here with what the module holds.
    watch.reportsFailure = step == Step::Writing || step == Step::ReadingBack;
    if (!window_.jobs.startJob(std::move(job), JobLine::held(), std::move(watch))) {
        return false;  // the runner has said why
    }
    setEnabled(false);
    return true;
}

void ModuleMenu::saveConfiguration() {
    read_ = std::make_shared<ReadConfigurationJob>(toolVersion(), nowRfc3339);
    start(Step::Saving, read_);
}

void ModuleMenu::restoreConfiguration() {
    const auto file = openFile(kRestore);
    if (!file) return;
    file_ = *file;
    WriteConfigurationJob::Options options;
    options.dryRun = true;
    write_ = std::make_shared<WriteConfigurationJob>(file_, options, toolVersion());
    start(Step::Planning, write_);
}

void ModuleMenu::compareWithFile() {
    const auto file = openFile(kCompare);
    if (!file) return;
    file_ = *file;
    read_ = std::make_shared<ReadConfigurationJob>(toolVersion(), nowRfc3339);
    start(Step::Comparing, read_);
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

void ModuleMenu::jobEnded(Step step, JobEnd end, const QString& message) {
    setEnabled(true);
    // What ended may start the next job with a job of its own; that one is kept.
    const std::shared_ptr<ReadConfigurationJob> read = read_;
    const std::shared_ptr<WriteConfigurationJob> write = write_;
    // The runner's line in the status bar says how each job ended, and its box why one failed;
    // what follows says more where there is more to say.
    switch (step) {
        case Step::Saving:
            if (end == JobEnd::Done) saved(read_->configuration());
            break;
        case Step::Planning:
        case Step::Comparing:
            if (end == JobEnd::Done) planned(step == Step::Planning);
            break;
        case Step::Writing:
            if (end == JobEnd::Done) {
                written(message);
            } else {
                writeStopped(end, message);
            }
            break;
        case Step::ReadingBack:
            readBack(end);
            break;
        case Step::Idle:
            break;
    }
    if (read_ == read) read_.reset();
    if (write_ == write) write_.reset();
}

void ModuleMenu::saved(const Configuration& configuration) {
    const QString suggested = QStringLiteral("kt730-%1-%2.json")
                                  .arg(configuration.system.slaveAddress)
                                  .arg(today().toString(QStringLiteral("yyyyMMdd")));
    const QString path = askSaveFile(window(), suggested);
    if (path.isEmpty()) {
        status(kSave + QStringLiteral(": the module was read; no file was chosen, so nothing was "
                                      "saved."));
        return;
    }
    std::string text;
    try {
        text = toJson(configuration);
    } catch (const std::invalid_argument& e) {
        const QString why = kSave + QStringLiteral(": ") + QString::fromStdString(e.what());
        status(why);
        window_.messages.error(why.toStdString());
        return;
    }
    // As the command line writes: whole or not at all, a device or FIFO where it stands.
    if (const auto error = writeWholeFile(QFile::encodeName(path).toStdString(), text)) {
        const QString why =
            kSave + QStringLiteral(": ") + QString::fromStdString(*error) + QStringLiteral(".");
        status(why);
        window_.messages.error(why.toStdString());
        return;
    }
    window_.log.eventNoted(
        (kSave + QStringLiteral(": saved to ") + QDir::toNativeSeparators(path)).toStdString());
    status(QStringLiteral("Saved the configuration to %1.").arg(QDir::toNativeSeparators(path)));
}

void ModuleMenu::status(const QString& text) {
    if (window_.showStatus) window_.showStatus(text);
}

// The module has been read: the rows where the file differs, for a restore to confirm or a
// comparison to show.
void ModuleMenu::planned(bool restore) {
    const Configuration module = restore ? write_->before() : read_->configuration();
    const QString caption = restore ? kRestore : kCompare;
    const DiffScope scope = restore ? DiffScope{true, true, false} : DiffScope{};
    const std::size_t differing = differences(module, file_, scope).size();
    if (differing == 0) {
        const QString same =
            caption +
            QStringLiteral(": the module holds the same settings as %1%2.")
                .arg(fileName_, restore ? QStringLiteral("; nothing was sent") : QString());
        status(same);
        window_.messages.message(same.toStdString());
        return;
    }
    status(caption +
           QStringLiteral(": %1 %2 from %3%4.")
               .arg(differing)
               .arg(differing == 1 ? QStringLiteral("setting differs")
                                   : QStringLiteral("settings differ"))
               .arg(fileName_)
               .arg(restore ? QStringLiteral("; nothing is sent until you confirm") : QString()));
    auto* dialog = new DifferencesDialog(
        restore ? DifferencesDialog::Purpose::Restore : DifferencesDialog::Purpose::Compare, module,
        file_, fileName_, warnings_, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (restore) {
        connect(dialog, &QDialog::accepted, this, [this, dialog] {
            WriteConfigurationJob::Options options;
            options.write = dialog->writeOptions();
            options.line = window_.line();
            moveOptions_ = options.write;
            writeLine_ = options.line;
            write_ = std::make_shared<WriteConfigurationJob>(file_, options, toolVersion());
            lastWrite_ = write_;
            start(Step::Writing, write_);
        });
    }
    dialog->open();
}

void ModuleMenu::written(const QString& message) {
    window_.log.eventNoted((kRestore + QStringLiteral(": ") + message).toStdString());
    const std::size_t count = write_->written();
    const QString settings =
        count == 1 ? QStringLiteral("1 setting") : QStringLiteral("%1 settings").arg(count);
    if (const auto& next = write_->reopenAt()) {
        // The PC's line moved with the module's port: reopen there, read back, compare.
        const SerialLine& a = write_->before().system.rs485a;
        const bool aMoved = a.baudCode != file_.system.rs485a.baudCode ||
                            a.parityCode != file_.system.rs485a.parityCode;
        move_ = ModuleLineMove{aMoved ? 'A' : 'B', next->baudRate, next->parity};
        moveWritten_ = count;
        window_.closePort();
        const QString unread = message + QStringLiteral(
                                             "; the line moved, and the module was not "
                                             "read back at its new settings");
        if (!window_.openAt(*next)) {  // the window has said why
            window_.log.moduleLineMoved(move_);
            accountFor(false, unread, std::nullopt);
            return;
        }
        read_ = std::make_shared<ReadConfigurationJob>(toolVersion(), nowRfc3339);
        if (!start(Step::ReadingBack, read_)) {
            window_.log.moduleLineMoved(move_);
            accountFor(false, unread, std::nullopt);
        }
        return;
    }
    window_.refreshCurrentTab();  // first: its request would replace the line below
    if (count == 0) {
        status(kRestore + QStringLiteral(": the module already holds the settings of %1; nothing "
                                         "was sent.")
                              .arg(fileName_));
    } else {
        status(QStringLiteral("Wrote %1; read back: the module holds them all.").arg(settings));
    }
    accountFor(true, message, write_->after());
}

void ModuleMenu::accountFor(bool succeeded, const QString& message,
                            std::optional<Configuration> after) {
    const std::shared_ptr<WriteConfigurationJob> write = std::exchange(lastWrite_, nullptr);
    if (!writeEnded || !write || !write->readBefore()) return;
    WriteAccount account;
    account.file = fileName_.toStdString();
    account.target = file_;
    account.options = moveOptions_;
    account.line = writeLine_;
    account.before = write->before();
    account.after = std::move(after);
    account.written = write->written();
    account.succeeded = succeeded;
    account.message = message.toStdString();
    writeEnded(account);
}

void ModuleMenu::readBack(JobEnd end) {
    const QString wrote = moveWritten_ == 1 ? QStringLiteral("Wrote 1 setting")
                                            : QStringLiteral("Wrote %1 settings").arg(moveWritten_);
    const QString at = QStringLiteral("%1 %2").arg(move_.baudRate).arg(parityName(move_.parity));
    const QString moved = wrote + QStringLiteral("; reopened at %1").arg(at);
    if (end == JobEnd::Cancelled) {
        status(wrote + QStringLiteral("; reopened at %1; reading back was cancelled. See Module > "
                                      "Compare with File….")
                           .arg(at));
        accountFor(false, moved + QStringLiteral("; reading back was cancelled"), std::nullopt);
        return;
    }
    if (end == JobEnd::Failed) {
        // Nothing answers at the new settings: the PC is on the module's other port, or the
        // module did not take them. The port closes, with the way back to the moved one.
        window_.closePort();
        window_.log.moduleLineMoved(move_);
        window_.messages.message(
            (kRestore + QStringLiteral(": %1. RS485 %2 of the module now runs at %3, but nothing "
                                       "answered there, so the port is closed again. If the PC is "
                                       "on the module's other RS485 port, open it at that port's "
                                       "settings; then use Module > Compare with File… to check "
                                       "what the module holds.")
                            .arg(QStringLiteral("w") + wrote.mid(1))
                            .arg(QLatin1Char(move_.port))
                            .arg(at))
                .toStdString());
        accountFor(false, moved + QStringLiteral("; nothing answered there"), std::nullopt);
        return;
    }
    const std::vector<PlannedCommand> left = planWrite(read_->configuration(), file_, moveOptions_);
    window_.refreshCurrentTab();
    if (left.empty()) {
        status(wrote +
               QStringLiteral("; reopened at %1; read back: the module holds them all.").arg(at));
        accountFor(true, moved + QStringLiteral("; read back: the module holds them all"),
                   read_->configuration());
        return;
    }
    QStringList names;
    for (const PlannedCommand& c : left) names << QString::fromStdString(c.what);
    status(
        wrote +
        QStringLiteral("; reopened at %1; read back: the module does not hold them all.").arg(at));
    window_.messages.message(
        (kRestore + QStringLiteral(": reopened at %1 and read back, but the module does not hold "
                                   "%2. Use Module > Compare with File… to see where it differs.")
                        .arg(at, names.join(QStringLiteral(", "))))
            .toStdString());
    accountFor(false,
               moved + QStringLiteral("; read back: the module does not hold ") +
                   names.join(QStringLiteral(", ")),
               read_->configuration());
}

void ModuleMenu::writeStopped(JobEnd end, const QString& message) {
    window_.log.eventNoted((kRestore + QStringLiteral(": ") + message).toStdString());
    const std::vector<PlannedCommand>& plan = write_->plan();
    const std::size_t count = std::min(write_->written(), plan.size());
    const QString what =
        end == JobEnd::Cancelled ? QStringLiteral("cancelled") : QStringLiteral("failed");
    // Stopped at a set command (not while reading before it, nor reading back after them all):
    // that one may have reached the module, unless the module refused it.
    const bool atSet = count < plan.size() && !plan.empty() &&
                       !message.contains(QStringLiteral("nothing was written")) &&
                       !message.contains(QStringLiteral("before anything was written"));
    if (count == 0 && !atSet) {
        // The module was only read: nothing changed. A cancel has its line from the runner.
        if (end == JobEnd::Failed) {
            status(kRestore + QStringLiteral(" failed: ") + message +
                   (message.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".")));
            window_.messages.message((kRestore + QStringLiteral(": ") + message).toStdString());
        }
        accountFor(false, message, std::nullopt);
        return;
    }
    const bool refused = message.contains(QStringLiteral("the module refused it"));
    const std::size_t unconfirmed = atSet && !refused ? 1 : 0;
    const auto names = [&](std::size_t from, std::size_t to) {
        QStringList out;
        for (std::size_t k = from; k < to; ++k) out << QString::fromStdString(plan[k].what);
        return out.isEmpty() ? QStringLiteral("none") : out.join(QStringLiteral(", "));
    };
    QString box = kRestore + QStringLiteral(" %1: %2\n\n").arg(what, message);
    if (count < plan.size()) {
        box += QStringLiteral(
                   "The module may now hold only part of the file's settings.\n"
                   "Written (%1 of %2): %3\n")
                   .arg(count)
                   .arg(plan.size())
                   .arg(names(0, count));
        if (unconfirmed > 0) {
            box += QStringLiteral(
                       "Not confirmed: %1 (on its way when the write stopped; the "
                       "module may have taken it)\n")
                       .arg(names(count, count + 1));
        }
        box += QStringLiteral("Not written: %1\n").arg(names(count + unconfirmed, plan.size()));
    } else {
        box += QStringLiteral(
                   "Every setting was written (%1: %2), but the module was not read "
                   "back in full, or does not hold them all.\n")
                   .arg(plan.size())
                   .arg(names(0, plan.size()));
    }
    box += QStringLiteral(
               "\nTo see what the module holds now against %1, use Module > Compare "
               "with File….")
               .arg(fileName_);
    window_.refreshCurrentTab();  // first: its request would replace the line below
    status(kRestore + QStringLiteral(" %1: %2 of %3 settings written%4; the module may be changed "
                                     "in part. See Module > Compare with File….")
                          .arg(what)
                          .arg(count)
                          .arg(plan.size())
                          .arg(unconfirmed > 0 ? QStringLiteral(", 1 not confirmed") : QString()));
    window_.messages.message(box.toStdString());
    accountFor(false, message, write_->after());
}

}  // namespace kt730::config
