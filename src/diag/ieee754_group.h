#pragma once

#include <QGroupBox>
#include <memory>

#include "link/engine.h"

namespace Ui {
class Ieee754Group;
}

namespace kt730 {

// "IEEE754 Calculation" (GroupBox12): four typed bytes shown as the binary32 value they encode.
// It works offline: nothing is sent and no request changes.
class Ieee754Group : public QGroupBox {
    Q_OBJECT
  public:
    Ieee754Group(Engine& engine, QWidget* parent = nullptr);
    ~Ieee754Group() override;

    void Button13Click();  // converts Edit7 into Edit22

  private:
    Engine& engine_;
    std::unique_ptr<Ui::Ieee754Group> ui_;
};

}  // namespace kt730
