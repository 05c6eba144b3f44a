#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <string>

#include "link/messages.h"
#include "log/session_log.h"

namespace Ui {
class LogPane;
}

namespace kt730 {

// The session log's pane: a read-only view of the log that scrolls, with Copy, Clear and Save.
// While hidden it does not draw: the log goes on filling, and the pane catches up when shown.
class LogPane : public QWidget {
    Q_OBJECT
  public:
    LogPane(sessionlog::SessionLog& log, Messages& messages, QWidget* parent = nullptr);
    ~LogPane() override;

    void setVisible(bool visible) override;

    // Writes every entry of the log to `path`, one line each. When that fails, the error box says
    // why, the file keeps what it held, and the result is false.
    bool saveTo(const QString& path);

    void copyClick();   // the selected lines, or the whole log when nothing is selected
    void clearClick();  // empties the log and the pane
    void saveClick();   // asks for a file, then saveTo()

  private:
    void lineAppended(const std::string& line);
    void reload();

    sessionlog::SessionLog& log_;
    Messages& messages_;
    std::unique_ptr<Ui::LogPane> ui_;
    bool stale_ = false;  // entries came while hidden
};

}  // namespace kt730
