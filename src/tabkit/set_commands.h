#pragma once

#include <QObject>
#include <functional>
#include <string_view>
#include <vector>

#include "link/command_buffer.h"
#include "link/engine.h"

class QAbstractButton;
class QComboBox;
class QLineEdit;

namespace kt730 {

// Writes the parameter part of a set command into the command being built. It reads its controls
// when the command is built (after the buffers are emptied) and may throw the integer conversion
// error.
using ValueEncoder = std::function<void(CommandBuffer&)>;

// One set command of a tab: pressing `button` sends `prefix`, the encoded value and the closing
// "#" with request code 200 under the set time-out; `after` runs once it has been sent.
struct SetCommand {
    QAbstractButton* button = nullptr;
    std::string_view prefix;
    ValueEncoder value;           // empty: the prefix is the whole keyword
    std::function<void()> after;  // empty: nothing more
};

// The send step of one set command. A failed conversion stops it with Edit8 and Memo10 empty and
// nothing written.
void sendSetCommand(Engine& engine, std::string_view prefix, const ValueEncoder& value);

// Connects every row's button to its set command, for the life of `context`.
void connectSetCommands(Engine& engine, QObject* context, std::vector<SetCommand> rows);

// Value encoders for the common parameter forms.
ValueEncoder listDigits(std::vector<const QComboBox*> lists);  // one item-index character each
ValueEncoder threeDigitsOf(const QLineEdit* field);            // the field's integer, three places
ValueEncoder fiveDigitsOf(const QLineEdit* field);             // the field's integer, five places

}  // namespace kt730
