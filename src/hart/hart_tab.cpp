#include "hart/hart_tab.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <limits>
#include <string>

#include "hart/hart_frame.h"
#include "hart/hart_reply.h"
#include "hart/hart_units.h"
#include "link/guard.h"
#include "link/hex_input.h"
#include "link/int_text.h"
#include "link/qt_text.h"
#include "ui_hart_tab.h"

namespace kt730 {

namespace {

constexpr std::uint8_t kIdentifyCommand = 0;
constexpr std::uint8_t kVariablesCommand = 3;
constexpr std::uint8_t kPollAddressCommand = 6;
constexpr std::size_t kManualByteLimit = 15;  // bytes of a typed frame body

// Which unit list variant each variable's list shows (the lists differ in blanks only).
constexpr std::array<int, 4> kUnitListVariant = {0, 0, 1, 2};

void fillUnitList(QComboBox* list, int variant) {
    list->clear();
    for (const std::string_view item : hart::hartUnitItems(variant)) {
        const std::string text(item);  // marked for translation where the list is made
        list->addItem(QCoreApplication::translate("kt730::hart::Units", text.c_str()));
    }
    list->setCurrentIndex(0);
}

}  // namespace

HartTab::HartTab(Engine& engine, QWidget* parent)
    : QWidget(parent), engine_(engine), ui_(std::make_unique<Ui::HartTab>()) {
    ui_->setupUi(this);

    // The command mode list shows "Master Mode" with no item selected, so frames go out with the
    // master bit clear until the engineer picks an item.
    ui_->ComboBox42->setCurrentIndex(-1);
    ui_->ComboBox42->setEditText(QCoreApplication::translate("HartTab", "Master Mode"));

    const std::array<QComboBox*, 4> units = {ui_->ComboBox3, ui_->ComboBox31, ui_->ComboBox32,
                                             ui_->ComboBox33};
    for (std::size_t v = 0; v < units.size(); ++v) {
        fillUnitList(units[v], kUnitListVariant[v]);
    }

    connect(ui_->Button20, &QPushButton::clicked, this, &HartTab::Button20Click);
    connect(ui_->Button7, &QPushButton::clicked, this, &HartTab::Button7Click);
    connect(ui_->Button14, &QPushButton::clicked, this, &HartTab::Button14Click);
    connect(ui_->Button16, &QPushButton::clicked, this, &HartTab::Button16Click);
    connect(ui_->ComboBox30, &QComboBox::activated, this, &HartTab::hartAddressChosen);
    connect(ui_->hartScanButton, &QPushButton::clicked, this, &HartTab::scanClicked);

    engine_.registerRequest(
        kIdentify,
        {ShowForm::Hex, [this](const Reply& r) { parseIdentification(r); }, AfterParse::Ends});
    engine_.registerRequest(
        kVariables,
        {ShowForm::Hex, [this](const Reply& r) { parseVariables(r); }, AfterParse::Ends});
    // Manual frames and the address change are shown; their replies are the engineer's to read.
    engine_.registerRequest(kManual, {ShowForm::Hex, {}, AfterParse::StaysPending});
    engine_.registerRequest(kPollAddress, {ShowForm::Hex, {}, AfterParse::StaysPending});
}

HartTab::~HartTab() = default;

int HartTab::preambleCount() const {
    // Edit9 holds the preamble count minus one; the largest integer would overflow the count,
    // and is far too large anyway.
    const std::int32_t setting = textToInt(toUtf8(ui_->Edit9->text()));
    return setting == std::numeric_limits<std::int32_t>::max() ? setting : setting + 1;
}

bool HartTab::primaryMaster() const { return masterBit() != 0; }

void HartTab::identifyAt(int address) {
    ui_->ComboBox30->setCurrentIndex(address);
    emit ui_->ComboBox30->activated(address);
    ui_->Button7->click();
}

std::uint8_t HartTab::masterBit() const {
    return ui_->ComboBox42->currentIndex() == 0 ? hart::kPrimaryMasterBit : 0;
}

std::array<std::uint8_t, 6> HartTab::longFrameHead() const {
    return {hart::kLongRequestDelimiter,
            static_cast<std::uint8_t>(masterBit() | identity_.manufacturerId),
            identity_.deviceType,
            identity_.deviceId[0],
            identity_.deviceId[1],
            identity_.deviceId[2]};
}

CommandBuffer HartTab::buildFrame(std::span<const std::uint8_t> body) const {
    const int preambles = preambleCount();
    std::array<std::uint8_t, CommandBuffer::kCapacity> frame{};
    const std::size_t length = hart::buildHartFrame(body, preambles, frame);
    CommandBuffer command;
    command.put(std::span<const std::uint8_t>(frame).first(length));
    return command;
}

void HartTab::Button20Click() {
    guarded(engine_.messages(), [this] {
        engine_.clearBuffers();
        const HexInput input = parseHexBytes(toUtf8(ui_->Edit10->text()), kManualByteLimit);
        if (!input.message.empty()) {
            engine_.messages().message(input.message);
            return;
        }
        engine_.sendHartFrame(buildFrame(input.bytes).bytes(), kManual);
    });
}

void HartTab::Button7Click() {
    guarded(engine_.messages(), [this] {
        engine_.clearBuffers();
        ui_->Edit28->clear();
        ui_->Edit29->clear();
        ui_->Edit31->clear();
        ui_->Edit32->clear();
        // The polling address is the item index; with no item selected it is -1, which the
        // address byte and the work buffer take modulo 256.
        const int address = ui_->ComboBox30->currentIndex();
        const std::array<std::uint8_t, 4> body = {hart::kShortRequestDelimiter,
                                                  static_cast<std::uint8_t>(masterBit() + address),
                                                  kIdentifyCommand, 0};
        const CommandBuffer frame = buildFrame(body);
        identity_.pollAddress = static_cast<std::uint8_t>(address);
        engine_.sendHartFrame(frame.bytes(), kIdentify);
    });
}

void HartTab::Button14Click() {
    guarded(engine_.messages(), [this] {
        engine_.port().setRts(true);
        engine_.clearBuffers();
        const auto head = longFrameHead();
        std::array<std::uint8_t, 9> body{};
        std::copy(head.begin(), head.end(), body.begin());
        body[6] = kPollAddressCommand;
        body[7] = 1;  // byte count
        body[8] = static_cast<std::uint8_t>(ui_->ComboBox27->currentIndex());
        engine_.sendHartFrame(buildFrame(body).bytes(), kPollAddress);
        // Unlike the other HART requests, this one always waits 3000 ms.
        engine_.armReplyTimeout();
    });
}

void HartTab::Button16Click() {
    guarded(engine_.messages(), [this] {
        engine_.clearBuffers();
        const auto head = longFrameHead();
        std::array<std::uint8_t, 8> body{};
        std::copy(head.begin(), head.end(), body.begin());
        body[6] = kVariablesCommand;
        body[7] = 0;  // byte count
        engine_.sendHartFrame(buildFrame(body).bytes(), kVariables);
    });
}

void HartTab::parseIdentification(const Reply& reply) {
    identity_.replyLength = reply.text.size();
    // A reply starts within the 255 bytes of the reply text, so its fields lie inside the receive
    // area; the decoder checks the bound all the same.
    const auto id = hart::decodeIdentification(reply.area, identity_.replyLength);
    if (!id) {
        ui_->Edit28->clear();
        ui_->Edit29->clear();
        ui_->Edit31->clear();
        ui_->Edit32->clear();
        return;
    }

    identity_.manufacturerId = id->manufacturerId;
    ui_->Edit28->setText(QString::number(id->manufacturerId));
    identity_.deviceType = id->deviceType;
    ui_->Edit29->setText(QString::number(id->deviceType));
    ui_->Edit31->setText(QString::number(id->preambles));

    // The new-address list follows the polling address that the request used; an address past
    // its items leaves it with no selection.
    const int polled = identity_.pollAddress;
    ui_->ComboBox27->setCurrentIndex(polled < ui_->ComboBox27->count() ? polled : -1);

    identity_.deviceId = id->deviceId;
    ui_->Edit32->setText(QString::number(id->uniqueId()));
}

void HartTab::parseVariables(const Reply& reply) {
    identity_.replyLength = reply.text.size();
    const auto variables = hart::decodeDynamicVariables(reply.area, identity_.replyLength);
    if (!variables) return;

    const std::array<QLineEdit*, 4> values = {ui_->Edit25, ui_->Edit26, ui_->Edit27, ui_->Edit30};
    const std::array<QComboBox*, 4> units = {ui_->ComboBox3, ui_->ComboBox31, ui_->ComboBox32,
                                             ui_->ComboBox33};
    for (std::size_t v = 0; v < variables->size(); ++v) {
        const hart::HartVariable& variable = (*variables)[v];
        // A signalling NaN throws here and ends the parse; the earlier variables stay shown.
        values[v]->setText(bytesToQString(variable.text()));
        emit variableShown(static_cast<int>(v) + 1, values[v]->text());
        units[v]->setCurrentIndex(hart::hartUnitItem(variable.unit));
    }
}

}  // namespace kt730
