/*
 * Builds the Modbus parameter page from groups made in code and dropped into the .ui file's
 * placeholders, then ties them together. A device slot choice moves the register columns and the
 * Modbus test's range, blanks the slot's parameters, tells the system tab and sends the parameter
 * query. The reply to that query is decoded into steps, and the page offers each step to the
 * groups in turn until one shows it. The page itself handles the custom-meter gate and the
 * operation mode.
 */
#include "modbusmap/modbus_tab.h"

#include <QComboBox>
#include <QPushButton>
#include <string>
#include <utility>

#include "diag/ieee754_group.h"
#include "diag/modbus_test_group.h"
#include "link/command_language.h"
#include "link/guard.h"
#include "link/qt_text.h"
#include "link/user_error.h"
#include "modbusmap/custom_hart_group.h"
#include "modbusmap/device_commands.h"
#include "modbusmap/device_reply.h"
#include "modbusmap/device_slot_group.h"
#include "modbusmap/other_coefficients_group.h"
#include "modbusmap/place_group.h"
#include "modbusmap/register_map_row.h"
#include "modbusmap/variable1_coefficient_group.h"
#include "tabkit/fields.h"
#include "tabkit/set_commands.h"
#include "ui_modbus_tab.h"

namespace kt730 {

using modbusmap::ReplyStep;

namespace {
// The custom meter type, item 0 of the meter type list.
constexpr int kCustomMeter = 0;
// After a device change the Modbus test reads the device's ten registers.
const char* const kDeviceRegisterCount = "10";
}  // namespace

ModbusTab::ModbusTab(Engine& engine, std::function<bool()> portOpen, QWidget* parent)
    : QWidget(parent),
      engine_(engine),
      portOpen_(std::move(portOpen)),
      ui_(std::make_unique<Ui::ModbusTab>()) {
    ui_->setupUi(this);

    // Made first: the device lambda below copies this pointer when it is created, so the pointer
    // must already be set.
    deviceSlot_ = new modbusmap::DeviceSlotGroup(engine_, this);
    // The device character of the groups' set commands: refused while no slot is selected.
    const auto device = [slot = deviceSlot_] { return slot->chosenDevice(); };
    customHart_ = new modbusmap::CustomHartGroup(engine_, device, this);
    variable1Coefficient_ = new modbusmap::Variable1CoefficientGroup(engine_, this);
    otherCoefficients_ = new modbusmap::OtherCoefficientsGroup(engine_, this);
    modbusTest_ = new ModbusTestGroup(engine_, this);
    ieee754_ = new Ieee754Group(engine_, this);
    // Each placeGroup swaps a placeholder for its group in the tab's grid and deletes the
    // placeholder.
    modbusmap::placeGroup(ui_->tabGrid, ui_->deviceSlotPlace, deviceSlot_);
    modbusmap::placeGroup(ui_->tabGrid, ui_->customHartPlace, customHart_);
    modbusmap::placeGroup(ui_->tabGrid, ui_->variable1CoefficientPlace, variable1Coefficient_);
    modbusmap::placeGroup(ui_->tabGrid, ui_->otherCoefficientsPlace, otherCoefficients_);
    modbusmap::placeGroup(ui_->tabGrid, ui_->modbusTestPlace, modbusTest_);
    modbusmap::placeGroup(ui_->tabGrid, ui_->ieee754Place, ieee754_);

    // What one group's change does to the others.
    connect(deviceSlot_, &modbusmap::DeviceSlotGroup::deviceChosen, this,
            &ModbusTab::ComboBox41Change);
    // A meter type choice only shows or hides the custom group; it sends nothing.
    connect(deviceSlot_, &modbusmap::DeviceSlotGroup::meterTypeChosen, this,
            &ModbusTab::ComboBox17Change);

    connect(ui_->Button31, &QPushButton::clicked, this, &ModbusTab::Button31Click);
    // The module operation mode, set from this tab as from the system tab.
    connectSetCommands(
        engine_, this,
        {{ui_->Button22, QT_TRANSLATE_NOOP("kt730::TranslatedText", "Set operating mode"),
          setText(kModeKeyword,
                  listDigits({{ui_->ComboBox14, toUtf8(ui_->GroupBox11->title())}}))}});
    // Every reply to the parameter query comes to parseDeviceReply as text.
    engine_.registerRequest(kDeviceQuery,
                            {ShowForm::Text, [this](const Reply& r) { parseDeviceReply(r); },
                             AfterParse::StaysPending});
}

ModbusTab::~ModbusTab() = default;

void ModbusTab::sendDeviceQuery() {
    // Any error thrown inside goes to the engine's messages. The buffers are emptied before the
    // query goes out. The query names the slot group's current device, which is -1 with none
    // selected.
    guarded(engine_.messages(), [this] {
        engine_.clearBuffers();
        engine_.sendText(modbusmap::deviceQuery(deviceSlot_->device()), kDeviceQuery,
                         TimeoutKind::Query);
    });
}

void ModbusTab::Button31Click() { sendDeviceQuery(); }

void ModbusTab::ComboBox41Change(int index) {
    // Without an open port the choice only moves the list: the tab keeps showing what it showed.
    if (!portOpen_()) return;
    deviceSlot_->registerMap().showRegisters(modbusmap::deviceRegisters(index));
    // The Modbus test then reads the ten registers of the chosen device.
    modbusTest_->setRegisterRange(QString::fromStdString(modbusmap::deviceStartRegister(index)),
                                  QString::fromLatin1(kDeviceRegisterCount));
    // The clearing comes before the query is sent, so the reply later fills controls that are
    // already blank.
    deviceSlot_->clearParameters();
    // The custom group is emptied and hidden; a CustomGate step of the reply shows it again for a
    // custom meter.
    customHart_->clearSettings(false);
    customHart_->hide();
    // The system tab empties its parameters, and with the slave address the Modbus test's.
    emit deviceSwitched(index);
    sendDeviceQuery();
}

void ModbusTab::ComboBox17Change(int index) {
    // Only item 0 shows the group, and it is emptied each time. Any other type hides it without
    // clearing, so its entries remain if the engineer switches back.
    if (index == kCustomMeter) {
        customHart_->show();
        customHart_->clearSettings(true);
    } else {
        customHart_->hide();
    }
}

// Unlike ComboBox41Change, selectDevice runs no change handler, so no query or clearing follows.
// With no slot selected (device -1), the register columns keep what they showed.
void ModbusTab::ComboBox30Change(int index) {
    deviceSlot_->selectDevice(index);
    const int device = deviceSlot_->device();
    if (device >= 0) deviceSlot_->registerMap().showRegisters(modbusmap::deviceRegisters(device));
}

// Steps are handled in the order replySteps gives them. A CustomGate step for a meter other than
// the custom one hides the custom group and ends the parse, so no step after the gate is shown.
void ModbusTab::parseDeviceReply(const Reply& reply) {
    const modbusmap::DeviceParameters parameters = modbusmap::decodeDeviceParameters(reply.text);
    for (const ReplyStep& step : modbusmap::replySteps(parameters)) {
        switch (step.kind) {
            case ReplyStep::Kind::CustomGate:
                if (deviceSlot_->meterType() != kCustomMeter) {
                    customHart_->hide();
                    return;
                }
                customHart_->show();
                break;
            case ReplyStep::Kind::Error:
                // Shown by the engine's guard around every parse; the parse stops here.
                throw UserError(step.text);
            case ReplyStep::Kind::Select:
                // The operation mode belongs to no group: it goes to ComboBox14 here and, through
                // operationModeRead, to the system tab. Any other Select step falls through to the
                // groups like a Text step.
                if (step.control == modbusmap::DeviceControl::OperationMode) {
                    emit operationModeRead(step.index);
                    selectOperationMode(step.index);
                    break;
                }
                [[fallthrough]];
            case ReplyStep::Kind::Text:
                showReplyStep(step);
                break;
        }
    }
}

// Offers the step to the groups in this order and stops at the first that holds its control. A
// step no group holds trips the assertion in debug builds and is dropped otherwise.
void ModbusTab::showReplyStep(const ReplyStep& step) {
    [[maybe_unused]] const bool shown =
        deviceSlot_->showReply(step) || customHart_->showReply(step) ||
        variable1Coefficient_->showReply(step) || otherCoefficients_->showReply(step);
    Q_ASSERT(shown);
}

// selectItem, as in ReplyTargets, runs no change handler.
void ModbusTab::selectOperationMode(int index) { selectItem(ui_->ComboBox14, index); }

void ModbusTab::setTestSlaveAddress(const QString& text) { modbusTest_->setSlaveAddress(text); }

void ModbusTab::showTimeoutCaption(const QString& caption) {
    // Label68 heads the current column and also carries this caption.
    deviceSlot_->registerMap().showTimeoutCaption(caption);
}

void ModbusTab::showHartVariable(int variable, const QString& text) {
    deviceSlot_->registerMap().showHartVariable(variable, text);
}

}  // namespace kt730
