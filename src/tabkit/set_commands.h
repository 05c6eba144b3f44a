#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "link/command_buffer.h"
#include "link/engine.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;

namespace kt730 {

// The one path by which every set ("QQS#...") and factory ("KVRTNB#...") command of the window is
// built, refused or sent, and named for the status bar and the session log.

// The bytes one press sends, or the message that refuses them.
struct BuiltCommand {
    std::vector<std::uint8_t> bytes;  // the whole command, when `refusal` is empty
    std::string refusal;              // shown in the message box; nothing is sent
};

// Builds a command from its controls when it is pressed. A value that cannot be sent throws
// UserError (the error box shows it); a text the module would misread is refused by `refusal`.
using CommandBuilder = std::function<BuiltCommand()>;

// Writes the parameter part of a set command into the command being built. It reads its controls
// when the command is built (after the buffers are emptied) and may throw the integer conversion
// error or the range refusal.
using ValueEncoder = std::function<void(CommandBuffer&)>;

// What the status bar and the session log call a command ("Set slave address"). A name may hold
// "%1", which stands for a number read when the command is sent (the device slot chosen).
class CommandName {
  public:
    CommandName() = default;
    // Implicit, so that a row names its command in place.
    CommandName(const char* text) : text_(text) {}
    CommandName(std::string text, std::function<int()> number)
        : text_(std::move(text)), number_(std::move(number)) {}

    std::string text() const;

  private:
    std::string text_;
    std::function<int()> number_;
};

enum class CommandKind {
    Set,      // empties Edit8 and Memo10 first, awaits its answer under request code 200
    Factory,  // leaves the buffers and the pending request alone: it awaits no answer of its own
};

// One set or factory command of a tab.
struct SetCommand {
    SetCommand(QAbstractButton* pressed, CommandName named, CommandBuilder builder,
               std::function<void()> afterSent = {}, ShowForm shownAs = ShowForm::Text,
               CommandKind commandKind = CommandKind::Set)
        : button(pressed),
          name(std::move(named)),
          build(std::move(builder)),
          after(std::move(afterSent)),
          form(shownAs),
          kind(commandKind) {}

    QAbstractButton* button;  // pressing it sends the command (none: sent by a handler)
    CommandName name;
    CommandBuilder build;
    std::function<void()> after;  // runs once the command has been sent; empty: nothing more
    ShowForm form;
    CommandKind kind;
};

// Builds and sends one command. A set command empties Edit8 and Memo10 first, so a failed
// conversion or a refusal leaves them empty with nothing written; it is sent under the set
// time-out. A factory command is shown and written, and nothing else. The link's observers are
// told the command's name once it has gone out, so that its answer can be reported.
void sendSetCommand(Engine& engine, const SetCommand& command);

// Connects every row's button to its command, for the life of `context`.
void connectSetCommands(Engine& engine, QObject* context, std::vector<SetCommand> rows);

// The command's head and keyword, the encoded value and the closing "#" ("QQS#ADR:" "005" "#").
CommandBuilder keywordCommand(std::string_view head, std::string_view keyword,
                              ValueEncoder value = {});
// The same with the set head "QQS#".
CommandBuilder setText(std::string_view keyword, ValueEncoder value = {});
// A builder's text or bytes as they are, or its refusal.
BuiltCommand commandBytes(std::string_view text);

// What a label names: its caption without the closing colon ("Meter Polling Interval").
std::string fieldName(const QLabel* label);

// A field's number that goes out as `places` digit characters: converted by the module's integer
// rule, and refused with a message naming the field (`name`) and the range unless it is from 0 to
// the largest number of that many digits.
std::int32_t digitsOf(const QLineEdit* field, int places, std::string_view name);

// The item index of a list that a command sends (as a character or a number). A list with no item
// chosen (index -1, also while it shows a text such as its first item's) is refused with a
// message naming the list (`name`): its index would go out as "/" or "-1".
int chosenItem(const QComboBox* list, std::string_view name);

// A field's text that goes out as typed where the module expects a number (a calibration value):
// refused with a message naming the field (`name`) and giving an `example` unless it is a decimal
// number (an optional sign, digits, at most one point; blanks around it are allowed and sent).
std::string numberText(const QLineEdit* field, std::string_view name, std::string_view example);

// A command reads its typed numbers first and its lists after them, each in the order of the
// command's positions, so a number's message stays what it was before lists were checked.

// A list and the name its refusal gives it.
struct NamedList {
    const QComboBox* list;
    std::string name;
};

// Value encoders for the common parameter forms.
ValueEncoder listDigits(std::vector<NamedList> lists);  // one item-index character each
// The field's integer, three or five places; `label` names the field in the range refusal.
ValueEncoder threeDigitsOf(const QLineEdit* field, const QLabel* label);
ValueEncoder fiveDigitsOf(const QLineEdit* field, const QLabel* label);

}  // namespace kt730
