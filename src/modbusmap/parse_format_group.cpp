#include "modbusmap/parse_format_group.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <string>
#include <utility>

#include "link/command_text.h"
#include "link/guard.h"
#include "link/qt_text.h"
#include "modbusmap/device_commands.h"
#include "ui_parse_format_group.h"

namespace kt730::modbusmap {

ParseFormatGroup::ParseFormatGroup(Engine& engine, std::function<int()> device, QWidget* parent)
    : QGroupBox(parent),
      engine_(engine),
      device_(std::move(device)),
      ui_(std::make_unique<Ui::ParseFormatGroup>()) {
    ui_->setupUi(this);
    // The rows start blank until the parameter query fills them; the address bits keep "8".
    clearRows(false);
    using C = DeviceControl;
    targets_.list(C::AddressBits, ui_->ComboBox15)
        .list(C::Variable1ReadCommand, ui_->RADCOM1)
        .field(C::Variable1StartAddress, ui_->READADR1)
        .list(C::Variable1Length, ui_->READLG1)
        .list(C::Variable2ReadCommand, ui_->RADCOM3)
        .field(C::Variable2StartAddress, ui_->READADR3)
        .list(C::Variable2Length, ui_->READLG3)
        .list(C::Variable3ReadCommand, ui_->RADCOM5)
        .field(C::Variable3StartAddress, ui_->READADR5)
        .list(C::Variable3Length, ui_->READLG5)
        .list(C::Variable4ReadCommand, ui_->RADCOM7)
        .field(C::Variable4StartAddress, ui_->READADR7)
        .list(C::Variable4Length, ui_->READLG7);
    connect(ui_->Button12, &QPushButton::clicked, this, &ParseFormatGroup::Button12Click);
}

ParseFormatGroup::~ParseFormatGroup() = default;

void ParseFormatGroup::Button12Click() {
    guarded(engine_.messages(), [this] {
        engine_.clearBuffers();
        const std::array<std::string, 4> addresses = {
            toUtf8(ui_->READADR1->text()), toUtf8(ui_->READADR3->text()),
            toUtf8(ui_->READADR5->text()), toUtf8(ui_->READADR7->text())};
        const std::string command = parseFormatSet(
            device_(), ui_->ComboBox15->currentIndex(),
            {{{ui_->RADCOM1->currentIndex(), addresses[0], ui_->READLG1->currentIndex()},
              {ui_->RADCOM3->currentIndex(), addresses[1], ui_->READLG3->currentIndex()},
              {ui_->RADCOM5->currentIndex(), addresses[2], ui_->READLG5->currentIndex()},
              {ui_->RADCOM7->currentIndex(), addresses[3], ui_->READLG7->currentIndex()}}});
        engine_.sendText(command, kSetRequest, TimeoutKind::SetOrHart);
    });
}

void ParseFormatGroup::clearRows(bool addressBits) {
    for (QComboBox* list : std::initializer_list<QComboBox*>{
             ui_->RADCOM1, ui_->RADCOM3, ui_->RADCOM5, ui_->RADCOM7, ui_->READLG1, ui_->READLG3,
             ui_->READLG5, ui_->READLG7}) {
        list->setCurrentIndex(-1);
    }
    for (QLineEdit* field : {ui_->READADR1, ui_->READADR3, ui_->READADR5, ui_->READADR7}) {
        field->clear();
    }
    if (addressBits) ui_->ComboBox15->setCurrentIndex(-1);
}

}  // namespace kt730::modbusmap
