#pragma once

#include <string>
#include <string_view>

#include "record/commissioning_record.h"

namespace kt730::record {

// Where the HTML goes: a browser (one self-contained file with its style sheet), or Qt's rich text
// for the PDF's pages (the subset QTextDocument draws: attributes for borders and padding).
enum class HtmlTarget { Browser, Pages };

// The record as one HTML document in UTF-8. Every text in it is escaped: the engineer's fields,
// the module's texts and the instruments' tags are data, never markup; a byte that is not UTF-8
// and a control character are shown as U+FFFD. Each table's title and column heads are its head
// rows, which a page break repeats, so that no table loses its names on a new page.
std::string recordHtml(const CommissioningRecord& record, HtmlTarget target = HtmlTarget::Browser);

// `text` as HTML text and attribute values take it: & < > " ' as references, line breaks kept
// (a multi-line note is shown by the caller as lines), invalid UTF-8 and control characters as
// U+FFFD.
std::string escapeHtml(std::string_view text);

// A number as the record shows it: the shortest text that reads back as the same double, with a
// point whatever the locale; "NaN", "inf" and "-inf" as such.
std::string numberText(double value);

}  // namespace kt730::record
