/*
 * Reads a units file, a comma-separated list that gives each serial port a slave address and an
 * optional tag, and matches its rows with the ports given on the command line. readUnits walks the
 * text line by line: the first line that holds text is the header that fixes the column positions,
 * and each later line is split by splitFields and checked field by field. A row with any fault is
 * dropped and its errors are collected, capped by limitErrors; duplicate slave addresses are
 * looked for only when no error is left, and they are warnings. matchUnits pairs each port with
 * its row through portKey and reports ports and rows left without a partner.
 */
#include "config/units_file.h"

#include <algorithm>
#include <map>
#include <optional>

namespace kt730::config {

namespace {

// Removed once from the start, so that a file saved with a byte order mark still names its first
// column.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t";
// The range slave_address must fall in; addressFrom also turns down more than three digits.
constexpr int kLeastAddress = 1;
constexpr int kGreatestAddress = 247;
// A file with many faults gets this many messages and a line that says there are more.
constexpr std::size_t kErrorLimit = 20;
// A bad field longer than this is not repeated in its message.
constexpr std::size_t kShownFieldLimit = 32;

constexpr std::string_view kPortColumn = "port";
constexpr std::string_view kAddressColumn = "slave_address";
constexpr std::string_view kTagColumn = "tag";

// Only spaces and tabs are trimmed; a text of blanks only gives an empty view.
std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool hasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

// A field as a message shows it: as it stands, unless it could break the message's line.
std::string shown(std::string_view field) {
    // A 40-character field, or one holding a control character, shows as "...", so the message
    // stays one readable line.
    return hasControl(field) || field.size() > kShownFieldLimit ? std::string("...")
                                                                : std::string(field);
}

// ASCII letters only, so that header names match whatever their case: "PORT" and "Port" both name
// the port column.
std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Splits one line into its fields; the error's text when a quote is not closed or text follows
// a closing quote.
std::optional<std::vector<std::string>> splitFields(std::string_view line, std::string& error) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    // Each pass takes one field. A quoted field keeps its blanks and commas, and "" inside it
    // gives one quote; an unquoted field runs to the next comma and is trimmed. A trailing comma
    // gives a last empty field: "a,b," gives "a", "b" and "".
    while (true) {
        while (at < line.size() && kBlanks.find(line[at]) != std::string_view::npos) ++at;
        std::string field;
        if (at < line.size() && line[at] == '"') {
            ++at;
            bool closed = false;
            while (at < line.size()) {
                if (line[at] == '"') {
                    if (at + 1 < line.size() && line[at + 1] == '"') {
                        field += '"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    closed = true;
                    break;
                }
                field += line[at++];
            }
            if (!closed) {
                error = "a quoted field is not closed on its line";
                return std::nullopt;
            }
            while (at < line.size() && kBlanks.find(line[at]) != std::string_view::npos) ++at;
            if (at < line.size() && line[at] != ',') {
                error = "text after a quoted field's closing quote";
                return std::nullopt;
            }
        } else {
            const std::size_t end = std::min(line.find(',', at), line.size());
            field = std::string(trimmed(line.substr(at, end - at)));
            at = end;
        }
        fields.push_back(std::move(field));
        if (at >= line.size()) break;
        ++at;  // the comma
    }
    return fields;
}

std::optional<int> addressFrom(std::string_view text) {
    // At most three digits, so the value cannot overflow. No sign or blank is taken: "012" gives
    // 12, while "0", "248" and " 12" are turned down.
    if (text.empty() || text.size() > 3) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < kLeastAddress || value > kGreatestAddress) return std::nullopt;
    return value;
}

// The position of each named column in a row, or -1 when the header does not name it; count is the
// header's number of fields, which every later line must match.
struct Columns {
    int port = -1;
    int address = -1;
    int tag = -1;
    std::size_t count = 0;
};

std::optional<Columns> readHeader(const std::vector<std::string>& fields, const std::string& where,
                                  std::vector<std::string>& errors) {
    Columns columns;
    columns.count = fields.size();
    bool good = true;
    // All of the header's faults are collected rather than only the first.
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const std::string name = lowered(fields[k]);
        int* slot = name == kPortColumn      ? &columns.port
                    : name == kAddressColumn ? &columns.address
                    : name == kTagColumn     ? &columns.tag
                                             : nullptr;
        if (slot == nullptr) {
            errors.push_back(where + "unknown column '" + shown(fields[k]) +
                             "': the columns are port, slave_address and, optionally, tag");
            good = false;
        } else if (*slot >= 0) {
            errors.push_back(where + "the column " + name + " is named twice");
            good = false;
        } else {
            *slot = static_cast<int>(k);
        }
    }
    // port and slave_address are required; tag may be left out.
    if (columns.port < 0 || columns.address < 0) {
        errors.push_back(
            where +
            "the header must name the columns port and slave_address (and may name tag), "
            "e.g. port,slave_address,tag");
        good = false;
    }
    // Any fault gives no columns, and readUnits stops reading.
    if (!good) return std::nullopt;
    return columns;
}

