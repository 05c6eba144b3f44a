#pragma once

#include <QGroupBox>
#include <memory>

#include "link/engine.h"
#include "modbusmap/device_reply.h"
#include "modbusmap/reply_targets.h"

namespace Ui {
class Variable1CoefficientGroup;
}

namespace kt730::modbusmap {

// "Variable 1 Coefficient" (GroupBox17): how the module scales variable 1 (off, m3/s to m3/h, the
// coefficient, the coefficient times 100) and the coefficient, with its "Set" (Button2). The
// module keeps it for all device slots alike.
class Variable1CoefficientGroup : public QGroupBox {
    Q_OBJECT
  public:
    explicit Variable1CoefficientGroup(Engine& engine, QWidget* parent = nullptr);
    ~Variable1CoefficientGroup() override;

    void Button2Click();  // "QQS#FMW:"

    bool showReply(const ReplyStep& step) { return targets_.show(step); }

  private:
    Engine& engine_;
    std::unique_ptr<Ui::Variable1CoefficientGroup> ui_;
    ReplyTargets targets_;
};

}  // namespace kt730::modbusmap
