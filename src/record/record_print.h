#pragma once

#include <optional>
#include <string>

#include "record/commissioning_record.h"
#include "record/record_format.h"

namespace kt730::record {

// The record as a PDF: A4 portrait, the record's HTML for pages (record_html.h) laid out by
// QTextDocument, each page with a footer of the record's title, its tag and "Page N of M". A
// table's title and column heads repeat at the top of each page it runs on. Needs a
// QGuiApplication (fonts); gives nothing, with `error` set, without one.
std::optional<std::string> recordPdf(const CommissioningRecord& record, std::string& error);

// Whether this run of the program can draw a PDF's pages: it runs under a QGuiApplication.
bool canDrawPages();

// The record's file in `format`: the JSON, the HTML or the PDF. Nothing, with `error` set, when
// it cannot be made.
std::optional<std::string> recordFile(const CommissioningRecord& record, RecordFormat format,
                                      std::string& error);

// Makes the record's file in the format `path` ends in and writes it there whole (OutputFile: an
// old file stays as it was when anything fails). Gives the message when it was not written.
std::optional<std::string> saveRecord(const CommissioningRecord& record, const std::string& path);

}  // namespace kt730::record
