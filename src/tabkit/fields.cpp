/*
 * Helpers that read an integer from a control's text and fill combo boxes and line edits from
 * reply fields, leaving reply slicing and text conversion to the link layer.
 */
#include "tabkit/fields.h"

#include <QComboBox>
#include <QLineEdit>

#include "link/engine.h"
#include "link/int_text.h"
#include "link/qt_text.h"
#include "link/reply_fields.h"

namespace kt730 {

std::int32_t wholeNumber(const QString& text) { return textToInt(toUtf8(text)); }

void selectItem(QComboBox* list, int index) {
    // Any index outside 0..count()-1 becomes -1, which Qt takes as no current item.
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

void selectFromDigit(QComboBox* list, std::string_view reply, std::size_t pos) {
    if (const auto digit = replyDigit(reply, pos)) selectItem(list, *digit);
}

void setFromChars(QLineEdit* field, std::string_view reply, std::size_t pos, std::size_t count) {
    field->setText(bytesToQString(shownText(replyChars(reply, pos, count))));
}

}  // namespace kt730
