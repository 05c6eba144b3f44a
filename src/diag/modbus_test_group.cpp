#include "diag/modbus_test_group.h"

#include "ui_modbus_test_group.h"

namespace kt730 {

ModbusTestGroup::ModbusTestGroup(Engine& engine, QWidget* parent)
    : QGroupBox(parent), engine_(engine), ui_(std::make_unique<Ui::ModbusTestGroup>()) {
    ui_->setupUi(this);
}

ModbusTestGroup::~ModbusTestGroup() = default;

void ModbusTestGroup::Button4Click() {}

void ModbusTestGroup::setSlaveAddress(const QString& text) { ui_->Edit18->setText(text); }

}  // namespace kt730
