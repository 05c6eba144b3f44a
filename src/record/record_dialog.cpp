/*
 * Builds the record's window side: a dialog that asks for the engineer's fields, the extra parts
 * and the file, and a menu object that reads the module as a job and saves the result. makeRecord
 * shows a RecordDialog, and its accepted signal starts a RecordJob on the window's runner. The
 * job's end calls recordRead, which builds the record and hands it to save. After a Restore, the
 * module menu's writeEnded hook calls offerWriteRecord, which builds a write record and offers to
 * save it through the same save. problemWith vets file names both in the dialog's accept and in
 * that offer.
 */
#include "record/record_dialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "link/output_file.h"
#include "record/record_format.h"
#include "record/record_print.h"
#include "tabkit/translated_text.h"

namespace kt730::record {

namespace {

// Translated where they are shown: the translator is installed after these are made.
const char* const kCaption =
    QT_TRANSLATE_NOOP("kt730::record::RecordDialog", "Commissioning Record");
// The ;; separates the file dialog's filters; the filter text is translated when saveFile is
// called.
const char* const kFilter = QT_TRANSLATE_NOOP(
    "kt730::record::RecordDialog", "PDF (*.pdf);;HTML, one file (*.html);;JSON (*.json)");

QString caption() { return QCoreApplication::translate("kt730::record::RecordDialog", kCaption); }

// Integer division drops the milliseconds, and the text carries the offset from UTC.
std::string now() {
    QDateTime at = QDateTime::currentDateTime();
    at.setMSecsSinceEpoch(at.toMSecsSinceEpoch() / 1000 * 1000);
    return at.toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODate).toStdString();
}

std::string toolVersion() { return QCoreApplication::applicationVersion().toStdString(); }

// Trims the value and treats blank text as absent: "  " gives nullopt, and " A1 " gives "A1".
std::optional<std::string> text(const QString& value) {
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed.toStdString();
}

// yyyyMMdd gives eight digits of year, month and day, and the suggested name always ends in .pdf.
QString suggestedName() {
    return QStringLiteral("kt730-record-%1.pdf")
        .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
}

// Returns an empty string when the engineer cancels, as QFileDialog does.
QString saveFile(QWidget* parent, const QString& suggested) {
    return QFileDialog::getSaveFileName(
        parent, caption(), suggested,
        QCoreApplication::translate("kt730::record::RecordDialog", kFilter));
}

// Why a record cannot be written at `path`, before anything is read: its ending, its folder.
std::optional<QString> problemWith(const QString& path) {
    // The checks run in order (blank name, unknown ending, a non-file at the path, then a trial
    // open), and the first problem found is the message.
    if (path.trimmed().isEmpty()) {
        return QCoreApplication::translate("kt730::record::RecordDialog",
                                           "Choose the record's file.");
    }
    const std::string name = QFile::encodeName(path).toStdString();
    if (!formatOf(name)) {
        return QCoreApplication::translate("kt730::record::RecordDialog",
                                           "The file's name must end in .pdf, .html or .json, "
                                           "which choose the record's format.");
    }
    if (const auto error = notAFileMessage(name)) {
        // The shared messages carry no final stop, so one is added after translation.
        return translatedText(*error) + QStringLiteral(".");
    }
    // The trial open is discarded at once; saving claims the file again.
    OutputFile out;
    const auto error = out.open(name);
    out.discard();
    if (error) return translatedText(*error) + QStringLiteral(".");
    return std::nullopt;
}

}  // namespace

