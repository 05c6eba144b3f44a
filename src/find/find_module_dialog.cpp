/*
 * Provides the Find Module button and dialog, which search one serial port for the module's baud
 * rate and parity, and two helpers that put a widget beside or under another inside whatever
 * layout holds it. The button follows the port: it is enabled only while the port is closed and no
 * job runs. ask checks that a port is chosen and returns a dialog that deletes itself on close.
 * Start runs a LineScanJob over the tries through the JobDialog runner, which later calls ended.
 * ended opens the port at the first setting found, through the window, or reports in the status
 * bar why the port stays closed.
 */
#include "find/find_module_dialog.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <utility>

#include "tabkit/translated_text.h"

namespace kt730::find {

namespace {

QString caption() { return FindModuleDialog::tr("Find Module"); }

// A setting as the Baud Rate and Parity lists show it: "19200 Even".
QString listText(const PortSettings& settings) {
    // Any parity other than Even or Odd is shown as "None". The word passes through
    // translatedText, like the lists' own entries.
    const char* parity = settings.parity == Parity::Even  ? "Even"
                         : settings.parity == Parity::Odd ? "Odd"
                                                          : "None";
    return FindModuleDialog::tr("%1 %2", "a baud rate and a parity")
        .arg(settings.baudRate)
        .arg(translatedText(QLatin1String(parity)));
}

// Compares only the baud rate and parity, not the port name.
bool sameLine(const PortSettings& a, const PortSettings& b) {
    return a.baudRate == b.baudRate && a.parity == b.parity;
}

}  // namespace

namespace {

// The layout under `layout` (itself included) that holds `widget` as one of its own items.
QLayout* holderOf(QLayout* layout, QWidget& widget) {
    // A depth-first search through nested layouts that returns the first one holding the widget
    // directly. Widget items give no layout, so a child widget's own layout is not searched.
    if (layout == nullptr) return nullptr;
    if (layout->indexOf(&widget) >= 0) return layout;
    for (int i = 0; i < layout->count(); ++i) {
        if (QLayout* found = holderOf(layout->itemAt(i)->layout(), widget)) return found;
    }
    return nullptr;
}

}  // namespace

// Nothing is placed, and `added` stays out of any layout, when the anchor has no parent or no
// layout under the parent's holds it.
void placeBeside(QWidget& anchor, QWidget& added) {
    QLayout* holder = anchor.parentWidget() == nullptr
                          ? nullptr
                          : holderOf(anchor.parentWidget()->layout(), anchor);
    if (holder == nullptr) return;
    const int index = holder->indexOf(&anchor);
    if (auto* box = qobject_cast<QBoxLayout*>(holder)) {
        box->insertWidget(index + 1, &added);
    } else {
        // A cell of a form or grid: the two share it in a row of their own.
        auto* pair = new QHBoxLayout;
        pair->setContentsMargins(0, 0, 0, 0);
        if (auto* form = qobject_cast<QFormLayout*>(holder)) {
            int row = 0;
            QFormLayout::ItemRole role = QFormLayout::LabelRole;
            form->getItemPosition(index, &row, &role);
            // takeAt removes the item that wraps the anchor, and this deletes that item but not
            // the anchor widget, which is re-added into the pair below.
            delete form->takeAt(index);
            form->setLayout(row, role, pair);
        } else if (auto* grid = qobject_cast<QGridLayout*>(holder)) {
            int row = 0, column = 0, rows = 1, columns = 1;
            grid->getItemPosition(index, &row, &column, &rows, &columns);
            delete grid->takeAt(index);
            // The pair takes the anchor's full span, so a widget spanning two columns keeps both.
            grid->addLayout(pair, row, column, rows, columns);
        } else {
            // In any other layout kind nothing changes, and the tab order is left too.
            delete pair;
            return;
        }
        pair->addWidget(&anchor);
        pair->addWidget(&added);
    }
    QWidget::setTabOrder(&anchor, &added);
}

// Only a form layout gets a row of its own under the anchor, with `added` kept left by a stretch.
// Any other holder falls back to placeBeside.
void placeUnder(QWidget& anchor, QWidget& added) {
    auto* form = qobject_cast<QFormLayout*>(
        anchor.parentWidget() == nullptr ? nullptr
                                         : holderOf(anchor.parentWidget()->layout(), anchor));
    if (form == nullptr) {
        placeBeside(anchor, added);
        return;
    }
    int row = 0;
    QFormLayout::ItemRole role = QFormLayout::LabelRole;
    form->getWidgetPosition(&anchor, &row, &role);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(&added);
    line->addStretch(1);
    // Tab reaches it after the anchor's row, in reading order.
    QWidget* last = &anchor;
    // When the anchor is a row's label and its field is a widget, tab reaches `added` after that
    // field. A field that is a layout leaves the anchor as the widget before it.
    if (QLayoutItem* field = form->itemAt(row, QFormLayout::FieldRole)) {
        if (field->widget() != nullptr) last = field->widget();
    }
    form->insertRow(row + 1, line);
    QWidget::setTabOrder(last, &added);
}

FindModuleButton::FindModuleButton(const JobHost& jobs, QWidget* parent)
    : QPushButton(tr("Find Module…"), parent), jobs_(jobs) {
    setObjectName(QStringLiteral("findModuleButton"));
    setToolTip(
        tr("Search this port for the module's baud rate and parity: the connection check at each "
           "of the module's 24 line settings until one answers, then open the port there. While "
           "the port is open, press Close first"));
}

void FindModuleButton::followPort(bool open) {
    if (jobs_.jobRunning()) return;  // the runner gives the button back, and then it follows
    setEnabled(!open);
}

void FindModuleButton::portOpened(const PortSettings& /*settings*/, bool /*dtr*/, bool /*rts*/) {
    followPort(true);
}

void FindModuleButton::portClosed(CloseCause /*cause*/) { followPort(false); }

void FindModuleButton::portDisconnected(std::string_view /*reason*/) { followPort(false); }

// A name of blanks only counts as no port. On nullptr the message has already been shown. A
// returned dialog frees itself when closed, so the caller shows it but does not delete it.
FindModuleDialog* FindModuleDialog::ask(ModuleSearchWindow window, const PortSettings& from,
                                        LineControl lines, QWidget* parent) {
    if (QString::fromStdString(from.name).trimmed().isEmpty()) {
        window.messages.message(tr("%1: no port is chosen. Choose the module's port in the "
                                   "\"Serial port:\" list first.")
                                    .arg(caption())
                                    .toStdString());
        return nullptr;
    }
    auto* dialog = new FindModuleDialog(std::move(window), from, lines, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
}

// The tries are fixed here from the lists' setting, and the first of them names the port for every
// message.
FindModuleDialog::FindModuleDialog(ModuleSearchWindow window, const PortSettings& from,
                                   LineControl lines, QWidget* parent)
    : JobDialog(window.jobs, tr("try"), parent),
      window_(std::move(window)),
      lines_(lines),
      tries_(lineTries(from)) {
    setObjectName(QStringLiteral("findModuleDialog"));
    setWindowTitle(caption());

    // This job is built only to read bound() for the intro's time estimate. It has no line changer
    // and is never run.
    const LineScanJob sweep(tries_, false, {});
    // The lists' setting comes first where the module has it, then its defaults.
    PortSettings defaults = from;
    defaults.baudRate = 9600;
    defaults.parity = Parity::None;
    QString order;
    // Three texts for the order. If the first try is not the lists' setting, 9600 None is named
    // first. If the lists already hold 9600 None, it is named once. Otherwise both are named:
    // lists at 19200 Even give "19200 Even first (…), then 9600 None, then …".
    if (!sameLine(tries_.front(), from)) {
        order = tr("%1 first, then the others from 115200 down").arg(listText(defaults));
    } else if (sameLine(from, defaults)) {
        order = tr("%1 first (the Baud Rate and Parity lists), then the others from 115200 down")
                    .arg(listText(from));
    } else {
        order = tr("%1 first (the Baud Rate and Parity lists), then %2, then the others from "
                   "115200 down")
                    .arg(listText(from), listText(defaults));
    }
    auto* intro = new QLabel(
        tr("Searches %1 for the module: sends the connection check at each of its %2 line "
           "settings until one answers, %3. This takes up to %4 s. The port opens at each setting "
           "with COM_RTS and COM_DTR as ticked, and it is opened as Open does at the setting "
           "that answers.")
            .arg(QString::fromStdString(from.name))
            .arg(tries_.size())
            .arg(order)
            .arg(static_cast<double>(sweep.bound().count()) / 1000.0, 0, 'f', 1),
        this);
    intro->setObjectName(QStringLiteral("findIntro"));
    intro->setWordWrap(true);

    step_->setObjectName(QStringLiteral("findStep"));
    step_->hide();
    progress_->setObjectName(QStringLiteral("findProgress"));
    progress_->hide();
    result_->setObjectName(QStringLiteral("findResult"));

    auto* buttons = new QDialogButtonBox(this);
    start_ = buttons->addButton(tr("Start"), QDialogButtonBox::AcceptRole);
    start_->setObjectName(QStringLiteral("findStart"));
    start_->setToolTip(tr("Start the search; the port stays closed until it ends"));
    addCancel(*buttons, tr("Close without searching, or end the search after the try "
                           "in flight; the window stays as it was"))
        ->setObjectName(QStringLiteral("findCancel"));
    // Enter starts the search rather than closing the dialog.
    start_->setDefault(true);
    // The box's role would close the dialog; Start starts the search instead.
    connect(start_, &QPushButton::clicked, this, &FindModuleDialog::start);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(step_);
    layout->addWidget(progress_);
    layout->addWidget(result_);
    layout->addWidget(buttons);
    setMinimumWidth(440);
}

void FindModuleDialog::start() {
    // A second Start, such as a double click, must not run a second search.
    if (started_) return;
    started_ = true;
    JobHost& jobs = window_.jobs;
    job_ = std::make_shared<LineScanJob>(
        tries_, false,
        [&jobs](const PortSettings& at, std::string& error) { return jobs.changeLine(at, error); });
    // A refused run leaves nothing to end, so the job is dropped and the dialog closes.
    if (!run(job_, JobLine::own(lines_))) {  // the runner has said why
        job_.reset();
        QDialog::reject();
        return;
    }
    start_->setEnabled(false);
    step_->show();
    progress_->show();
    fitTexts();
    // What a search before said (of this port or another) is no longer true.
    window_.showStatus(tr("Find Module: searching %1 for the module…").arg(port()));
}

QString FindModuleDialog::port() const { return QString::fromStdString(tries_.front().name); }

void FindModuleDialog::ended(JobEnd end, const QString& /*message*/) {
    // The dialog gives up the job here, so it holds no job once the search has ended. job_ was set
    // by a successful start before the runner could call this.
    const std::shared_ptr<LineScanJob> job = std::exchange(job_, nullptr);
    // A cancel shows how many settings were tried. Every other end without a find, including a
    // failure, says the module did not answer.
    if (end != JobEnd::Done || job->found().empty()) {
        // Nothing answered (the runner's box says what was tried and what to check), or the
        // engineer cancelled: the lists and the closed port are as they were, and the status bar
        // says so.
        window_.showStatus(end == JobEnd::Cancelled
                               ? tr("Find Module cancelled after %1 of %2 settings on %3; the port "
                                    "stays closed.")
                                     .arg(job->tried())
                                     .arg(tries_.size())
                                     .arg(port())
                               : tr("Find Module: the module did not answer on %1; the port stays "
                                    "closed.")
                                     .arg(port()));
        QDialog::reject();
        return;
    }
    // When several settings answered, the first found is used.
    const PortSettings found = job->found().front();
    const QString where = tr("%1 on %2", "a line setting on a port")
                              .arg(listText(found), QString::fromStdString(found.name));
    // The text depends on whether the window could open the port again at the found setting.
    const QString text = window_.openAt(found)
                             ? tr("Found the module at %1.").arg(where)
                             : tr("The module answered at %1, but the port did not "
                                  "open there again.")
                                   .arg(where);
    window_.showStatus(text);
    showResult(text);
    // The dialog stays open to show the result, with Start gone and Cancel as the default button
    // that closes it.
    start_->hide();
    cancel_->setDefault(true);
}

}  // namespace kt730::find
