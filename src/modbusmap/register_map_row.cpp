/*
 * Shows and sets the register columns of one device slot. showRegisters writes each value's first
 * register into the five column labels. The parameter reply fills the value format lists through
 * targets_, and Button21 sends them with the device slot from device_. Label68 and the HLabel
 * labels also take the time-out caption and the live HART variables from other tabs.
 */
#include "modbusmap/register_map_row.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <utility>

#include "modbusmap/device_commands.h"
#include "tabkit/set_commands.h"
#include "ui_register_map_row.h"

namespace kt730::modbusmap {

RegisterMapRow::RegisterMapRow(Engine& engine, std::function<int()> device, QWidget* parent)
    : QWidget(parent),
      engine_(engine),
      device_(std::move(device)),
      ui_(std::make_unique<Ui::RegisterMapRow>()) {
    ui_->setupUi(this);
    // The formats start blank: the parameter query fills them from the module.
    clearFormats();
    // FAMOUT1 is the loop current and FAMOUT3 to FAMOUT9 are variables 1 to 4; only the odd
    // numbers are used.
    targets_.list(DeviceControl::LoopCurrentFormat, ui_->FAMOUT1)
        .list(DeviceControl::Variable1Format, ui_->FAMOUT3)
        .list(DeviceControl::Variable2Format, ui_->FAMOUT5)
        .list(DeviceControl::Variable3Format, ui_->FAMOUT7)
        .list(DeviceControl::Variable4Format, ui_->FAMOUT9);
    connect(ui_->Button21, &QPushButton::clicked, this, &RegisterMapRow::Button21Click);
}

RegisterMapRow::~RegisterMapRow() = default;

void RegisterMapRow::Button21Click() {
    const auto build = [this] {
        // The column headings name the lists; the first one also shows the time-out caption, so
        // the names are fixed here.
        const int device = device_();
        // The five choices go in column order, loop current first. Each choice is checked under
        // the fixed name given beside it.
        return commandBytes(valueFormatSet(
            device,
            {chosenItem(ui_->FAMOUT1,
                        QT_TRANSLATE_NOOP("kt730::TranslatedText", "Current value format")),
             chosenItem(ui_->FAMOUT3,
                        QT_TRANSLATE_NOOP("kt730::TranslatedText", "Variable_1 value format")),
             chosenItem(ui_->FAMOUT5,
                        QT_TRANSLATE_NOOP("kt730::TranslatedText", "Variable_2 value format")),
             chosenItem(ui_->FAMOUT7,
                        QT_TRANSLATE_NOOP("kt730::TranslatedText", "Variable_3 value format")),
             chosenItem(ui_->FAMOUT9,
                        QT_TRANSLATE_NOOP("kt730::TranslatedText", "Variable_4 value format"))}));
    };
    sendSetCommand(engine_, {ui_->Button21, {"Set device %1 value formats", device_}, build});
}

// Takes five entries in the labels' order, loop current then variables 1 to 4. For example,
// registers[2] lands in Label27, the column of variable 2.
void RegisterMapRow::showRegisters(const std::array<std::string, 5>& registers) {
    const std::array<QLabel*, 5> labels = {ui_->Label19, ui_->Label24, ui_->Label27, ui_->Label28,
                                           ui_->Label29};
    for (std::size_t k = 0; k < labels.size(); ++k) {
        labels[k]->setText(QString::fromStdString(registers[k]));
    }
}

void RegisterMapRow::clearFormats() {
    for (QComboBox* list : std::initializer_list<QComboBox*>{
             ui_->FAMOUT1, ui_->FAMOUT3, ui_->FAMOUT5, ui_->FAMOUT7, ui_->FAMOUT9}) {
        list->setCurrentIndex(-1);
    }
}

void RegisterMapRow::showTimeoutCaption(const QString& caption) { ui_->Label68->setText(caption); }

void RegisterMapRow::showHartVariable(int variable, const QString& text) {
    const std::array<QLabel*, 4> labels = {ui_->HLabel2, ui_->HLabel3, ui_->HLabel4, ui_->HLabel5};
    // A variable outside 1..4 is ignored. Variable 1 goes to HLabel2, because HLabel1 sits under
    // the loop current.
    if (variable >= 1 && variable <= 4) {
        labels[static_cast<std::size_t>(variable - 1)]->setText(text);
    }
}

}  // namespace kt730::modbusmap
