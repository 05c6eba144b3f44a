#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "link/engine.h"
#include "modbusmap/device_reply.h"
#include "modbusmap/reply_targets.h"

namespace Ui {
class RegisterMapRow;
}

namespace kt730::modbusmap {

// The register columns of the device slot group: per value (loop current, variables 1 to 4) its
// title, first holding register, value format list (FAMOUT1..9) and present value label
// (HLabel1..5), and the value format "Set" (Button21).
class RegisterMapRow : public QWidget {
    Q_OBJECT
  public:
    // `device` gives the chosen device slot (the item index of the device list).
    RegisterMapRow(Engine& engine, std::function<int()> device, QWidget* parent = nullptr);
    ~RegisterMapRow() override;

    void Button21Click();  // value format set "QQS#DFOT"

    // The first register of each value, shown without the start's colon.
    void showRegisters(const std::array<std::string, 5>& registers);
    void clearFormats();
    bool showReply(const ReplyStep& step) { return targets_.show(step); }
    // Label68 titles the current column and also carries the engine's time-out caption.
    void showTimeoutCaption(const QString& caption);
    // A HART dynamic variable (1..4) as the transparent tab shows it, under its heading.
    void showHartVariable(int variable, const QString& text);

  private:
    Engine& engine_;
    std::function<int()> device_;
    std::unique_ptr<Ui::RegisterMapRow> ui_;
    ReplyTargets targets_;
};

}  // namespace kt730::modbusmap