// Every widget is parented to the dialog, so Qt deletes them with it.
RecordDialog::RecordDialog(QWidget* parent)
    : QDialog(parent),
      site_(new QLineEdit(this)),
      tag_(new QLineEdit(this)),
      engineer_(new QLineEdit(this)),
      note_(new QPlainTextEdit(this)),
      hartScan_(new QCheckBox(tr("List the HART instruments (addresses 0-15)"), this)),
      checkRounds_(new QSpinBox(this)),
      file_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("recordDialog"));
    setWindowTitle(caption());
    // Starts with the real file dialog; RecordMenu::makeRecord replaces it with its own.
    askSaveFile = saveFile;
    site_->setObjectName(QStringLiteral("recordSite"));
    tag_->setObjectName(QStringLiteral("recordTag"));
    engineer_->setObjectName(QStringLiteral("recordEngineer"));
    note_->setObjectName(QStringLiteral("recordNote"));
    // Tab moves the focus instead of being typed into the note.
    note_->setTabChangesFocus(true);
    hartScan_->setObjectName(QStringLiteral("recordHartScan"));
    checkRounds_->setObjectName(QStringLiteral("recordCheckRounds"));
    // 0 is the lowest value and shows as "no check", so options() gives checkRounds 0 when no
    // check is wanted.
    checkRounds_->setRange(0, kMostCheckRounds);
    checkRounds_->setSpecialValueText(tr("no check"));
    checkRounds_->setToolTip(
        tr("Rounds of the HART against Modbus check of each enabled device slot"));
    file_->setObjectName(QStringLiteral("recordFile"));
    auto* browse = new QPushButton(tr("Browse…"), this);
    browse->setObjectName(QStringLiteral("recordBrowse"));
    connect(browse, &QPushButton::clicked, this, &RecordDialog::browse);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(browse);

    auto* form = new QFormLayout;
    form->addRow(tr("Site:"), site_);
    form->addRow(tr("Tag:"), tag_);
    form->addRow(tr("Engineer:"), engineer_);
    form->addRow(tr("Note:"), note_);
    form->addRow(QString(), hartScan_);
    form->addRow(tr("Check rounds:"), checkRounds_);
    auto* fileLabel = new QLabel(tr("File:"), this);
    fileLabel->setBuddy(file_);  // its name, as the rows' own labels name theirs
    form->addRow(fileLabel, fileRow);
    // Hidden until accept finds a problem; it is not a member, so accept finds it by its object
    // name.
    auto* problem = new QLabel(this);
    problem->setObjectName(QStringLiteral("recordProblem"));
    problem->setWordWrap(true);
    problem->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Make Record"));
    // accepted is routed to the overridden accept, which vets the file before closing.
    connect(buttons, &QDialogButtonBox::accepted, this, &RecordDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &RecordDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(problem);
    layout->addWidget(buttons);
}

// Each field is trimmed, and a blank one becomes absent.
EngineerFields RecordDialog::fields() const {
    EngineerFields f;
    f.site = text(site_->text());
    f.tag = text(tag_->text());
    f.engineer = text(engineer_->text());
    f.note = text(note_->toPlainText());
    return f;
}

// checkRounds 0 is the spin box's "no check"; the tolerances are not set here.
RecordOptions RecordDialog::options() const {
    RecordOptions o;
    o.hartScan = hartScan_->isChecked();
    o.checkRounds = checkRounds_->value();
    return o;
}

// Trimmed, so surrounding spaces never reach the file name.
QString RecordDialog::path() const { return file_->text().trimmed(); }

void RecordDialog::browse() {
    // Suggests the typed path when there is one, else the dated name; a cancelled dialog leaves
    // the field as it was.
    const QString chosen = askSaveFile(this, path().isEmpty() ? suggestedName() : path());
    if (!chosen.isEmpty()) file_->setText(chosen);
}

// OK closes the dialog only when problemWith finds nothing; otherwise the message is shown under
// the form and the dialog stays open.
void RecordDialog::accept() {
    auto* problem = findChild<QLabel*>(QStringLiteral("recordProblem"));
    if (const auto why = problemWith(path())) {
        problem->setText(*why);
        problem->show();
        return;
    }
    problem->hide();
    QDialog::accept();
}

// Parented to the module menu, so Qt deletes it along with the menu.
RecordMenu::RecordMenu(config::ModuleMenu& menu, RecordWindow window)
    : QObject(&menu), menu_(menu), window_(std::move(window)) {
    setObjectName(QStringLiteral("recordMenu"));
    askSaveFile = saveFile;
    // open returns at once without blocking, and the job starts from the dialog's accepted signal.
    showDialog = [](RecordDialog& dialog) { dialog.open(); };
    QAction* action = menu.menu()->addAction(tr("Commissioning Record…"));
    action->setObjectName(QStringLiteral("commissioningRecord"));
    action->setToolTip(tr("Read the module and write its commissioning record: PDF, HTML or JSON"));
    connect(action, &QAction::triggered, this, &RecordMenu::makeRecord);
    // Takes over the menu's writeEnded hook, so every finished write offers its record.
    menu.writeEnded = [this](const config::WriteAccount& account) { offerWriteRecord(account); };
}

