/*
 * Drives the Module tool button, whose menu saves the module's configuration to a file, restores
 * the module from a file, or compares the module with a file. Each action runs as a job through
 * the window's runner, tagged with a Step, and jobEnded sends each ending to the next stage by
 * that step. A restore goes from Planning, a dry-run write that reads the module, to a
 * DifferencesDialog to confirm, to Writing, and to ReadingBack when the write moves the PC's line.
 * read_, write_, file_, fileName_ and warnings_ carry state between the stages, and accountFor
 * reports each confirmed write through writeEnded.
 */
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
#include "link/bounded_read.h"
#include "link/output_file.h"
#include "tabkit/translated_text.h"

namespace kt730::config {

namespace {

// In English for the session log; the window shows them through tr().
const char* const kSave = QT_TRANSLATE_NOOP("kt730::config::ModuleMenu", "Save Configuration");
const char* const kRestore =
    QT_TRANSLATE_NOOP("kt730::config::ModuleMenu", "Restore Configuration");
const char* const kCompare = QT_TRANSLATE_NOOP("kt730::config::ModuleMenu", "Compare with File");
// The filter for both file dialogs, in Qt's "name (patterns);;name (patterns)" form.
const char* const kFilter =
    QT_TRANSLATE_NOOP("kt730::config::ModuleMenu", "Configuration files (*.json);;All files (*)");

std::string toolVersion() { return QCoreApplication::applicationVersion().toStdString(); }

// The current local time in ISO form with whole seconds and its offset from UTC.
std::string nowRfc3339() {
    QDateTime now = QDateTime::currentDateTime();
    // Integer division drops the milliseconds, so 5250 ms gives 5000.
    now.setMSecsSinceEpoch(now.toMSecsSinceEpoch() / 1000 * 1000);
    // Turning the local time into a fixed offset from UTC makes the ISO text end in that offset.
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate).toStdString();
}

// Any value other than Odd and Even, None included, shows as "None".
QString parityName(Parity parity) {
    switch (parity) {
        case Parity::Odd:
            return ModuleMenu::tr("Odd");
        case Parity::Even:
            return ModuleMenu::tr("Even");
        default:
            return ModuleMenu::tr("None");
    }
}

// The warnings are kept untranslated: they go to the session log and to the dialog, which
// translates them itself.
QStringList toList(const std::vector<std::string>& lines) {
    QStringList out;
    for (const std::string& line : lines) out << QString::fromStdString(line);
    return out;
}

// The file's problems as the window shows them.
QStringList shownLines(const std::vector<std::string>& lines) {
    QStringList out;
    for (const std::string& line : lines) out << translatedText(line);
    return out;
}

}  // namespace

// Builds the button and its three actions. askSaveFile and askOpenFile are set to the standard
// file dialogs here, and saved and openFile call them only through these members.
ModuleMenu::ModuleMenu(ModuleWindow window, QWidget* parent)
    : QToolButton(parent), window_(std::move(window)) {
    setObjectName(QStringLiteral("moduleMenu"));
    setText(tr("Module"));
    setToolTip(
        tr("Save the module's whole configuration to a file, restore it from one, or compare it "
           "with one"));
    setAutoRaise(true);
    // InstantPopup opens the menu on any click, so the button has no action of its own.
    setPopupMode(QToolButton::InstantPopup);
    setFocusPolicy(Qt::NoFocus);
    auto* menu = new QMenu(this);
    // Adds one action with an object name, a tooltip and the slot it triggers.
    const auto add = [&](const QString& caption, const char* name, const QString& tip,
                         void (ModuleMenu::*slot)()) {
        QAction* action = menu->addAction(tr("%1…").arg(caption));
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(tip);
        connect(action, &QAction::triggered, this, slot);
    };
    add(tr(kSave), "saveConfiguration", tr("Read the module and write its settings to a file"),
        &ModuleMenu::saveConfiguration);
    add(tr(kRestore), "restoreConfiguration",
        tr("Write a file's settings to the module, only those that differ"),
        &ModuleMenu::restoreConfiguration);
    add(tr(kCompare), "compareWithFile",
        tr("Show where a file's settings differ from the module's"), &ModuleMenu::compareWithFile);
    setMenu(menu);

    askSaveFile = [](QWidget* owner, const QString& suggested) {
        return QFileDialog::getSaveFileName(owner, tr(kSave), suggested, tr(kFilter));
    };
    askOpenFile = [](QWidget* owner, const QString& caption) {
        return QFileDialog::getOpenFileName(owner, caption, QString(), tr(kFilter));
    };
}

