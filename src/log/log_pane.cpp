#include "log/log_pane.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <limits>
#include <string>

#include "link/output_file.h"
#include "tabkit/translated_text.h"
#include "ui_log_pane.h"

namespace kt730 {
namespace {

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

int clampToInt(std::uint64_t value) {
    return static_cast<int>(std::min<std::uint64_t>(value, std::numeric_limits<int>::max()));
}

// Draws only the part of a line that lies in the view: a line of a 2048-byte block is over 8000
// characters, and laying all of it out for each row drawn would make every new entry slow. The
// pane's font has one width for every character, so the part in view is found by arithmetic.
class VisiblePartDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The size of a one-character line, widened by the line's characters: measuring the whole
    // line would lay all of it out, and the view asks for it on every new entry.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const qsizetype chars = item.text.size();
        item.text = QStringLiteral("0");
        const QSize one = QStyledItemDelegate::sizeHint(item, QModelIndex());
        const int charWidth = std::max(1, item.fontMetrics.horizontalAdvance(QLatin1Char('0')));
        const qsizetype width = one.width() + std::max<qsizetype>(chars - 1, 0) * charWidth;
        return {static_cast<int>(std::min<qsizetype>(width, std::numeric_limits<int>::max() / 2)),
                one.height()};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QString text = item.text;
        item.text.clear();
        const QWidget* view = item.widget;
        QStyle* style = view != nullptr ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, view);  // background, selection
        const int charWidth = std::max(1, item.fontMetrics.horizontalAdvance(QLatin1Char('0')));
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, view);
        const int viewWidth = view != nullptr ? view->width() : textRect.width();
        const int first = std::max(0, -textRect.left() / charWidth - 1);
        const int count = viewWidth / charWidth + 3;
        if (first >= text.size()) return;
        const bool selected = (item.state & QStyle::State_Selected) != 0;
        painter->save();
        painter->setFont(item.font);
        painter->setPen(item.palette.color(QPalette::Normal,
                                           selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(QRect(textRect.left() + first * charWidth, textRect.top(),
                                (count + 1) * charWidth, textRect.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          text.mid(first, count));
        painter->restore();
    }
};

}  // namespace

// The rows of the pane are the log's entries; a row's text is made only when the view draws it.
// The model follows the log after each change: it removes from the front what the log dropped and
// inserts at the end what it gained.
class SessionLogModel final : public QAbstractListModel {
  public:
    explicit SessionLogModel(const sessionlog::SessionLog& log) : log_(log) {}

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || index.parent().isValid() || index.row() < 0 ||
            index.row() >= rows_ || static_cast<std::size_t>(index.row()) >= log_.size()) {
            return {};
        }
        return fromUtf8(sessionlog::entryText(log_.at(static_cast<std::size_t>(index.row()))));
    }

    // Follows the log; gives by how many entries the rows moved up. Until the log is full, its
    // new entries are new rows at the end. Once it is full, the rows stay as they are and each one
    // shows the entry that moved into its place: the view neither lays out its rows again nor
    // loses its place, so an entry costs the same however many the log holds.
    int follow() {
        const std::uint64_t dropped = log_.dropped();
        const int size = clampToInt(log_.size());
        // The rows are entries dropped_ .. dropped_ + rows_ of all ever appended, the log's are
        // dropped .. dropped + size: the log can only have moved on from the rows.
        if (dropped < dropped_ || size < rows_) {
            restart();
            return 0;
        }
        const int shift = clampToInt(dropped - dropped_);
        dropped_ = dropped;
        if (size > rows_) {
            for (int row = rows_; row < size; ++row) {
                widestChars_ =
                    std::max(widestChars_,
                             sessionlog::entryTextSize(log_.at(static_cast<std::size_t>(row))));
            }
            beginInsertRows({}, rows_, size - 1);
            rows_ = size;
            endInsertRows();
        }
        if (shift > 0 && rows_ > 0) {
            const int first = std::max(0, rows_ - shift);
            for (int row = first; row < rows_; ++row) {
                widestChars_ =
                    std::max(widestChars_,
                             sessionlog::entryTextSize(log_.at(static_cast<std::size_t>(row))));
            }
        }
        return shift;
    }

    // After the rows moved up: rows first..last show other entries now. The pane names the rows
    // in view only; the view keeps nothing of the others (its rows are all of one height), and
    // telling it about all of them would cost a walk over every row for each entry.
    void rowsShowOtherEntries(int first, int last) {
        if (rows_ == 0) return;
        first = std::clamp(first, 0, rows_ - 1);
        last = std::clamp(last, first, rows_ - 1);
        emit dataChanged(index(first, 0), index(last, 0), {Qt::DisplayRole});
    }

    // After the log was cleared, or whenever it cannot be followed row by row.
    void restart() {
        beginResetModel();
        rows_ = clampToInt(log_.size());
        dropped_ = log_.dropped();
        widestChars_ = 0;
        for (const sessionlog::LogEntry& entry : log_.entries()) {
            widestChars_ = std::max(widestChars_, sessionlog::entryTextSize(entry));
        }
        endResetModel();
    }

    std::size_t widestChars() const { return widestChars_; }

  private:
    const sessionlog::SessionLog& log_;
    int rows_ = 0;
    std::uint64_t dropped_ = 0;    // the log's dropped() when last followed
    std::size_t widestChars_ = 0;  // the longest line held, in bytes of text
};

