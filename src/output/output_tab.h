#pragma once

#include <QWidget>
#include <memory>

#include "link/engine.h"
#include "tabkit/tab_info.h"

class QComboBox;
class QLineEdit;

namespace Ui {
class OutputTab;
}

namespace kt730 {

namespace output {
enum class Output;
}

// The fifth tab, "Current Output": the channel and 4 mA / 20 mA calibration of the module's two
// current outputs, set by factory commands and read back, and their present values.
class OutputTab : public QWidget {
    Q_OBJECT
  public:
    // The page's caption; F5 presses "Query" of both outputs' channel and calibration.
    static constexpr TabInfo kTabInfo{QT_TRANSLATE_NOOP("kt730::TabInfo", "Current Output"),
                                      "Button38"};

    // The codes of this tab's queries.
    static constexpr RequestCode kCalibrationQuery{203};
    static constexpr RequestCode kPresentValuesQuery{204};

    OutputTab(Engine& engine, QWidget* parent = nullptr);
    ~OutputTab() override;

    void Button34Click();  // Set output A: factory command "KVRTNB#IA01:..."
    void Button36Click();  // Set output B: factory command "KVRTNB#IB01:..."
    void Button38Click();  // Query both outputs' channel and calibration "QQQ#QX2#"
    void Button37Click();  // Query both present values "QQQ#QX3#"

  private:
    void sendCalibration(output::Output output, const QComboBox* channel,
                         const QLineEdit* fourMilliamp, const QLineEdit* twentyMilliamp);
    void parseCalibrationReply(const Reply& reply);  // request code 203
    void parsePresentValues(const Reply& reply);     // request code 204

    Engine& engine_;
    std::unique_ptr<Ui::OutputTab> ui_;
};

}  // namespace kt730
