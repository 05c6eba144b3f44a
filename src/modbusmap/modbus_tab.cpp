#include "modbusmap/modbus_tab.h"

#include <array>

#include "tabkit/fields.h"
#include "tabkit/set_commands.h"
#include "ui_modbus_tab.h"

namespace kt730 {

namespace {
// The module operation mode, set from this tab as from the system tab.
constexpr std::string_view kModePrefix = "QQS#MD:";
}  // namespace

ModbusTab::ModbusTab(Engine& engine, QWidget* parent)
    : QWidget(parent), engine_(engine), ui_(std::make_unique<Ui::ModbusTab>()) {
    ui_->setupUi(this);
    connectSetCommands(engine_, this,
                       {{ui_->Button22, kModePrefix, listDigits({ui_->ComboBox14}), {}}});
}

ModbusTab::~ModbusTab() = default;

void ModbusTab::selectOperationMode(int index) { selectItem(ui_->ComboBox14, index); }

void ModbusTab::setTestSlaveAddress(const QString& text) { ui_->Edit18->setText(text); }

void ModbusTab::showTimeoutCaption(const QString& caption) { ui_->Label68->setText(caption); }

void ModbusTab::showHartVariable(int variable, const QString& text) {
    const std::array<QLabel*, 4> labels = {ui_->HLabel2, ui_->HLabel3, ui_->HLabel4, ui_->HLabel5};
    if (variable >= 1 && variable <= 4)
        labels[static_cast<std::size_t>(variable - 1)]->setText(text);
}

}  // namespace kt730