// Starts a job on the held line and disables the button until jobEnded enables it again. It
// returns false, with the button left enabled, when the runner does not take the job.
bool ModuleMenu::start(Step step, std::shared_ptr<Job> job) {
    // The end callback holds only a guarded pointer, so a job that ends after this button is
    // destroyed calls nothing.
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
    // With the whole button disabled, no second action can start while a job runs.
    setEnabled(false);
    return true;
}

void ModuleMenu::saveConfiguration() {
    // nowRfc3339 is handed over as a function, so the job itself takes the time when it calls it.
    read_ = std::make_shared<ReadConfigurationJob>(toolVersion(), nowRfc3339);
    start(Step::Saving, read_);
}

void ModuleMenu::restoreConfiguration() {
    // A file that cannot be used stops here, before any job starts.
    const auto file = openFile(tr(kRestore));
    if (!file) return;
    file_ = *file;
    WriteConfigurationJob::Options options;
    // This first job is a dry run. planned takes the module's state from its before(), and a
    // second job without dryRun does the writing once the dialog is accepted.
    options.dryRun = true;
    write_ = std::make_shared<WriteConfigurationJob>(file_, options, toolVersion());
    start(Step::Planning, write_);
}

void ModuleMenu::compareWithFile() {
    const auto file = openFile(tr(kCompare));
    if (!file) return;
    file_ = *file;
    read_ = std::make_shared<ReadConfigurationJob>(toolVersion(), nowRfc3339);
    // Comparing reads the module with the same job as a save; jobEnded then sends it to planned
    // with restore false.
    start(Step::Comparing, read_);
}

