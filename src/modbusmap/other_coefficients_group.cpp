/*
 * Sets and shows the coefficients of variables 2 to 4. Button19 sends the three edit fields in one
 * command that carries no device character, and the parameter reply fills the same fields through
 * targets_.
 */
#include "modbusmap/other_coefficients_group.h"

#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "link/qt_text.h"
#include "modbusmap/device_commands.h"
#include "tabkit/set_commands.h"
#include "ui_other_coefficients_group.h"

namespace kt730::modbusmap {

OtherCoefficientsGroup::OtherCoefficientsGroup(Engine& engine, QWidget* parent)
    : QGroupBox(parent), engine_(engine), ui_(std::make_unique<Ui::OtherCoefficientsGroup>()) {
    ui_->setupUi(this);
    targets_.field(DeviceControl::Variable2Coefficient, ui_->xishu2)
        .field(DeviceControl::Variable3Coefficient, ui_->xishu3)
        .field(DeviceControl::Variable4Coefficient, ui_->xishu4);
    connect(ui_->Button19, &QPushButton::clicked, this, &OtherCoefficientsGroup::Button19Click);
}

OtherCoefficientsGroup::~OtherCoefficientsGroup() = default;

void OtherCoefficientsGroup::Button19Click() {
    // The texts are read when sendSetCommand runs the builder. They reach otherCoefficientsSet as
    // typed, in the order 2, 3, 4.
    const auto build = [this] {
        const std::string second = toUtf8(ui_->xishu2->text());
        const std::string third = toUtf8(ui_->xishu3->text());
        const std::string fourth = toUtf8(ui_->xishu4->text());
        return commandBytes(otherCoefficientsSet({second, third, fourth}));
    };
    sendSetCommand(
        engine_,
        {ui_->Button19,
         QT_TRANSLATE_NOOP("kt730::TranslatedText", "Set variable 2 to 4 coefficients"), build});
}

}  // namespace kt730::modbusmap
