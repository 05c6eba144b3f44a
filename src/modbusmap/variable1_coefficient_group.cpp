#include "modbusmap/variable1_coefficient_group.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "link/qt_text.h"
#include "modbusmap/device_commands.h"
#include "tabkit/set_commands.h"
#include "ui_variable1_coefficient_group.h"

namespace kt730::modbusmap {

namespace {
// The mode list shows its first item's text with no item selected until a choice or a reply.
const char* const kModeStartText = "0 Close";
}  // namespace

Variable1CoefficientGroup::Variable1CoefficientGroup(Engine& engine, QWidget* parent)
    : QGroupBox(parent), engine_(engine), ui_(std::make_unique<Ui::Variable1CoefficientGroup>()) {
    ui_->setupUi(this);
    ui_->ComboBox18->setCurrentIndex(-1);
    ui_->ComboBox18->setEditText(QString::fromLatin1(kModeStartText));
    targets_.list(DeviceControl::Variable1Mode, ui_->ComboBox18)
        .field(DeviceControl::Variable1Coefficient, ui_->Beilv);
    connect(ui_->Button2, &QPushButton::clicked, this, &Variable1CoefficientGroup::Button2Click);
}

Variable1CoefficientGroup::~Variable1CoefficientGroup() = default;

void Variable1CoefficientGroup::Button2Click() {
    const auto build = [this] {
        // The coefficient's own check comes first, as before the mode list was checked.
        const std::string coefficient = toUtf8(ui_->Beilv->text());
        variable1CoefficientSet(0, coefficient);
        return commandBytes(variable1CoefficientSet(
            chosenItem(ui_->ComboBox18, toUtf8(title()) + " mode"), coefficient));
    };
    sendSetCommand(
        engine_, {ui_->Button2,
                  QT_TRANSLATE_NOOP("kt730::TranslatedText", "Set variable 1 coefficient"), build});
}

}  // namespace kt730::modbusmap