// Asks for a path and reads it as a configuration. It returns nullopt on a cancel or on any
// problem, and a problem is shown in an error box saying that nothing was read from or sent to the
// module.
std::optional<Configuration> ModuleMenu::openFile(const QString& caption) {
    const QString path = askOpenFile(window(), caption);
    // An empty path means the dialog was cancelled, and nothing is shown.
    if (path.isEmpty()) return std::nullopt;
    const auto refuse = [&](const QString& why) {
        window_.messages.error(tr("%1: %2\nNothing was read from or sent to the module.")
                                   .arg(caption, why)
                                   .toStdString());
        return std::nullopt;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return refuse(tr("cannot read %1: %2").arg(path, file.errorString()));
    }
    // As the command line reads it: one byte past the size limit at most, never the whole of a
    // huge file or of /dev/zero; the reader then refuses it for its size.
    const QByteArray text = readAtMost(file, static_cast<qint64>(kFileSizeLimit));
    // A read error after a successful open is refused the same way as a failed open.
    if (file.error() != QFileDevice::NoError) {
        return refuse(tr("cannot read %1: %2").arg(path, file.errorString()));
    }
    const FileReading reading =
        fromJson(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    // Any error refuses the whole file, while the warnings below do not.
    if (!reading.errors.empty()) {
        return refuse(tr("%1 is not a configuration this window can use:\n%2")
                          .arg(QDir::toNativeSeparators(path),
                               shownLines(reading.errors).join(QLatin1Char('\n'))));
    }
    // fileName_ and warnings_ are set only for a file that is taken, and they stay until the next
    // one; planned and the reports use both.
    fileName_ = QFileInfo(path).fileName();
    warnings_ = toList(reading.warnings);
    // Each warning goes to the session log with the action and the file's name, as in "Restore
    // Configuration: a.json: …".
    for (const QString& warning : warnings_) {
        window_.log.eventNoted(
            (caption + QStringLiteral(": ") + fileName_ + QStringLiteral(": ") + warning)
                .toStdString());
    }
    return reading.configuration;
}

// Handles the end of a job according to the step it was started with.
void ModuleMenu::jobEnded(Step step, JobEnd end, const QString& message) {
    setEnabled(true);
    // What ended may start the next job with a job of its own; that one is kept.
    const std::shared_ptr<ReadConfigurationJob> read = read_;
    const std::shared_ptr<WriteConfigurationJob> write = write_;
    // The runner's line in the status bar says how each job ended, and its box why one failed;
    // what follows says more where there is more to say.
    switch (step) {
        case Step::Saving:
            // read_ is still the save job here, because nothing has started since.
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
            // The read back is handled whatever its ending, so a cancel or a failure is reported
            // too.
            readBack(end);
            break;
        case Step::Idle:
            break;
    }
    // A handler that starts a new job replaces read_ or write_. Only a member still equal to its
    // copy from before the switch is reset, so the new job stays.
    if (read_ == read) read_.reset();
    if (write_ == write) write_.reset();
}

// Suggests a file name from the slave address and today's date: slave 7 gives "kt730-7-" followed
// by the date in yyyyMMdd and ".json".
void ModuleMenu::saved(const Configuration& configuration) {
    const QString suggested = QStringLiteral("kt730-%1-%2.json")
                                  .arg(configuration.system.slaveAddress)
                                  .arg(today().toString(QStringLiteral("yyyyMMdd")));
    const QString path = askSaveFile(window(), suggested);
    // Cancelling the save dialog leaves only a status line; the configuration that was read is
    // dropped with read_.
    if (path.isEmpty()) {
        status(tr("%1: the module was read; no file was chosen, so nothing was saved.")
                   .arg(tr(kSave)));
        return;
    }
    std::string text;
    // toJson throws invalid_argument for a configuration it cannot write; the translated reason
    // goes to both the status bar and an error box.
    try {
        text = toJson(configuration);
    } catch (const std::invalid_argument& e) {
        const QString why = tr("%1: %2").arg(tr(kSave), translatedText(std::string_view(e.what())));
        status(why);
        window_.messages.error(why.toStdString());
        return;
    }
    // As the command line writes: whole or not at all, a device or FIFO where it stands.
    if (const auto error =
            writeWholeFile(QFile::encodeName(path).toStdString(), text, FifoReader::Required)) {
        const QString why = tr("%1: %2.").arg(tr(kSave), translatedText(*error));
        status(why);
        window_.messages.error(why.toStdString());
        return;
    }
    // The log line uses the untranslated caption.
    window_.log.eventNoted(
        (QLatin1String(kSave) + QStringLiteral(": saved to ") + QDir::toNativeSeparators(path))
            .toStdString());
    status(tr("Saved the configuration to %1.").arg(QDir::toNativeSeparators(path)));
}

// The text is dropped when the window gives no showStatus.
void ModuleMenu::status(const QString& text) {
    if (window_.showStatus) window_.showStatus(text);
}

// The module has been read: the rows where the file differs, for a restore to confirm or a
// comparison to show.
void ModuleMenu::planned(bool restore) {
    // A restore compares the file with the module as the dry run read it, and a comparison with
    // the module just read.
    const Configuration module = restore ? write_->before() : read_->configuration();
    const QString caption = tr(restore ? kRestore : kCompare);
    // A restore counts with a scope of three explicit flags and a comparison with the default
    // scope. The count only decides whether the dialog opens, since the dialog rebuilds its rows
    // with the scope of its boxes.
    const DiffScope scope = restore ? DiffScope{true, true, false} : DiffScope{};
    const std::size_t differing = differences(module, file_, scope).size();
    // When nothing differs, no dialog opens; the status and a message box say so.
    if (differing == 0) {
        const QString same =
            restore ? tr("%1: the module holds the same settings as %2; nothing was sent.")
                          .arg(caption, fileName_)
                    : tr("%1: the module holds the same settings as %2.").arg(caption, fileName_);
        status(same);
        window_.messages.message(same.toStdString());
        return;
    }
    if (differing == 1) {
        status(restore ? tr("%1: 1 setting differs from %2; nothing is sent until you confirm.")
                             .arg(caption, fileName_)
                       : tr("%1: 1 setting differs from %2.").arg(caption, fileName_));
    } else {
        status(restore ? tr("%1: %2 settings differ from %3; nothing is sent until you confirm.")
                             .arg(caption, QString::number(differing), fileName_)
                       : tr("%1: %2 settings differ from %3.")
                             .arg(caption, QString::number(differing), fileName_));
    }
    // The dialog gets copies of both configurations and deletes itself when closed; open() shows
    // it window-modal and returns at once.
    auto* dialog = new DifferencesDialog(
        restore ? DifferencesDialog::Purpose::Restore : DifferencesDialog::Purpose::Compare, module,
        file_, fileName_, warnings_, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (restore) {
        // Only an accepted restore starts the real write. The boxes' choices and the window's
        // current line are kept in moveOptions_ and writeLine_ for the read back and the account,
        // and lastWrite_ holds the job for accountFor after write_ is reset.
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

// Handles a confirmed write that ended done.
void ModuleMenu::written(const QString& message) {
    window_.log.eventNoted(
        (QLatin1String(kRestore) + QStringLiteral(": ") + message).toStdString());
    const std::size_t count = write_->written();

    // reopenAt holds new line settings when the write moved the PC's line; the read back then runs
    // as a new job at those settings.
    if (const auto& next = write_->reopenAt()) {
        // The PC's line moved with the module's port: reopen there, read back, compare.
        const SerialLine& a = write_->before().system.rs485a;
        // The moved port is A when RS485 A's baud or parity code differs between the module before
        // the write and the file; otherwise it is taken to be B.
        const bool aMoved = a.baudCode != file_.system.rs485a.baudCode ||
                            a.parityCode != file_.system.rs485a.parityCode;
        move_ = ModuleLineMove{aMoved ? 'A' : 'B', next->baudRate, next->parity};
        moveWritten_ = count;
        window_.closePort();
        const QString unread = message + QStringLiteral(
                                             "; the line moved, and the module was not "
                                             "read back at its new settings");
        // Whether reopening fails here or the read-back job is refused below, the move is logged
        // and the write is reported as not succeeded, with nothing read back.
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
    // count is the number of settings the write job wrote; zero gives the "already holds" line.
    if (count == 0) {
        status(tr("%1: the module already holds the settings of %2; nothing was sent.")
                   .arg(tr(kRestore), fileName_));
    } else if (count == 1) {
        status(tr("Wrote 1 setting; read back: the module holds them all."));
    } else {
        status(tr("Wrote %1 settings; read back: the module holds them all.").arg(count));
    }
    // The account's after is the write job's own read back.
    accountFor(true, message, write_->after());
}

// Reports a confirmed write at most once: lastWrite_ is cleared on entry, so a later call finds no
// job and returns.
void ModuleMenu::accountFor(bool succeeded, const QString& message,
                            std::optional<Configuration> after) {
    const std::shared_ptr<WriteConfigurationJob> write = std::exchange(lastWrite_, nullptr);
    // Nothing is reported without a writeEnded handler, without a job started from the dialog (a
    // dry run never sets lastWrite_), or without a before() read from the module.
    if (!writeEnded || !write || !write->hasBefore()) return;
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
    // The count is moveWritten_, the one kept when the line moved: 3 gives "Wrote 3 settings".
    const QString wrote =
        moveWritten_ == 1 ? tr("Wrote 1 setting") : tr("Wrote %1 settings").arg(moveWritten_);
    // This reads like "19200 Even".
    const QString at =
        tr("%1 %2", "a baud rate and a parity").arg(move_.baudRate).arg(parityName(move_.parity));
    const QString moved = tr("%1; reopened at %2").arg(wrote, at);
    // A cancel leaves the port open at the new settings; only the status line and the account say
    // that the read back was cancelled.
    if (end == JobEnd::Cancelled) {
        status(tr("%1; reopened at %2; reading back was cancelled. See Module > Compare with "
                  "File….")
                   .arg(wrote, at));
        accountFor(false, moved + tr("; reading back was cancelled"), std::nullopt);
        return;
    }
    if (end == JobEnd::Failed) {
        // Nothing answers at the new settings: the PC is on the module's other port, or the
        // module did not take them. The port closes, with the way back to the moved one.
        window_.closePort();
        window_.log.moduleLineMoved(move_);
        window_.messages.message(
            tr("%1: %2. RS485 %3 of the module now runs at %4, but nothing answered there, so "
               "the port is closed again. If the PC is on the module's other RS485 port, open it "
               "at that port's settings; then use Module > Compare with File… to check what the "
               "module holds.")
                .arg(tr(kRestore),
                     moveWritten_ == 1 ? tr("wrote 1 setting")
                                       : tr("wrote %1 settings").arg(moveWritten_),
                     QString(QLatin1Char(move_.port)), at)
                .toStdString());
        accountFor(false, moved + tr("; nothing answered there"), std::nullopt);
        return;
    }
    // The module read back is planned against the file with the options the write used; an empty
    // plan means it holds every setting sent.
    const std::vector<PlannedCommand> left = planWrite(read_->configuration(), file_, moveOptions_);
    window_.refreshCurrentTab();
    if (left.empty()) {
        status(tr("%1; reopened at %2; read back: the module holds them all.").arg(wrote, at));
        accountFor(true, moved + tr("; read back: the module holds them all"),
                   read_->configuration());
        return;
    }
    QStringList names;
    // The name of each command still needed goes into both the box and the account.
    for (const PlannedCommand& c : left) names << QString::fromStdString(c.what);
    status(tr("%1; reopened at %2; read back: the module does not hold them all.").arg(wrote, at));
    window_.messages.message(tr("%1: reopened at %2 and read back, but the module does not hold "
                                "%3. Use Module > Compare with File… to see where it differs.")
                                 .arg(tr(kRestore), at, names.join(tr(", ")))
                                 .toStdString());
    accountFor(false, moved + tr("; read back: the module does not hold ") + names.join(tr(", ")),
               read_->configuration());
}

// Handles a write that failed or was cancelled.
void ModuleMenu::writeStopped(JobEnd end, const QString& message) {
    window_.log.eventNoted(
        (QLatin1String(kRestore) + QStringLiteral(": ") + message).toStdString());
    const std::vector<PlannedCommand>& plan = write_->plan();
    // count is capped at the plan's size, so names never reads past the plan.
    const std::size_t count = std::min(write_->written(), plan.size());
    const bool cancelled = end == JobEnd::Cancelled;
    const QString shownMessage = translatedText(message);
    // Stopped at a set command (not while reading before it, nor reading back after them all):
    // that one may have reached the module, unless the module refused it.
    const bool atSet = count < plan.size() && !plan.empty() &&
                       !message.contains(QStringLiteral("nothing was written")) &&
                       !message.contains(QStringLiteral("before anything was written"));
    // With nothing written and no stop at a set command, the module was only read, so nothing on
    // it changed.
    if (count == 0 && !atSet) {
        // The module was only read: nothing changed. A cancel has its line from the runner.
        if (end == JobEnd::Failed) {
            status((message.endsWith(QLatin1Char('.')) ? tr("%1 failed: %2") : tr("%1 failed: %2."))
                       .arg(tr(kRestore), shownMessage));
            window_.messages.message(tr("%1: %2").arg(tr(kRestore), shownMessage).toStdString());
        }
        accountFor(false, message, std::nullopt);
        return;
    }
    // The one on its way when the write stopped, neither confirmed nor refused nor read back.
    const std::size_t unconfirmed = atSet && write_->stoppedUnconfirmed() ? 1 : 0;
    // names lists the translated plan entries from `from` up to but not including `to`, or "none"
    // for an empty range. With 2 of 5 written and one unconfirmed, the lists are entries 0–1 as
    // written, entry 2 as not confirmed, and entries 3–4 as not written.
    const auto names = [&](std::size_t from, std::size_t to) {
        QStringList out;
        for (std::size_t k = from; k < to; ++k) out << translatedText(plan[k].what);
        return out.isEmpty() ? tr("none") : out.join(tr(", "));
    };
    QString box = (cancelled ? tr("%1 cancelled: %2\n\n") : tr("%1 failed: %2\n\n"))
                      .arg(tr(kRestore), shownMessage);
    // count reaches the plan's size only when every set command went out, so the other branch
    // covers a stop after the last one.
    if (count < plan.size()) {
        box += tr("The module may now hold only part of the file's settings.\n"
                  "Written (%1 of %2): %3\n")
                   .arg(count)
                   .arg(plan.size())
                   .arg(names(0, count));
        if (unconfirmed > 0) {
            box += tr("Not confirmed: %1 (on its way when the write stopped; the "
                      "module may have taken it)\n")
                       .arg(names(count, count + 1));
        }
        box += tr("Not written: %1\n").arg(names(count + unconfirmed, plan.size()));
    } else {
        box += tr("Every setting was written (%1: %2), but the module was not read "
                  "back in full, or does not hold them all.\n")
                   .arg(plan.size())
                   .arg(names(0, plan.size()));
    }
    box += tr("\nTo see what the module holds now against %1, use Module > Compare "
              "with File….")
               .arg(fileName_);
    window_.refreshCurrentTab();  // first: its request would replace the line below
    const QString written =
        unconfirmed > 0
            ? tr("%1 of %2 settings written, 1 not confirmed").arg(count).arg(plan.size())
            : tr("%1 of %2 settings written").arg(count).arg(plan.size());
    // The status line gives the counts; the box below gives the names.
    status((cancelled ? tr("%1 cancelled: %2; the module may be changed in part. See Module > "
                           "Compare with File….")
                      : tr("%1 failed: %2; the module may be changed in part. See Module > Compare "
                           "with File…."))
               .arg(tr(kRestore), written));
    window_.messages.message(box.toStdString());
    // The account gets whatever the job read back after the write, if anything.
    accountFor(false, message, write_->after());
}

}  // namespace kt730::config