LogPane::LogPane(sessionlog::SessionLog& log, Messages& messages, QWidget* parent)
    : QWidget(parent),
      log_(log),
      messages_(messages),
      ui_(std::make_unique<Ui::LogPane>()),
      model_(std::make_unique<SessionLogModel>(log)) {
    ui_->setupUi(this);
    QTreeView* view = ui_->sessionLogView;
    model_->restart();
    view->setModel(model_.get());
    view->setItemDelegate(new VisiblePartDelegate(view));
    // One column as wide as the longest line: the view scrolls sideways, never cuts a line short.
    // Set before the font, which is measured only when the pane is first shown.
    view->header()->setSectionResizeMode(QHeaderView::Fixed);
    view->header()->setStretchLastSection(false);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view->installEventFilter(this);
    connect(view->verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this] { endPending_ = false; });
    connect(ui_->sessionLogCopy, &QPushButton::clicked, this, &LogPane::copyClick);
    connect(ui_->sessionLogClear, &QPushButton::clicked, this, &LogPane::clearClick);
    connect(ui_->sessionLogSave, &QPushButton::clicked, this, &LogPane::saveClick);
    log_.addChangeListener([this] { logChanged(); });
}

LogPane::~LogPane() {
    // The view lets go of the model before the model goes.
    ui_->sessionLogView->setModel(nullptr);
}

QTreeView* LogPane::view() const { return ui_->sessionLogView; }

int LogPane::lineCount() const { return model_->rowCount({}); }

QString LogPane::lineAt(int row) const { return model_->index(row, 0).data().toString(); }

void LogPane::logChanged() {
    QScrollBar* bar = ui_->sessionLogView->verticalScrollBar();
    // A view at its end stays there as lines come; a reader who scrolled up to an older exchange
    // keeps it in view while older lines drop off the front.
    const bool atEnd = endPending_ || bar->value() == bar->maximum();
    const int rowsBefore = model_->rowCount({});
    const int moved = model_->follow();
    fitWidth();
    if (moved > 0) {
        keepSelectionOnItsLines(moved);
        QTreeView* view = ui_->sessionLogView;
        if (view->isVisible()) {
            const QModelIndex top = view->indexAt(QPoint(0, 0));
            const QModelIndex bottom = view->indexAt(QPoint(0, view->viewport()->height() - 1));
            model_->rowsShowOtherEntries(
                top.isValid() ? top.row() : 0,
                bottom.isValid() ? bottom.row() : model_->rowCount({}) - 1);
        }
    }
    if (model_->rowCount({}) != rowsBefore) {
        if (atEnd) scrollToEndSoon();
    } else if (moved > 0 && !atEnd) {
        bar->setValue(std::max(0, bar->value() - moved));
    }
}

void LogPane::keepSelectionOnItsLines(int moved) {
    QItemSelectionModel* selection = ui_->sessionLogView->selectionModel();
    if (!selection->hasSelection()) return;
    QItemSelection kept;
    for (const QItemSelectionRange& range : selection->selection()) {
        const int top = std::max(range.top() - moved, 0);
        const int bottom = range.bottom() - moved;
        if (bottom >= top) kept.select(model_->index(top, 0), model_->index(bottom, 0));
    }
    selection->select(kept, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void LogPane::scrollToEndSoon() {
    // Once the view has laid out what came, which it does once for a burst of entries, and not
    // while the pane is hidden.
    if (endPending_) return;
    endPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (!endPending_) return;  // the reader scrolled meanwhile
        endPending_ = false;
        if (isVisible()) ui_->sessionLogView->scrollToBottom();
    });
}

void LogPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fitWidth();
    ui_->sessionLogView->scrollToBottom();
}

void LogPane::fitWidth() {
    if (!isVisible()) return;  // measured when shown
    const int chars = clampToInt(model_->widestChars());
    if (chars <= widthChars_ && widthChars_ > 0) return;
    widthChars_ = std::max(chars, 1);
    const QFontMetrics metrics(ui_->sessionLogView->font());
    // Room for the characters, and for the margins the view's style keeps around a line's text.
    constexpr int kMargin = 16;
    ui_->sessionLogView->header()->resizeSection(
        0, std::min(widthChars_, std::numeric_limits<int>::max() / 64) *
                   metrics.horizontalAdvance(QLatin1Char('0')) +
               kMargin);
}

bool LogPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->sessionLogView && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        copyClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void LogPane::copyClick() {
    QModelIndexList selected = ui_->sessionLogView->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        QGuiApplication::clipboard()->setText(fromUtf8(log_.text()));
        return;
    }
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QString copied;
    for (const QModelIndex& index : selected) {
        copied += index.data().toString();
        copied += '\n';
    }
    QGuiApplication::clipboard()->setText(copied);
}

void LogPane::clearClick() {
    log_.clear();
    model_->restart();
    widthChars_ = 0;
    fitWidth();
}

void LogPane::saveClick() {
    const QString proposed = QDir::home().filePath(QDateTime::currentDateTime().toString(
        QStringLiteral("'kt730-session-'yyyyMMdd-HHmmss'.log'")));
    const QString path = QFileDialog::getSaveFileName(this, tr("Save Session Log"), proposed,
                                                      tr("Log files (*.log *.txt);;All files (*)"));
    if (!path.isEmpty()) saveTo(path);
}

bool LogPane::saveTo(const QString& path) {
    // As every file the tool writes: a regular file through a temporary file beside it, whole or
    // not at all, so a failed save leaves an existing file whole; a device is written in place.
    std::string text;
    for (std::size_t i = 0; i < log_.size(); ++i) {
        text += sessionlog::entryText(log_.at(i));
        text += '\n';
    }
    const auto error =
        writeWholeFile(QFile::encodeName(path).toStdString(), text, FifoReader::Required);
    if (error) {
        messages_.error(tr("Cannot save the session log to %1: %2")
                            .arg(path, translatedText(*error))
                            .toStdString());
    }
    return !error;
}

}  // namespace kt730
