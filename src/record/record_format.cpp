/*
 * Picks a record's format from its file name's ending, in any case, and words the messages for an
 * unknown ending or for a path that is neither new, a regular file nor a folder.
 */
#include "record/record_format.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace kt730::record {

namespace {

// Only text is lowered, so end must be given in lowercase; "Report.PDF" matches ".pdf".
bool endsWithNoCase(std::string_view text, std::string_view end) {
    if (text.size() <= end.size()) return false;  // ".pdf" alone names no file
    const std::string_view tail = text.substr(text.size() - end.size());
    return std::equal(tail.begin(), tail.end(), end.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

}  // namespace

std::optional<RecordFormat> formatOf(std::string_view path) {
    if (endsWithNoCase(path, ".json")) return RecordFormat::Json;
    if (endsWithNoCase(path, ".html") || endsWithNoCase(path, ".htm")) return RecordFormat::Html;
    if (endsWithNoCase(path, ".pdf")) return RecordFormat::Pdf;
    return std::nullopt;
}

std::string unknownFormatMessage(std::string_view path) {
    return "'" + std::string(path) +
           "' does not end in .pdf, .html or .json, which choose the record's format";
}

std::optional<std::string> notAFileMessage(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // A failed status, a missing path, a regular file or a folder all give nothing, leaving any
    // error to the open that follows.
    if (error || !std::filesystem::exists(status) || std::filesystem::is_regular_file(status) ||
        std::filesystem::is_directory(status)) {
        return std::nullopt;
    }
    return "'" + path + "' is not a regular file; give the record a file of its own";
}

}  // namespace kt730::record
