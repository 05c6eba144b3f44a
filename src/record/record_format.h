#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kt730::record {

// The record's file formats, chosen by the name's ending.
enum class RecordFormat { Json, Html, Pdf };

// The format a record's file name asks for by its ending (".json", ".html" or ".htm", ".pdf",
// in any case), or nothing for another name.
std::optional<RecordFormat> formatOf(std::string_view path);

// Why `path` cannot name a record, for a message: "'x.txt' does not end in .pdf, .html or
// .json, which choose the record's format".
std::string unknownFormatMessage(std::string_view path);

// Why `path` is no place for a record before it is opened: a device, FIFO or socket there (a
// record is a file of its own, and opening a FIFO would wait for its reader). Nothing for a new
// name, a regular file, or a folder (whose writer says so).
std::optional<std::string> notAFileMessage(const std::string& path);

}  // namespace kt730::record
