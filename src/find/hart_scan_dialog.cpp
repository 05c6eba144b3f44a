/*
 * Shows a running HART scan in a dialog. scan() checks the preamble count, starts a HartScanJob
 * over addresses kFirstAddress..kLastAddress through the JobDialog runner, and returns a dialog
 * that deletes itself on close. Each progress step rebuilds the table from the job's entries. When
 * the job ends, the dialog either closes (on failure) or shows a summary. The Use button, or a
 * double-click, is enabled only after the run, on a row that is an instrument. It sends that row's
 * address to the window's `use` callback.
 */
#include "find/hart_scan_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "tabkit/translated_text.h"

namespace kt730::find {

namespace {

// Column indices of the table. kColumns is the count (5) and sizes the table.
enum Column { kAddress, kManufacturer, kDeviceType, kDeviceId, kTag, kColumns };

// What an address that gave no identity answered, in the words of the command line's listing.
QString answerText(ScanEntry::Kind kind) {
    // Only two kinds reach this function: showEntries calls it for entries that are not
    // Instrument, and every other kind is worded as an answer from another address.
    return kind == ScanEntry::Kind::Garbled
               ? HartScanDialog::tr(
                     "garbled answer (wrong check byte): noise, or two instruments at one address")
               : HartScanDialog::tr("an answer from another address or to another command");
}

// Cells can be selected but not edited. The table's NoEditTriggers blocks editing too; leaving out
// ItemIsEditable also covers programmatic edits.
QTableWidgetItem* cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

}  // namespace

// Validates before building anything, so an out-of-range count leaves no dialog behind.
HartScanDialog* HartScanDialog::scan(HartScanWindow window, int preambles, bool primaryMaster,
                                     QWidget* parent) {
    // The message gives the accepted range both as byte counts and as field values one lower, so
    // the user can set the field directly.
    if (preambles < kLeastPreambles || preambles > kMostPreambles) {
        // The tab's field holds the count minus one.
        window.messages.message(
            (tr("Scan: a scan sends %1 to %2 preamble bytes, and Preamble Length gives %3. Set it "
                "to %4 to %5 first.")
                 .arg(kLeastPreambles)
                 .arg(kMostPreambles)
                 .arg(preambles)
                 .arg(kLeastPreambles - 1)
                 .arg(kMostPreambles - 1))
                .toStdString());
        return nullptr;
    }
    auto* dialog = new HartScanDialog(std::move(window), parent);
    dialog->job_ =
        std::make_shared<HartScanJob>(kFirstAddress, kLastAddress, preambles, primaryMaster);
    // On refusal the dialog is deleted here, because WA_DeleteOnClose is set only after the job
    // has been accepted.
    if (!dialog->run(dialog->job_, JobLine::held())) {  // the runner has said why
        delete dialog;
        return nullptr;
    }
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
}

// Builds the widgets in order: step text, progress bar, table, summary, buttons. step_, progress_
// and result_ come from JobDialog.
HartScanDialog::HartScanDialog(HartScanWindow window, QWidget* parent)
    : JobDialog(window.jobs, tr("address"), parent), window_(std::move(window)) {
    setObjectName(QStringLiteral("hartScanDialog"));
    setWindowTitle(tr("HART Instruments"));

    // Matches the text of the job's first progress step, so the label does not change when that
    // step arrives.
    step_->setText(translatedText(std::string_view("Checking the module's operating mode")));
    step_->setObjectName(QStringLiteral("hartScanStep"));
    progress_->setObjectName(QStringLiteral("hartScanProgress"));
    // A 0..0 range makes QProgressBar show a busy indicator until the first progress step sets a
    // real range.
    progress_->setRange(0, 0);

    table_ = new QTableWidget(0, kColumns, this);
    table_->setObjectName(QStringLiteral("hartScanTable"));
    table_->setAccessibleName(tr("HART instruments found"));
    table_->setToolTip(
        tr("Each polling address that answered HART command 0: the instrument's manufacturer and "
           "device type codes (in decimal as the tab shows them, then in hexadecimal), its device "
           "ID in decimal and its tag (command 13)"));
    table_->setHorizontalHeaderLabels(
        {tr("Address"), tr("Manufacturer"), tr("Device Type"), tr("Device ID"), tr("Tag")});
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(table_, &QTableWidget::itemSelectionChanged, this, &HartScanDialog::choiceChanged);
    // A double-click goes through useChosen, which does nothing unless Use is enabled.
    // Double-clicking during the scan or on a non-instrument row therefore does nothing.
    connect(table_, &QTableWidget::cellDoubleClicked, this, &HartScanDialog::useChosen);

    result_->setObjectName(QStringLiteral("hartScanSummary"));

    auto* buttons = new QDialogButtonBox(this);
    use_ = buttons->addButton(tr("Use"), QDialogButtonBox::AcceptRole);
    use_->setObjectName(QStringLiteral("hartScanUse"));
    use_->setToolTip(
        tr("Choose the selected instrument's polling address on the tab and read its identity, as "
           "HART Device Parameter Query does"));
    // Stays disabled until choiceChanged finds an instrument row after the job has ended.
    use_->setEnabled(false);
    addCancel(*buttons, tr("End the scan after the address in flight"))
        ->setObjectName(QStringLiteral("hartScanClose"));
    connect(use_, &QPushButton::clicked, this, &HartScanDialog::useChosen);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(step_);
    layout->addWidget(progress_);
    layout->addWidget(table_, 1);
    layout->addWidget(result_);
    layout->addWidget(buttons);
    resize(620, 360);
}

void HartScanDialog::showStep(const JobProgress& step) {
    // Refreshes the table on every step. Because the job reports a step as it begins each address,
    // the previous address's row appears then.
    JobDialog::showStep(step);
    showEntries();
}

// Rebuilds every row from the job's entries each time, so the table always mirrors the job's
// entries: one row per entry, in the order the entries were added.
void HartScanDialog::showEntries() {
    const std::vector<ScanEntry>& entries = job_->entries();
    table_->setRowCount(static_cast<int>(entries.size()));
    for (int row = 0; row < table_->rowCount(); ++row) {
        const ScanEntry& e = entries[static_cast<std::size_t>(row)];
        table_->setItem(row, kAddress, cell(QString::number(e.address)));
        // The address is stored as item data as well, so useChosen reads it without parsing the
        // text.
        table_->item(row, kAddress)->setData(Qt::UserRole, e.address);
        if (e.kind != ScanEntry::Kind::Instrument) {
            table_->setItem(row, kManufacturer, cell(answerText(e.kind)));
            // A non-instrument row spans its message over Manufacturer through Tag: 5 - 1 = 4
            // columns.
            table_->setSpan(row, kManufacturer, 1, kColumns - kManufacturer);
            continue;
        }
        table_->setItem(row, kManufacturer,
                        cell(QString::fromStdString(identityCodeText(e.manufacturer))));
        table_->setItem(row, kDeviceType,
                        cell(QString::fromStdString(identityCodeText(e.deviceType))));
        table_->setItem(row, kDeviceId, cell(QString::number(e.deviceId)));
        table_->setItem(
            row, kTag,
            cell(e.tag ? QString::fromStdString(*e.tag) : tr("(no answer to command 13)")));
    }
}

void HartScanDialog::choiceChanged() {
    const QList<QTableWidgetItem*> chosen = table_->selectedItems();
    bool instrument = false;
    // Use stays off while the job runs, even on an instrument row, so the address reaches the tab
    // only after the line has been given back.
    if (!running() && !chosen.isEmpty()) {
        const int row = chosen.front()->row();
        // Selection is by whole rows and single, so the first selected item's row is the chosen
        // row. The row index matches the entry index because showEntries fills the rows in entry
        // order.
        instrument = job_ && job_->entries()[static_cast<std::size_t>(row)].kind ==
                                 ScanEntry::Kind::Instrument;
    }
    use_->setEnabled(instrument);
}

void HartScanDialog::useChosen() {
    if (!use_->isEnabled()) return;
    // Reads the address before accept(), while the table and its items still exist.
    const int address = table_->item(table_->currentRow(), kAddress)->data(Qt::UserRole).toInt();
    accept();
    // The window's callback runs after the dialog has closed.
    window_.use(address);
}

void HartScanDialog::ended(JobEnd end, const QString& /*message*/) {
    if (end == JobEnd::Failed) {
        // The runner's box has said why: outside transparent mode, no answer, the port gone.
        QDialog::reject();
        return;
    }
    // Draws the entries, including the last one, which no further progress step would have shown.
    showEntries();
    // Counts only Instrument entries. Garbled and other-address rows do not count toward the
    // summary.
    const auto instruments =
        std::count_if(job_->entries().begin(), job_->entries().end(),
                      [](const ScanEntry& e) { return e.kind == ScanEntry::Kind::Instrument; });
    QString text;
    // A cancelled scan says nothing about the addresses it did not reach. It only offers Use when
    // at least one instrument was listed.
    if (end == JobEnd::Cancelled) {
        text = instruments == 0 ? tr("Cancelled. The addresses asked before are listed.")
                                : tr("Cancelled. The addresses asked before are listed. Choose "
                                     "one and press Use.");
    } else if (instruments == 0) {
        text = tr("No instruments at polling addresses %1 to %2.")
                   .arg(kFirstAddress)
                   .arg(kLastAddress);
    } else if (instruments == 1) {
        text = tr("1 instrument at polling addresses %1 to %2. Choose one and press Use.")
                   .arg(kFirstAddress)
                   .arg(kLastAddress);
    } else {
        // For example, 2 instruments give "2 instruments at polling addresses 0 to 15. Choose one
        // and press Use."
        text = tr("%1 instruments at polling addresses %2 to %3. Choose one and press Use.")
                   .arg(instruments)
                   .arg(kFirstAddress)
                   .arg(kLastAddress);
    }
    showResult(text);
    // Re-evaluates Use for a row that was selected while the job ran, now that running() is false.
    choiceChanged();
}

}  // namespace kt730::find