// The dialog deletes itself on close and shares this menu's askSaveFile, so a replaced file dialog
// applies to both.
void RecordMenu::makeRecord() {
    auto* dialog = new RecordDialog(menu_.window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->askSaveFile = askSaveFile;
    // The fields and the path are read while the dialog still exists and are copied into the end
    // callback.
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const EngineerFields fields = dialog->fields();
        const QString path = dialog->path();
        job_ = std::make_shared<RecordJob>(dialog->options(), window_.clock, toolVersion(), now);
        // The QPointer lets the end callback skip recordRead if this menu is gone before the job
        // ends.
        QPointer<RecordMenu> self(this);
        JobWatch watch;
        watch.ended = [self, fields, path](JobEnd end, const std::string&) {
            if (self) self->recordRead(end, fields, path);
        };
        // The runner reports the job's end through watch.ended.
        window_.jobs.startJob(job_, JobLine::held(), std::move(watch));
    });
    showDialog(*dialog);
}

void RecordMenu::recordRead(JobEnd end, const EngineerFields& fields, const QString& path) {
    // exchange clears job_ on every end, and a null job also ends here without saving.
    const std::shared_ptr<RecordJob> job = std::exchange(job_, nullptr);
    // A failure's box and every end's status line are the runner's.
    if (end != JobEnd::Done || !job) return;
    // The record takes the window's current port settings through lineUsed.
    const CommissioningRecord record = job->record(lineUsed(window_.line()), fields);
    const QString where = QDir::toNativeSeparators(path);
    QString done = tr("%1: saved to %2.").arg(caption(), where);
    // A failed check still saves the record; only the status text differs, and the empty slot list
    // is named apart.
    if (record.check && !record.check->passed()) {
        done =
            record.check->slotChecks.empty()
                ? tr("%1: saved to %2; no device slot is enabled to check.").arg(caption(), where)
                : tr("%1: saved to %2; the check did not pass.").arg(caption(), where);
    }
    save(record, path, done);
}

void RecordMenu::save(const CommissioningRecord& record, const QString& path, const QString& done) {
    // A failure is shown in the status bar, when there is one, and also as an error message;
    // success only sets the status.
    if (const auto error = saveRecord(record, QFile::encodeName(path).toStdString())) {
        const QString why = tr("%1: %2.").arg(caption(), translatedText(*error));
        if (window_.showStatus) window_.showStatus(why);
        window_.messages.error(why.toStdString());
        return;
    }
    if (window_.showStatus) window_.showStatus(done);
}

// Offers nothing when writeRecordOf gives no record.
void RecordMenu::offerWriteRecord(const config::WriteAccount& account) {
    const auto record = writeRecordOf(account, now(), toolVersion());
    if (!record) return;
    // The box is non-blocking and deletes itself on close; Close only dismisses it.
    auto* box = new QMessageBox(menu_.window());
    box->setObjectName(QStringLiteral("writeRecordOffer"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(tr("Restore Configuration"));
    box->setText(tr("Restore Configuration: %1: %2.")
                     .arg(translatedText(verdictText(record->write->verdict)),
                          translatedText(account.message)));
    box->setInformativeText(
        tr("Save the record of this write: the settings as found, the changes, the settings as "
           "left and the verdict, as PDF, HTML or JSON?"));
    QPushButton* saveButton = box->addButton(tr("Save Record…"), QMessageBox::AcceptRole);
    saveButton->setObjectName(QStringLiteral("saveWriteRecord"));
    box->addButton(QMessageBox::Close);
    box->setDefaultButton(saveButton);
    // The record is copied into the lambda, because the optional it came from is local.
    const CommissioningRecord kept = *record;
    connect(saveButton, &QPushButton::clicked, this, [this, kept] {
        // Here the path is vetted only after it is chosen; a problem is reported as an error and
        // nothing is saved.
        const QString path = askSaveFile(menu_.window(), suggestedName());
        if (path.isEmpty()) return;
        if (const auto why = problemWith(path)) {
            window_.messages.error(tr("%1: %2").arg(caption(), *why).toStdString());
            return;
        }
        save(kept, path,
             tr("%1: the record of the write is saved to %2.")
                 .arg(caption(), QDir::toNativeSeparators(path)));
    });
    box->open();
}

}  // namespace kt730::record
