#pragma once

#include <QGroupBox>
#include <functional>
#include <memory>

#include "link/engine.h"
#include "modbusmap/device_reply.h"
#include "modbusmap/reply_targets.h"

namespace Ui {
class ParseFormatGroup;
}

namespace kt730::modbusmap {

// "Custom HART Data Parsing Format" (GroupBox16): for each of variables 1 to 4, which custom read
// command's reply holds it, where its data starts and how long it is, and the address bits; sent
// by its "Set" (Button12).
class ParseFormatGroup : public QGroupBox {
    Q_OBJECT
  public:
    // `device` gives the chosen device slot (the item index of the device list).
    ParseFormatGroup(Engine& engine, std::function<int()> device, QWidget* parent = nullptr);
    ~ParseFormatGroup() override;

    void Button12Click();  // parse format set "QQS#MDBS"

    // Empties the four rows; the address bits too when `addressBits` is set.
    void clearRows(bool addressBits);
    bool showReply(const ReplyStep& step) { return targets_.show(step); }

  private:
    Engine& engine_;
    std::function<int()> device_;
    std::unique_ptr<Ui::ParseFormatGroup> ui_;
    ReplyTargets targets_;
};

}  // namespace kt730::modbusmap
