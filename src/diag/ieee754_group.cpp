#include "diag/ieee754_group.h"

#include "ui_ieee754_group.h"

namespace kt730 {

Ieee754Group::Ieee754Group(Engine& engine, QWidget* parent)
    : QGroupBox(parent), engine_(engine), ui_(std::make_unique<Ui::Ieee754Group>()) {
    ui_->setupUi(this);
}

Ieee754Group::~Ieee754Group() = default;

void Ieee754Group::Button13Click() {}

}  // namespace kt730
