/*
 * Shows where a configuration file differs from the module, one table row per setting. For a
 * restore, two boxes add the line settings and the calibration to the scope. The constructor lays
 * out the intro, any file warnings, the boxes, the table, a summary and the buttons, then calls
 * showRows once. Each toggle of a box calls showRows again, which rebuilds the rows with the
 * matching scope and, for a restore, plans the write to word the summary and to enable Write to
 * Module. The caller reads writeOptions once the dialog is accepted.
 */
#include "config/differences_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>

#include "config/configuration_diff.h"
#include "tabkit/translated_text.h"

namespace kt730::config {

namespace {

// kColumns is the count of columns; it sizes both the table and the cell array in showRows.
enum Column { kSection, kSetting, kOnModule, kInFile, kColumns };

QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

DifferencesDialog::DifferencesDialog(Purpose purpose, Configuration module, Configuration file,
                                     const QString& fileName, const QStringList& warnings,
                                     QWidget* parent)
    : QDialog(parent), purpose_(purpose), module_(std::move(module)), file_(std::move(file)) {
    setObjectName(QStringLiteral("configurationDifferences"));
    const bool restore = purpose_ == Purpose::Restore;
    setWindowTitle(restore ? tr("Restore Configuration") : tr("Compare with File"));
    auto* layout = new QVBoxLayout(this);

    auto* intro =
        new QLabel(restore ? tr("The settings where %1 differs from the module. Write to Module "
                                "sends only these; every other setting stays as it is.")
                                 .arg(fileName)
                           : tr("The settings where %1 differs from the module (the production "
                                "data, which names the unit, is not compared).")
                                 .arg(fileName),
                   this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    if (!warnings.isEmpty()) {
        QStringList shown;
        // The warnings arrive in English and are translated one by one before they are joined.
        for (const QString& warning : warnings) shown << translatedText(warning);
        auto* ignored = new QLabel(tr("Ignored in the file: %1").arg(shown.join(tr("; "))), this);
        ignored->setObjectName(QStringLiteral("fileWarnings"));
        ignored->setWordWrap(true);
        layout->addWidget(ignored);
    }
    // The boxes exist only for a restore; in a comparison identity_ and calibration_ stay null,
    // which writeOptions checks.
    if (restore) {
        identity_ = new QCheckBox(
            tr("Include identity and line (slave address, baud rates, parities)"), this);
        identity_->setObjectName(QStringLiteral("includeIdentity"));
        identity_->setToolTip(
            tr("Also write the Modbus slave address and each RS485 port's baud rate and parity, "
               "last. When the PC's port changes, the port closes and must be opened again at the "
               "new settings."));
        calibration_ = new QCheckBox(tr("Include calibration"), this);
        calibration_->setObjectName(QStringLiteral("includeCalibration"));
        calibration_->setToolTip(
            tr("Also write the current outputs' 4 mA and 20 mA calibration, which belongs to one "
               "unit's hardware."));
        layout->addWidget(identity_);
        layout->addWidget(calibration_);
        // Each toggle rebuilds the rows and the summary, so the table shows what the current boxes
        // would compare.
        connect(identity_, &QCheckBox::toggled, this, &DifferencesDialog::showRows);
        connect(calibration_, &QCheckBox::toggled, this, &DifferencesDialog::showRows);
    }

    table_ = new QTableWidget(0, kColumns, this);
    table_->setObjectName(QStringLiteral("differenceTable"));
    table_->setAccessibleName(tr("Differing settings"));
    table_->setHorizontalHeaderLabels(
        {tr("Section"), tr("Setting"), tr("On the module"), tr("In the file")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table_, 1);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("differenceSummary"));
    layout->addWidget(summary_);

    auto* buttons = new QDialogButtonBox(this);
    if (restore) {
        // write_ is created only here, for a restore; showRows touches it only on the restore
        // path, after the comparison has returned.
        write_ = buttons->addButton(tr("Write to Module"), QDialogButtonBox::AcceptRole);
        write_->setObjectName(QStringLiteral("writeConfiguration"));
        buttons->addButton(QDialogButtonBox::Cancel);
    } else {
        buttons->addButton(QDialogButtonBox::Close);
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Runs only after every widget exists, since showRows uses table_, summary_ and, for a
    // restore, write_.
    showRows();
    resize(760, 440);
}

WriteOptions DifferencesDialog::writeOptions() const {
    WriteOptions options;
    // With no boxes, as in a comparison, both options stay false.
    options.includeIdentity = identity_ != nullptr && identity_->isChecked();
    options.includeCalibration = calibration_ != nullptr && calibration_->isChecked();
    return options;
}

void DifferencesDialog::showRows() {
    DiffScope scope;  // a comparison shows everything compared
    // For a restore the scope follows the boxes, so a line or calibration row appears only while
    // its box is checked.
    if (purpose_ == Purpose::Restore) {
        const WriteOptions options = writeOptions();
        scope.line = options.includeIdentity;
        scope.calibration = options.includeCalibration;
    }
    const std::vector<Difference> rows = differences(module_, file_, scope);
    // setRowCount drops the rows past the new count when the list shrinks after a box is cleared;
    // every remaining cell then gets a new item, which the table takes ownership of.
    table_->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const Difference& d = rows[k];
        // The setting's path and its values are written as the file holds them.
        const QString cells[kColumns] = {translatedText(sectionName(d.section)), text(d.path),
                                         text(d.a), text(d.b)};
        for (int c = 0; c < kColumns; ++c) {
            table_->setItem(static_cast<int>(k), c, new QTableWidgetItem(cells[c]));
        }
    }
    table_->resizeColumnsToContents();
    // A comparison's summary is only the count of differing rows; no write is planned for it.
    if (purpose_ == Purpose::Compare) {
        summary_->setText(
            tr("%1.", "how many settings differ").arg(translatedText(settingsDiffer(rows.size()))));
        return;
    }
    // The set commands are counted by planWrite with the same options as the boxes, apart from the
    // row count; when there are none, Write to Module is disabled.
    const std::size_t commands = planWrite(module_, file_, writeOptions()).size();
    write_->setEnabled(commands > 0);
    const QString differ = translatedText(settingsDiffer(rows.size()));
    summary_->setText(
        commands == 0 ? tr("With these boxes, nothing would be written.")
        : commands == 1
            ? tr("%1; Write to Module sends 1 set command, then reads the module back.").arg(differ)
            : tr("%1; Write to Module sends %2 set commands, then reads the module back.")
                  .arg(differ)
                  .arg(commands));
}

}  // namespace kt730::config
