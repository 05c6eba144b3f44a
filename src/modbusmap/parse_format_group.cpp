/*
 * Edits and sends the custom HART parse format of the chosen device slot: four rows of read
 * command, start address and length, plus the address bits. Button12's builder checks the four
 * addresses first, then the lists, and builds one command with the device slot from device_. The
 * parameter reply fills the same controls through targets_, and clearRows blanks them.
 */
#include "modbusmap/parse_format_group.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <string>
#include <utility>

#include "link/qt_text.h"
#include "modbusmap/device_commands.h"
#include "tabkit/set_commands.h"
#include "ui_parse_format_group.h"

namespace kt730::modbusmap {

namespace {
// The data start address's digits in the command.
constexpr int kAddressPlaces = 2;
}  // namespace

ParseFormatGroup::ParseFormatGroup(Engine& engine, std::function<int()> device, QWidget* parent)
    : QGroupBox(parent),
      engine_(engine),
      device_(std::move(device)),
      ui_(std::make_unique<Ui::ParseFormatGroup>()) {
    ui_->setupUi(this);
    // The rows start blank until the parameter query fills them; the address bits keep "8".
    clearRows(false);
    using C = DeviceControl;
    // Rows 1 to 4 use the odd-numbered controls: RADCOM1, 3, 5 and 7, and likewise READADR and
    // READLG.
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
    const auto build = [this] {
        // Each address goes out as two digits; the rows are read in order, so the first
        // unreadable or too large address is the one named.
        const std::array<QLineEdit*, 4> fields = {ui_->READADR1, ui_->READADR3, ui_->READADR5,
                                                  ui_->READADR7};
        const std::array<const QLabel*, 4> rowLabels = {ui_->Label85, ui_->Label84, ui_->Label53,
                                                        ui_->Label22};
        std::array<std::string, 4> addresses;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            // The name handed to digitsOf joins the row's label and the start address heading with
            // a space. The address is then taken from the field's text as it stands.
            digitsOf(fields[k], kAddressPlaces,
                     fieldName(rowLabels[k]) + " " + fieldName(ui_->Label20));
            addresses[k] = toUtf8(fields[k]->text());
        }
        // Then the lists, in the order the command carries them.
        const int device = device_();
        const int addressBits = chosenItem(ui_->ComboBox15, fieldName(ui_->Label33));
        const std::array<const QComboBox*, 4> commands = {ui_->RADCOM1, ui_->RADCOM3, ui_->RADCOM5,
                                                          ui_->RADCOM7};
        const std::array<const QComboBox*, 4> lengths = {ui_->READLG1, ui_->READLG3, ui_->READLG5,
                                                         ui_->READLG7};
        std::array<ParseFormatRow, 4> rows;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            // Each list's name reads as the row label, a space, then the column heading, the same
            // pattern as the addresses.
            const std::string row = fieldName(rowLabels[k]) + " ";
            rows[k].readCommand = chosenItem(commands[k], row + fieldName(ui_->Label23));
            rows[k].startAddress = addresses[k];
            rows[k].length = chosenItem(lengths[k], row + fieldName(ui_->Label21));
        }
        return commandBytes(parseFormatSet(device, addressBits, rows));
    };
    // The caption carries device_ with its %1.
    sendSetCommand(engine_, {ui_->Button12, {"Set device %1 parse format", device_}, build});
}

void ParseFormatGroup::clearRows(bool addressBits) {
    for (QComboBox* list : std::initializer_list<QComboBox*>{
             ui_->RADCOM1, ui_->RADCOM3, ui_->RADCOM5, ui_->RADCOM7, ui_->READLG1, ui_->READLG3,
             ui_->READLG5, ui_->READLG7}) {
        // Index -1 leaves the list with no item until a reply or the engineer picks one.
        list->setCurrentIndex(-1);
    }
    for (QLineEdit* field : {ui_->READADR1, ui_->READADR3, ui_->READADR5, ui_->READADR7}) {
        field->clear();
    }
    // The constructor passes false, so ComboBox15 keeps the selection the .ui file gives it.
    if (addressBits) ui_->ComboBox15->setCurrentIndex(-1);
}

}  // namespace kt730::modbusmap
