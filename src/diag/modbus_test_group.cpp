#include "diag/modbus_test_group.h"

#include <QPushButton>
#include <cstdint>

#include "diag/modbus_reply.h"
#include "diag/modbus_request.h"
#include "link/command_buffer.h"
#include "link/guard.h"
#include "link/qt_text.h"
#include "tabkit/translated_text.h"
#include "ui_modbus_test_group.h"

namespace kt730 {

ModbusTestGroup::ModbusTestGroup(Engine& engine, QWidget* parent)
    : QGroupBox(parent), engine_(engine), ui_(std::make_unique<Ui::ModbusTestGroup>()) {
    ui_->setupUi(this);
    connect(ui_->Button4, &QPushButton::clicked, this, &ModbusTestGroup::Button4Click);
    // The answer is shown as hexadecimal pairs and read field by field beside the test; the test
    // stays pending, so a late or second block is shown and read too.
    engine_.registerRequest(
        kModbusTest,
        {ShowForm::Hex, [this](const Reply& r) { showDecodedReply(r); }, AfterParse::StaysPending});
}

ModbusTestGroup::~ModbusTestGroup() = default;

void ModbusTestGroup::Button4Click() {
    guarded(engine_.messages(), [this] {
        engine_.clearBuffers();
        // Each field is read in turn; the first that is refused stops the test with nothing sent.
        const std::uint8_t slave = requestByte(toUtf8(ui_->Edit18->text()), kSlaveAddressField);
        const std::uint8_t start = requestByte(toUtf8(ui_->Edit19->text()), kStartAddressField);
        const std::uint8_t quantity = requestByte(toUtf8(ui_->Edit20->text()), kReadLengthField);
        ui_->decodedReply->clear();
        engine_.send(modbusReadFrame(slave, start, quantity), ShowForm::Hex, kModbusTest,
                     TimeoutKind::Connection);
    });
}

void ModbusTestGroup::showDecodedReply(const Reply& reply) {
    // Read a line at a time, each in the window's language (a register's line has no words).
    QStringList lines =
        QString::fromStdString(describeModbusReply(reply.bytes)).split(QLatin1Char('\n'));
    for (QString& line : lines) line = translatedText(line);
    ui_->decodedReply->setPlainText(lines.join(QLatin1Char('\n')));
}

void ModbusTestGroup::setSlaveAddress(const QString& text) { ui_->Edit18->setText(text); }

void ModbusTestGroup::setRegisterRange(const QString& start, const QString& length) {
    ui_->Edit19->setText(start);
    ui_->Edit20->setText(length);
}

}  // namespace kt730
