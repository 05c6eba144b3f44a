/*
 * A group box for a custom HART meter's two read commands, with a parse-format group placed inside
 * it. Each send button builds its command through sendSetCommand. The hex bytes field is parsed
 * inside the build, and an input error becomes the command's message. Otherwise the bytes and the
 * chosen enable item go into readCommandSet for the device device_ answers. A reply step is
 * offered first to the four bound read-command controls and then to the parse-format group.
 */
#include "modbusmap/custom_hart_group.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>
#include <utility>

#include "link/hex_input.h"
#include "link/qt_text.h"
#include "modbusmap/device_commands.h"
#include "modbusmap/parse_format_group.h"
#include "modbusmap/place_group.h"
#include "tabkit/set_commands.h"
#include "ui_custom_hart_group.h"

namespace kt730::modbusmap {

CustomHartGroup::CustomHartGroup(Engine& engine, std::function<int()> device, QWidget* parent)
    : QGroupBox(parent),
      engine_(engine),
      device_(std::move(device)),
      ui_(std::make_unique<Ui::CustomHartGroup>()) {
    ui_->setupUi(this);
    // Hidden for other meter types, the group keeps its place, so the groups around it stay put.
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    // parseFormat_ must exist before clearSettings runs below, since clearing also clears its
    // rows.
    parseFormat_ = new ParseFormatGroup(engine_, device_, this);
    placeGroup(ui_->customGrid, ui_->parseFormatPlace, parseFormat_);
    // The read commands start blank until the parameter query fills them.
    clearSettings(false);
    // Binds each enable list and bytes field to its DeviceControl, so that showReply can fill them
    // from a reply step.
    targets_.list(DeviceControl::ReadCommand1Enable, ui_->ComboBox28)
        .field(DeviceControl::ReadCommand1Bytes, ui_->Edit4)
        .list(DeviceControl::ReadCommand2Enable, ui_->ComboBox29)
        .field(DeviceControl::ReadCommand2Bytes, ui_->Edit5);
    connect(ui_->Button17, &QPushButton::clicked, this, &CustomHartGroup::Button17Click);
    connect(ui_->Button18, &QPushButton::clicked, this, &CustomHartGroup::Button18Click);
}

CustomHartGroup::~CustomHartGroup() = default;

void CustomHartGroup::Button17Click() {
    sendReadCommand(1, ui_->ComboBox28, ui_->Label9, ui_->Edit4);
}

void CustomHartGroup::Button18Click() {
    sendReadCommand(2, ui_->ComboBox29, ui_->Label10, ui_->Edit5);
}

void CustomHartGroup::sendReadCommand(int command, const QComboBox* enable, const QLabel* label,
                                      const QLineEdit* bytes) {
    // The lambda captures the widgets rather than their text, so the command is built from their
    // values as they stand when it is called.
    const auto build = [this, command, enable, label, bytes] {
        const HexInput input = parseHexBytes(toUtf8(bytes->text()), kReadCommandByteLimit);
        // A non-empty parse message ends the build with no bytes and carries that message instead.
        if (!input.message.empty()) return BuiltCommand{{}, std::string(input.message)};
        // The device is asked for at build time, so the command follows the current selection
        // rather than the one at the press.
        const int device = device_();
        return commandBytes(
            readCommandSet(device, command, chosenItem(enable, fieldName(label)), input.bytes));
    };
    // The command ends in raw bytes, so the send buffer shows it as hexadecimal pairs.
    sendSetCommand(engine_, {nullptr,
                             {"Set device %1 read command " + std::to_string(command), device_},
                             build,
                             {},
                             ShowForm::Hex});
}

// addressBits is passed on only to the parse-format rows; the constructor passes false.
void CustomHartGroup::clearSettings(bool addressBits) {
    ui_->ComboBox28->setCurrentIndex(-1);
    ui_->ComboBox29->setCurrentIndex(-1);
    ui_->Edit4->clear();
    ui_->Edit5->clear();
    parseFormat_->clearRows(addressBits);
}

bool CustomHartGroup::showReply(const ReplyStep& step) {
    // Short-circuits: once the bound controls take the step, the parse-format group is not asked.
    return targets_.show(step) || parseFormat_->showReply(step);
}

}  // namespace kt730::modbusmap
