/*
 * Builds a tab's set and factory commands and sends them through the engine, one button press at a
 * time. Each row's button calls sendSetCommand. It empties the buffers for a set command and
 * builds the bytes, then either shows the refusal or names the command to the observers and sends
 * it. Builders from keywordCommand and setText run their value encoder at press time. The encoders
 * read controls through digitsOf, chosenItem and numberText, which throw UserError naming the
 * control.
 */
#include "tabkit/set_commands.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <utility>

#include "link/command_language.h"
#include "link/command_text.h"
#include "link/guard.h"
#include "link/qt_text.h"
#include "link/user_error.h"
#include "tabkit/translated_text.h"

namespace kt730 {

namespace {
constexpr std::string_view kNumberPlace = "%1";
// Digit counts that set both the range limit in digitsOf and the width of the encoded value.
constexpr int kThreePlaces = 3;
constexpr int kFivePlaces = 5;

// Blanks around it, an optional sign, then digits with at most one decimal point among them, and
// at least one digit.
bool isDecimalNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // Blanks are trimmed before the sign is taken, so ' -1.5 ' passes but '- 1' fails.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    bool digit = false;
    bool point = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // A digit is required: '.', '+' and '' fail, while '1.' and '.5' pass.
    return digit;
}

// A control's name in a refusal: a label's caption comes translated already; a name the code
// gives (marked in the kt730::TranslatedText context) is translated here.
QString nameShown(std::string_view name) {
    const std::string text(name);
    return QCoreApplication::translate(kTranslatedTextContext, text.c_str());
}
}  // namespace

std::string CommandName::text() const {
    std::string out = text_;
    // Only the first '%1' is replaced, and only when a number function is set: 'Set device %1
    // parameters' with number_() giving 2 becomes 'Set device 2 parameters'.
    if (const std::size_t at = out.find(kNumberPlace); number_ && at != std::string::npos) {
        out.replace(at, kNumberPlace.size(), std::to_string(number_()));
    }
    return out;
}

void sendSetCommand(Engine& engine, const SetCommand& command) {
    guarded(engine.messages(), [&] {
        const bool set = command.kind == CommandKind::Set;
        // The buffers are emptied before any control is read, so a failed conversion leaves them
        // empty.
        if (set) engine.clearBuffers();
        const BuiltCommand built = command.build();
        // A refusal returns before the observers are told, so nothing is named for bytes never
        // written.
        if (!built.refusal.empty()) {
            engine.messages().message(built.refusal);
            return;
        }
        // Named first: the observers pair the write of these bytes, whenever the line lets it
        // go, with the answer that follows.
        engine.observers().setCommandSending(command.name.text(), built.bytes,
                                             set ? Engine::kReplyTimeout : Millis{0});
        // Only a set command is sent to await an answer, under kSetRequest and the set time-out;
        // the observers were given kReplyTimeout for it and a zero wait for a factory command.
        if (set) {
            engine.send(built.bytes, command.form, kSetRequest, TimeoutKind::SetOrHart);
        } else {
            engine.showAndWrite(built.bytes, command.form);
        }
        // Skipped when a refusal or a throw ended the press earlier.
        if (command.after) command.after();
    });
}

void connectSetCommands(Engine& engine, QObject* context, std::vector<SetCommand> rows) {
    for (SetCommand& row : rows) {
        // Taken before the row is moved into the lambda below, since that move and a read of
        // row.button in the same call are unordered. The engine is captured by reference and must
        // outlive `context`, whose destruction drops the connection.
        QAbstractButton* button = row.button;
        QObject::connect(button, &QAbstractButton::clicked, context,
                         [&engine, row = std::move(row)] { sendSetCommand(engine, row); });
    }
}

BuiltCommand commandBytes(std::string_view text) {
    return {std::vector<std::uint8_t>(text.begin(), text.end()), {}};
}

CommandBuilder keywordCommand(std::string_view head, std::string_view keyword, ValueEncoder value) {
    // head and keyword are captured as views, so the texts they view must outlive the builder.
    return [head, keyword, value = std::move(value)] {
        CommandBuffer command;
        command.put(head);
        command.put(keyword);
        if (value) value(command);
        command.put(kCommandEnd);
        const auto bytes = command.bytes();
        return BuiltCommand{{bytes.begin(), bytes.end()}, {}};
    };
}

CommandBuilder setText(std::string_view keyword, ValueEncoder value) {
    return keywordCommand(kSetHead, keyword, std::move(value));
}

std::string fieldName(const QLabel* label) {
    QString caption = label->text().trimmed();
    // Trimming again after the chop lets 'Meter Polling Interval :' give 'Meter Polling Interval'.
    if (caption.endsWith(QLatin1Char(':'))) caption.chop(1);
    return toUtf8(caption.trimmed());
}

std::int32_t digitsOf(const QLineEdit* field, int places, std::string_view name) {
    return numberInRange(toUtf8(field->text()), 0, largestOfDigits(places), name);
}

int chosenItem(const QComboBox* list, std::string_view name) {
    const int index = list->currentIndex();
    if (index < 0) {
        throw UserError(
            toUtf8(QCoreApplication::translate("kt730::SetCommands",
                                               "%1 has no item chosen; choose one from its list")
                       .arg(nameShown(name))));
    }
    return index;
}

std::string numberText(const QLineEdit* field, std::string_view name, std::string_view example) {
    const std::string text = toUtf8(field->text());
    // Returned untrimmed, so blanks around the number are sent.
    if (!isDecimalNumber(text)) {
        throw UserError(toUtf8(
            QCoreApplication::translate("kt730::SetCommands",
                                        "%1 must be a number such as %2, not '%3'")
                .arg(nameShown(name),
                     QString::fromUtf8(example.data(), static_cast<qsizetype>(example.size())),
                     QString::fromStdString(text))));
    }
    return text;
}

ValueEncoder listDigits(std::vector<NamedList> lists) {
    return [lists = std::move(lists)](CommandBuffer& w) {
        // Read in vector order; the first list with nothing chosen throws and stops the rest.
        for (const NamedList& named : lists) w.put(indexDigit(chosenItem(named.list, named.name)));
    };
}

ValueEncoder threeDigitsOf(const QLineEdit* field, const QLabel* label) {
    return [field, label](CommandBuffer& w) {
        w.put(threeDigits(digitsOf(field, kThreePlaces, fieldName(label))));
    };
}

ValueEncoder fiveDigitsOf(const QLineEdit* field, const QLabel* label) {
    return [field, label](CommandBuffer& w) {
        w.put(fiveDigits(digitsOf(field, kFivePlaces, fieldName(label))));
    };
}

}  // namespace kt730
