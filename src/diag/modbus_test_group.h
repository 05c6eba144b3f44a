#pragma once

#include <QGroupBox>
#include <QString>
#include <memory>

#include "link/engine.h"

namespace Ui {
class ModbusTestGroup;
}

namespace kt730 {

// "Modbus Communication Test" (GroupBox19): one Modbus RTU read of holding registers, sent as
// raw bytes through the module's port; the answer is shown as hexadecimal pairs and read field
// by field in the group.
class ModbusTestGroup : public QGroupBox {
    Q_OBJECT
  public:
    static constexpr RequestCode kModbusTest{302};

    ModbusTestGroup(Engine& engine, QWidget* parent = nullptr);
    ~ModbusTestGroup() override;

    void Button4Click();  // builds and sends the read request

  public slots:
    // The slave address follows the module's Modbus slave address (Edit14 of the system tab).
    void setSlaveAddress(const QString& text);
    // The first register and the number of registers to read (Edit19, Edit20), as a device
    // change on the tab presets them for the chosen device's registers.
    void setRegisterRange(const QString& start, const QString& length);

  private:
    void showDecodedReply(const Reply& reply);

    Engine& engine_;
    std::unique_ptr<Ui::ModbusTestGroup> ui_;
};

}  // namespace kt730
