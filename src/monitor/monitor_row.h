#pragma once

#include <QObject>

#include "link/engine.h"
#include "monitor/monitor_reply.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace kt730 {

// The controls of one command string row on the monitoring tab.
struct MonitorRowControls {
    int row = 0;  // the row digit of its commands, 1..6
    QCheckBox* enabled = nullptr;
    QLineEdit* command = nullptr;
    QPushButton* set = nullptr;
    QPushButton* query = nullptr;
};

// One command string row: its "Set" writes the row's enable flag and typed bytes to the module,
// its "Query" asks the module for the row. Replies come back through the tab, which hands each to
// the row that the reply names.
class MonitorRow : public QObject {
    Q_OBJECT
  public:
    MonitorRow(Engine& engine, const MonitorRowControls& controls, QObject* parent);

    int row() const { return controls_.row; }

    // Button3Click, Button25Click, Button35Click, Button42Click, Button68Click, Button72Click.
    void SetClick();
    // Button8Click, Button11Click, Button41Click, Button43Click, Button69Click, Button73Click.
    void QueryClick();

    // Fills the row from a reply naming it; a count that is not a number throws the conversion
    // error after the enable flag has been set.
    void showReply(const monitor::RowReply& reply);

  private:
    Engine& engine_;
    MonitorRowControls controls_;
};

}  // namespace kt730
