#include "tabkit/set_commands.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <utility>

#include "link/command_text.h"
#include "link/guard.h"
#include "tabkit/fields.h"

namespace kt730 {

namespace {
constexpr std::string_view kCommandEnd = "#";
}  // namespace

void sendSetCommand(Engine& engine, std::string_view prefix, const ValueEncoder& value) {
    guarded(engine.messages(), [&] {
        // The buffers are emptied before any control is read, so a failed conversion leaves them
        // empty.
        engine.clearBuffers();
        CommandBuffer command;
        command.put(prefix);
        if (value) value(command);
        command.put(kCommandEnd);
        engine.send(command.bytes(), ShowForm::Text, kSetRequest, TimeoutKind::SetOrHart);
    });
}

void connectSetCommands(Engine& engine, QObject* context, std::vector<SetCommand> rows) {
    for (SetCommand& row : rows) {
        QObject::connect(row.button, &QAbstractButton::clicked, context,
                         [&engine, row = std::move(row)] {
                             sendSetCommand(engine, row.prefix, row.value);
                             if (row.after) row.after();
                         });
    }
}

ValueEncoder listDigits(std::vector<const QComboBox*> lists) {
    return [lists = std::move(lists)](CommandBuffer& w) {
        for (const QComboBox* list : lists) w.put(indexDigit(list->currentIndex()));
    };
}

ValueEncoder threeDigitsOf(const QLineEdit* field) {
    return [field](CommandBuffer& w) { w.put(threeDigits(wholeNumber(field->text()))); };
}

ValueEncoder fiveDigitsOf(const QLineEdit* field) {
    return [field](CommandBuffer& w) { w.put(fiveDigits(wholeNumber(field->text()))); };
}

}  // namespace kt730
