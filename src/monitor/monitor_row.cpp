/*
 * Drives one command string row. SetClick builds the set command from the row's check box and
 * typed text and hands it to sendSetCommand. QueryClick sends the row's query under
 * MonitorTab::kCommandQuery. showReply writes a parsed reply back into the controls. The tab calls
 * showReply for the row a reply names, so the Engine and the row's controls are shared with it.
 */
#include "monitor/monitor_row.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "link/command_buffer.h"
#include "link/guard.h"
#include "link/qt_text.h"
#include "link/user_error.h"
#include "monitor/monitor_commands.h"
#include "monitor/monitor_tab.h"
#include "tabkit/set_commands.h"

namespace kt730 {

MonitorRow::MonitorRow(Engine& engine, const MonitorRowControls& controls, QObject* parent)
    : QObject(parent), engine_(engine), controls_(controls) {
    connect(controls_.set, &QPushButton::clicked, this, &MonitorRow::SetClick);
    connect(controls_.query, &QPushButton::clicked, this, &MonitorRow::QueryClick);
}

void MonitorRow::SetClick() {
    // The lambda reads the check box and the text only when sendSetCommand calls it. setCommand's
    // message, which is empty when the bytes are good, travels alongside the bytes.
    const auto build = [this] {
        const monitor::SetCommand command = monitor::setCommand(
            controls_.row, controls_.enabled->isChecked(), toUtf8(controls_.command->text()));
        return BuiltCommand{command.bytes, std::string(command.message)};
    };
    // The command ends in raw bytes, so the send buffer shows it as hexadecimal pairs.
    sendSetCommand(engine_, {controls_.set,
                             {"Set command string " + std::to_string(controls_.row), {}},
                             build,
                             {},
                             ShowForm::Hex});
}

void MonitorRow::QueryClick() {
    guarded(engine_.messages(), [this] {
        engine_.clearBuffers();
        CommandBuffer command;
        // Only the row digit varies between the six queries. Every query goes out under one
        // request code, so the reply alone tells which row it fills.
        command.put(monitor::queryCommand(controls_.row));
        engine_.send(command.bytes(), ShowForm::Hex, MonitorTab::kCommandQuery,
                     TimeoutKind::SetOrHart);
    });
}

void MonitorRow::showReply(const monitor::RowReply& reply) {
    if (reply.enabled) controls_.enabled->setChecked(*reply.enabled);
    if (reply.command) controls_.command->setText(bytesToQString(shownText(*reply.command)));
    // The throw comes last, so the enable flag and command text are already shown when the count
    // error reaches the engineer.
    if (!reply.countError.empty()) throw UserError(reply.countError);
}

}  // namespace kt730
