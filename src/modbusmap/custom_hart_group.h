#pragma once

#include <QGroupBox>
#include <functional>
#include <memory>

#include "link/engine.h"
#include "modbusmap/device_reply.h"
#include "modbusmap/reply_targets.h"

namespace Ui {
class CustomHartGroup;
}

class QComboBox;
class QLabel;
class QLineEdit;

namespace kt730::modbusmap {

class ParseFormatGroup;

// "Custom HART Command & Parsing" (GroupBox13), offered for the custom meter type only: the two
// read commands that the module sends to the instrument, typed as hexadecimal pairs, each with
// its "Set" (Button17, Button18), and the parse format group below them.
class CustomHartGroup : public QGroupBox {
    Q_OBJECT
  public:
    // `device` gives the chosen device slot (the item index of the device list).
    CustomHartGroup(Engine& engine, std::function<int()> device, QWidget* parent = nullptr);
    ~CustomHartGroup() override;

    void Button17Click();  // read command 1 set "QQS#CAMD?1:"
    void Button18Click();  // read command 2 set "QQS#CAMD?2:"

    // Empties the read commands and the parse format rows; the address bits too when
    // `addressBits` is set.
    void clearSettings(bool addressBits);
    bool showReply(const ReplyStep& step);

  private:
    // `label` names the enable list in a refusal.
    void sendReadCommand(int command, const QComboBox* enable, const QLabel* label,
                         const QLineEdit* bytes);

    Engine& engine_;
    std::function<int()> device_;
    std::unique_ptr<Ui::CustomHartGroup> ui_;
    ParseFormatGroup* parseFormat_ = nullptr;
    ReplyTargets targets_;
};

}  // namespace kt730::modbusmap
