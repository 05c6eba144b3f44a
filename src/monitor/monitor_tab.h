#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "link/engine.h"
#include "tabkit/tab_info.h"

namespace Ui {
class MonitorTab;
}

namespace kt730 {

class MonitorRow;

// The fourth tab, "Monitoring command": the module's four monitoring command strings and its two
// cyclic read command strings, each set and read back on a row of its own. Rows 3 and 4 and the
// cyclic read group are hidden and work like the others.
class MonitorTab : public QWidget {
    Q_OBJECT
  public:
    // The page's caption; F5 presses the first monitoring command's "Query".
    static constexpr TabInfo kTabInfo{QT_TRANSLATE_NOOP("kt730::TabInfo", "Monitoring command"),
                                      "Button8"};

    // Every row's query awaits its reply under this one code; the reply names its row.
    static constexpr RequestCode kCommandQuery{501};

    MonitorTab(Engine& engine, QWidget* parent = nullptr);
    ~MonitorTab() override;

  private:
    void parseCommandReply(const Reply& reply);  // request code 501

    Engine& engine_;
    std::unique_ptr<Ui::MonitorTab> ui_;
    std::vector<MonitorRow*> rows_;  // children of this tab, row 1 first
};

}  // namespace kt730