void limitErrors(std::vector<std::string>& errors) {
    // With 23 errors, the first 20 are kept and "and 3 more errors" is added.
    if (errors.size() <= kErrorLimit) return;
    const std::size_t more = errors.size() - kErrorLimit;
    errors.resize(kErrorLimit);
    errors.push_back("and " + std::to_string(more) + " more error" + (more == 1 ? "" : "s"));
}

}  // namespace

UnitsReading readUnits(std::string_view text,
                       const std::function<std::string(const std::string&)>& portKey) {
    UnitsReading reading;
    // Checked before anything is read; the limit is shown in whole KiB.
    if (text.size() > kUnitsFileSizeLimit) {
        reading.errors.push_back("the file is larger than " +
                                 std::to_string(kUnitsFileSizeLimit / 1024) +
                                 " KiB, which no list of modules needs");
        return reading;
    }
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    std::optional<Columns> columns;
    bool headerSeen = false;
    // Keyed by portKey, so two spellings it maps to one key count as the same port. addresses
    // holds pointers into rows, so it is filled only after rows has stopped growing.
    std::map<std::string, int> portLines;  // a port's key → the line that names it
    std::map<int, const UnitRow*> addresses;
    std::vector<UnitRow> rows;
    int lineNumber = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        // '\r' is removed so that files with CRLF line ends read the same; blank lines are still
        // counted, so line numbers match the file's.
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (trimmed(line).empty()) continue;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        std::string problem;
        const auto fields = splitFields(line, problem);
        // A line that cannot be split before the header ends the reading, since no columns are
        // known yet; after the header only that line is skipped.
        if (!fields) {
            reading.errors.push_back(where + problem);
            if (!headerSeen) break;
            continue;
        }
        if (!headerSeen) {
            headerSeen = true;
            columns = readHeader(*fields, where, reading.errors);
            if (!columns) break;
            continue;
        }
        // A row with too few or too many fields is reported and skipped without checking its
        // values.
        if (fields->size() != columns->count) {
            reading.errors.push_back(where + std::to_string(fields->size()) + " field" +
                                     (fields->size() == 1 ? "" : "s") + ", but the header has " +
                                     std::to_string(columns->count));
            continue;
        }
        UnitRow row;
        row.line = lineNumber;
        row.port = (*fields)[static_cast<std::size_t>(columns->port)];
        const std::string& address = (*fields)[static_cast<std::size_t>(columns->address)];
        if (columns->tag >= 0) row.tag = (*fields)[static_cast<std::size_t>(columns->tag)];
        bool good = true;
        bool portFit = false;  // fit to be named in a message
        // The port's checks stop at its first fault; portFit says whether the port may be named in
        // a later message.
        if (row.port.empty()) {
            reading.errors.push_back(where + "the port is empty");
        } else if (hasControl(row.port)) {
            reading.errors.push_back(where + "the port holds a control character");
        } else if (row.port.size() > kUnitPortLimit) {
            reading.errors.push_back(where + "the port is longer than " +
                                     std::to_string(kUnitPortLimit) + " characters");
        } else {
            portFit = true;
        }
        good = portFit;
        if (const auto value = addressFrom(address)) {
            row.slaveAddress = *value;
        } else {
            reading.errors.push_back(where + "slave_address '" + shown(address) +
                                     "' is not a whole number in 1..247");
            good = false;
        }
        // Without a tag column the tag is empty and passes both checks.
        if (hasControl(row.tag)) {
            reading.errors.push_back(where + "the tag holds a control character");
            good = false;
        } else if (row.tag.size() > kUnitTagLimit) {
            reading.errors.push_back(where + "the tag is longer than " +
                                     std::to_string(kUnitTagLimit) + " characters");
            good = false;
        }
        // Only a fit port is checked for duplicates, so a bad port is not reported twice; the
        // earlier line is kept, and its number is named.
        if (portFit) {
            const auto [first, added] = portLines.emplace(portKey(row.port), lineNumber);
            if (!added) {
                reading.errors.push_back(where + "the port " + row.port + " is already on line " +
                                         std::to_string(first->second));
                good = false;
            }
        }
        // A row with any fault is left out, but the other lines are still checked so that every
        // error is reported.
        if (good) rows.push_back(std::move(row));
    }
    // Added whenever no header was read.
    if (!headerSeen) {
        reading.errors.push_back(
            "the file is empty: it needs a header line (port,slave_address,tag) and a line per "
            "module");
    } else if (columns && rows.empty() && reading.errors.empty()) {
        reading.errors.push_back("the file names no module: after the header, one line per module");
    }
    limitErrors(reading.errors);
    // With any error, no rows and no warnings are given.
    if (!reading.errors.empty()) return reading;
    for (const UnitRow& row : rows) {
        // Every later row that shares an address is warned about against the first row that holds
        // it.
        const auto [first, added] = addresses.emplace(row.slaveAddress, &row);
        if (!added) {
            reading.warnings.push_back("line " + std::to_string(row.line) + ": slave address " +
                                       std::to_string(row.slaveAddress) + " is also given to " +
                                       first->second->port + " on line " +
                                       std::to_string(first->second->line) +
                                       " (two modules on one RS485 bus need different ones)");
        }
    }
    reading.rows = std::move(rows);
    return reading;
}

