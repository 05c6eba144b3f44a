#pragma once

#include <QGroupBox>
#include <memory>

#include "link/engine.h"
#include "modbusmap/device_reply.h"
#include "modbusmap/reply_targets.h"

namespace Ui {
class OtherCoefficientsGroup;
}

namespace kt730::modbusmap {

// The coefficients of variables 2 to 4 (the uncaptioned GroupBox23), with their "Set" (Button19).
// The module keeps them for all device slots alike.
class OtherCoefficientsGroup : public QGroupBox {
    Q_OBJECT
  public:
    explicit OtherCoefficientsGroup(Engine& engine, QWidget* parent = nullptr);
    ~OtherCoefficientsGroup() override;

    void Button19Click();  // "QQS#FMU:"

    bool showReply(const ReplyStep& step) { return targets_.show(step); }

  private:
    Engine& engine_;
    std::unique_ptr<Ui::OtherCoefficientsGroup> ui_;
    ReplyTargets targets_;
};

}  // namespace kt730::modbusmap
