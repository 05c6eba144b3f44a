#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>

class QComboBox;
class QLineEdit;

namespace kt730 {

// Moving values between the module's texts and a tab's controls.

// A control's text as an integer by the module's integer rule; throws the conversion error.
std::int32_t wholeNumber(const QString& text);

// Selects item `index`; an index past the list's items, or below 0, leaves no item selected and
// an empty text. Runs no change handler.
void selectItem(QComboBox* list, int index);

// Selects the item named by the reply digit at `pos`; a reply that ends before `pos` leaves the
// list as it is, a character other than a digit throws the conversion error.
void selectFromDigit(QComboBox* list, std::string_view reply, std::size_t pos);

// A text field takes up to `count` characters of the reply from `pos` (fewer where the reply
// ends); like any edit control it ends at a zero byte.
void setFromChars(QLineEdit* field, std::string_view reply, std::size_t pos, std::size_t count);

}  // namespace kt730
