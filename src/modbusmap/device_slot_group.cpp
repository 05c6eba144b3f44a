#include "modbusmap/device_slot_group.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "link/qt_text.h"
#include "modbusmap/device_commands.h"
#include "modbusmap/place_group.h"
#include "modbusmap/register_map_row.h"
#include "tabkit/fields.h"
#include "tabkit/set_commands.h"
#include "ui_device_slot_group.h"

namespace kt730::modbusmap {

namespace {
// The master role list shows this with no item selected until a choice or a reply.
const char* const kRoleStartText = QT_TRANSLATE_NOOP("DeviceSlotGroup", "Master Device");
// The buffer clear time's digits in the command.
constexpr int kClearTimePlaces = 3;
}  // namespace

DeviceSlotGroup::DeviceSlotGroup(Engine& engine, QWidget* parent)
    : QGroupBox(parent), engine_(engine), ui_(std::make_unique<Ui::DeviceSlotGroup>()) {
    ui_->setupUi(this);
    registerMap_ = new RegisterMapRow(
        engine_, [this] { return chosenDevice(); }, this);
    placeGroup(ui_->slotColumn, ui_->registerMapPlace, registerMap_);

    // Start state: the enable list and the clear time are blank until the parameter query fills
    // them; the master role shows a text without a selection, so "Set" sends "no selection".
    ui_->ComboBox6->setCurrentIndex(-1);
    ui_->Edit1->clear();
    ui_->ComboBox16->setCurrentIndex(-1);
    ui_->ComboBox16->setEditText(QCoreApplication::translate("DeviceSlotGroup", kRoleStartText));

    targets_.list(DeviceControl::SlotEnable, ui_->ComboBox6)
        .list(DeviceControl::MasterRole, ui_->ComboBox16)
        .list(DeviceControl::MeterType, ui_->ComboBox17)
        .list(DeviceControl::PreambleLength, ui_->ComboBox34)
        .field(DeviceControl::BufferClearTime, ui_->Edit1);

    connect(ui_->Button10, &QPushButton::clicked, this, &DeviceSlotGroup::Button10Click);
    connect(ui_->ComboBox41, &QComboBox::activated, this, &DeviceSlotGroup::deviceChosen);
    connect(ui_->ComboBox17, &QComboBox::activated, this, &DeviceSlotGroup::meterTypeChosen);
}

DeviceSlotGroup::~DeviceSlotGroup() = default;

void DeviceSlotGroup::Button10Click() {
    const auto build = [this] {
        // The clear time goes out as three digits: one they cannot hold is refused.
        digitsOf(ui_->Edit1, kClearTimePlaces, fieldName(ui_->Label58));
        const std::string clearTime = toUtf8(ui_->Edit1->text());
        return commandBytes(deviceParameterSet({
            .device = chosenDevice(),
            .enable = chosenItem(ui_->ComboBox6, fieldName(ui_->Label15)),
            .role = chosenItem(ui_->ComboBox16, fieldName(ui_->Label63)),
            .meterType = chosenItem(ui_->ComboBox17, fieldName(ui_->Label64)),
            .preamble = chosenItem(ui_->ComboBox34, fieldName(ui_->Label48)),
            .clearTime = clearTime,
        }));
    };
    sendSetCommand(
        engine_,
        {ui_->Button10, {"Set device %1 parameters", [this] { return chosenDevice(); }}, build});
}

int DeviceSlotGroup::device() const { return ui_->ComboBox41->currentIndex(); }

int DeviceSlotGroup::chosenDevice() const {
    return chosenItem(ui_->ComboBox41, fieldName(ui_->Label38));
}

void DeviceSlotGroup::selectDevice(int index) { selectItem(ui_->ComboBox41, index); }

int DeviceSlotGroup::meterType() const { return ui_->ComboBox17->currentIndex(); }

void DeviceSlotGroup::clearParameters() {
    for (QComboBox* list : std::initializer_list<QComboBox*>{ui_->ComboBox6, ui_->ComboBox17,
                                                             ui_->ComboBox16, ui_->ComboBox34}) {
        list->setCurrentIndex(-1);
    }
    registerMap_->clearFormats();
    ui_->Edit1->clear();
}

bool DeviceSlotGroup::showReply(const ReplyStep& step) {
    return targets_.show(step) || registerMap_->showReply(step);
}

}  // namespace kt730::modbusmap
