#include "monitor/monitor_row.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "link/command_buffer.h"
#include "link/command_text.h"
#include "link/guard.h"
#include "link/qt_text.h"
#include "link/user_error.h"
#include "monitor/monitor_commands.h"
#include "monitor/monitor_tab.h"

namespace kt730 {

MonitorRow::MonitorRow(Engine& engine, const MonitorRowControls& controls, QObject* parent)
    : QObject(parent), engine_(engine), controls_(controls) {
    connect(controls_.set, &QPushButton::clicked, this, &MonitorRow::SetClick);
    connect(controls_.query, &QPushButton::clicked, this, &MonitorRow::QueryClick);
}

void MonitorRow::SetClick() {
    guarded(engine_.messages(), [this] {
        engine_.clearBuffers();
        const monitor::SetCommand command = monitor::setCommand(
            controls_.row, controls_.enabled->isChecked(), toUtf8(controls_.command->text()));
        if (!command.message.empty()) {
            engine_.messages().message(command.message);
            return;
        }
        engine_.send(command.bytes, ShowForm::Hex, kSetRequest, TimeoutKind::SetOrHart);
    });
}

void MonitorRow::QueryClick() {
    guarded(engine_.messages(), [this] {
        engine_.clearBuffers();
        CommandBuffer command;
        command.put(monitor::queryCommand(controls_.row));
        engine_.send(command.bytes(), ShowForm::Hex, MonitorTab::kCommandQuery,
                     TimeoutKind::SetOrHart);
    });
}

void MonitorRow::showReply(const monitor::RowReply& reply) {
    if (reply.enabled) controls_.enabled->setChecked(*reply.enabled);
    if (reply.command) controls_.command->setText(bytesToQString(shownText(*reply.command)));
    if (!reply.countError.empty()) throw UserError(reply.countError);
}

}  // namespace kt730
