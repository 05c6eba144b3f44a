#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "link/messages.h"
#include "log/session_log.h"

class QTreeView;

namespace Ui {
class LogPane;
}

namespace kt730 {

class SessionLogModel;

// The session log's pane: a view of the log that scrolls, with Copy, Clear and Save. The view
// makes the text of the lines it draws and no others, so the cost of an entry and of showing the
// pane does not grow with the log. Lines are selected with the mouse or the keyboard; Ctrl+C and
// Copy take them.
class LogPane : public QWidget {
    Q_OBJECT
  public:
    LogPane(sessionlog::SessionLog& log, Messages& messages, QWidget* parent = nullptr);
    ~LogPane() override;

    // Writes every entry of the log to `path`, one line each. When that fails, the error box says
    // why, the file keeps what it held, and the result is false.
    bool saveTo(const QString& path);

    void copyClick();   // the selected lines, or the whole log when nothing is selected
    void clearClick();  // empties the log and the pane
    void saveClick();   // asks for a file, then saveTo()

    QTreeView* view() const;
    // The lines the pane holds, as it shows them (for tests and the clipboard).
    QString lineAt(int row) const;
    int lineCount() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void logChanged();
    void fitWidth();
    void scrollToEndSoon();
    void keepSelectionOnItsLines(int moved);

    sessionlog::SessionLog& log_;
    Messages& messages_;
    std::unique_ptr<Ui::LogPane> ui_;
    std::unique_ptr<SessionLogModel> model_;
    int widthChars_ = 0;       // the widest line the column has room for
    bool endPending_ = false;  // a scroll to the last line is on its way
};

}  // namespace kt730
