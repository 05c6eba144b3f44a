#pragma once

#include <QGroupBox>
#include <memory>

#include "link/engine.h"
#include "modbusmap/device_reply.h"
#include "modbusmap/reply_targets.h"

namespace Ui {
class DeviceSlotGroup;
}

namespace kt730::modbusmap {

class RegisterMapRow;

// The device parameter group (GroupBox3, no caption) across the top of the Modbus tab: the device
// slot choice (ComboBox41), the slot's enable, HART master role, meter type, preamble length and
// buffer clear time with their "Set" (Button10), and the register columns below them.
class DeviceSlotGroup : public QGroupBox {
    Q_OBJECT
  public:
    explicit DeviceSlotGroup(Engine& engine, QWidget* parent = nullptr);
    ~DeviceSlotGroup() override;

    void Button10Click();  // device parameter set "QQS#HART"

    // The chosen device slot: the item index of ComboBox41, -1 with none selected.
    int device() const;
    // The device slot a set command carries as its device character: refused with a message
    // naming the list ("Meter ID") when none is selected.
    int chosenDevice() const;
    // Selects a device slot as the system does: no change handler runs.
    void selectDevice(int index);
    // The meter type: the item index of ComboBox17.
    int meterType() const;
    RegisterMapRow& registerMap() { return *registerMap_; }

    // A device change: the slot's parameters and value formats go blank until the module's reply.
    void clearParameters();
    bool showReply(const ReplyStep& step);

  signals:
    void deviceChosen(int index);     // the engineer chose a device slot (ComboBox41)
    void meterTypeChosen(int index);  // the engineer chose a meter type (ComboBox17)

  private:
    Engine& engine_;
    std::unique_ptr<Ui::DeviceSlotGroup> ui_;
    RegisterMapRow* registerMap_ = nullptr;
    ReplyTargets targets_;
};

}  // namespace kt730::modbusmap
