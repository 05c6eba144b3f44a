#include "diag/ieee754_group.h"

#include <QPushButton>
#include <string>

#include "diag/ieee754_input.h"
#include "link/guard.h"
#include "ui_ieee754_group.h"

namespace kt730 {

namespace {

// Stands for a typed character outside ASCII: neither a hexadecimal digit nor a blank, so the
// input reader reports it at its own position.
constexpr char kForeignCharacter = '\x7F';
constexpr char16_t kLastAscii = 0x7F;

// One character per UTF-16 unit of the field, as the reader counts positions.
std::string typedCharacters(const QString& text) {
    std::string chars;
    chars.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        chars += c.unicode() <= kLastAscii ? static_cast<char>(c.unicode()) : kForeignCharacter;
    }
    return chars;
}

}  // namespace

Ieee754Group::Ieee754Group(Engine& engine, QWidget* parent)
    : QGroupBox(parent), engine_(engine), ui_(std::make_unique<Ui::Ieee754Group>()) {
    ui_->setupUi(this);
    connect(ui_->Button13, &QPushButton::clicked, this, &Ieee754Group::Button13Click);
}

Ieee754Group::~Ieee754Group() = default;

void Ieee754Group::Button13Click() {
    // Offline: nothing is sent and the pending request stays. A refused input or a signalling NaN
    // leaves Edit22 as it was.
    guarded(engine_.messages(), [this] {
        const Ieee754Input input = readIeee754Input(typedCharacters(ui_->Edit7->text()));
        if (!input.message.empty()) {
            engine_.messages().message(input.message);
            return;
        }
        ui_->Edit22->setText(QString::fromStdString(calculatorText(input.bytes)));
    });
}

}  // namespace kt730