UnitsMatch matchUnits(const std::vector<UnitRow>& rows, const std::vector<std::string>& ports,
                      const std::function<std::string(const std::string&)>& portKey) {
    UnitsMatch match;
    std::map<std::string, const UnitRow*> byKey;
    // emplace keeps the first row for a key; readUnits already turns down duplicate ports.
    for (const UnitRow& row : rows) byKey.emplace(portKey(row.port), &row);
    std::map<std::string, bool> given;
    for (const std::string& port : ports) {
        const std::string key = portKey(port);
        // Records each given port's key for the second pass, which finds rows that no --port
        // names.
        given[key] = true;
        const auto found = byKey.find(key);
        if (found == byKey.end()) {
            match.errors.push_back("the port " + port + " has no line in the units file");
        } else {
            match.rows.push_back(*found->second);
        }
    }
    for (const UnitRow& row : rows) {
        if (given.count(portKey(row.port)) == 0) {
            match.errors.push_back("line " + std::to_string(row.line) + ": the port " + row.port +
                                   " is not among the --port options");
        }
    }
    limitErrors(match.errors);
    // Any error clears the rows, so the caller gets every port matched or none; the rows follow
    // the order of the ports.
    if (!match.errors.empty()) match.rows.clear();
    return match;
}

}  // namespace kt730::config
