#include "log/log_pane.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QSaveFile>
#include <QScrollBar>

#include "ui_log_pane.h"

namespace kt730 {
namespace {

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

LogPane::LogPane(sessionlog::SessionLog& log, Messages& messages, QWidget* parent)
    : QWidget(parent), log_(log), messages_(messages), ui_(std::make_unique<Ui::LogPane>()) {
    ui_->setupUi(this);
    ui_->sessionLogText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The pane holds as many lines as the log; the oldest drop from both alike.
    ui_->sessionLogText->setMaximumBlockCount(static_cast<int>(log_.bound()));
    connect(ui_->sessionLogCopy, &QPushButton::clicked, this, &LogPane::copyClick);
    connect(ui_->sessionLogClear, &QPushButton::clicked, this, &LogPane::clearClick);
    connect(ui_->sessionLogSave, &QPushButton::clicked, this, &LogPane::saveClick);
    log_.addListener([this](const std::string& line) { lineAppended(line); });
    stale_ = log_.size() > 0;
}

LogPane::~LogPane() = default;

void LogPane::setVisible(bool visible) {
    if (visible && stale_) reload();
    QWidget::setVisible(visible);
}

void LogPane::lineAppended(const std::string& line) {
    if (isHidden()) {
        stale_ = true;
        return;
    }
    // Appending keeps the view at the end only when it was there: a reader who scrolled up to an
    // older exchange is not pulled away from it.
    ui_->sessionLogText->appendPlainText(fromUtf8(line));
}

void LogPane::reload() {
    QPlainTextEdit* text = ui_->sessionLogText;
    std::string all = log_.text();
    if (!all.empty()) all.pop_back();  // the last line end; the pane has no empty last line
    text->setPlainText(fromUtf8(all));
    text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
    stale_ = false;
}

void LogPane::copyClick() {
    const QTextCursor cursor = ui_->sessionLogText->textCursor();
    const QString copied = cursor.hasSelection()
                               // The selection has paragraph separators for its line ends.
                               ? cursor.selectedText().replace(QChar::ParagraphSeparator, '\n')
                               : fromUtf8(log_.text());
    QGuiApplication::clipboard()->setText(copied);
}

void LogPane::clearClick() {
    log_.clear();
    ui_->sessionLogText->clear();
    stale_ = false;
}

void LogPane::saveClick() {
    const QString proposed = QDir::home().filePath(QDateTime::currentDateTime().toString(
        QStringLiteral("'kt730-session-'yyyyMMdd-HHmmss'.log'")));
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Save Session Log"), proposed,
                                     QStringLiteral("Log files (*.log *.txt);;All files (*)"));
    if (!path.isEmpty()) saveTo(path);
}

bool LogPane::saveTo(const QString& path) {
    // Written to a temporary file and renamed, so a failed save leaves an existing file whole.
    QSaveFile file(path);
    const std::string all = log_.text();
    const bool saved = file.open(QIODevice::WriteOnly) &&
                       file.write(all.data(), static_cast<qint64>(all.size())) ==
                           static_cast<qint64>(all.size()) &&
                       file.commit();
    if (!saved) {
        messages_.error(("Cannot save the session log to " + path + ": " + file.errorString())
                            .toUtf8()
                            .toStdString());
    }
    return saved;
}

}  // namespace kt730
