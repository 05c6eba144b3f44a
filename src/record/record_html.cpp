/*
 * Renders a CommissioningRecord as one HTML document, either for a browser with an embedded style
 * sheet or for page drawing with table attributes, as HtmlTarget chooses. recordHtml writes the
 * summary, then the write's verdict and changes when there was a write, the identity table, the
 * HART scan and the check when present, and last the settings as found and as left. The Html
 * helper gathers everything into out. Every piece of record text goes through escapeHtml, which
 * keeps valid UTF-8, escapes markup characters and puts U+FFFD in place of invalid bytes and
 * control characters.
 */
#include "record/record_html.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "find/hart_scan_job.h"

namespace kt730::record {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the UTF-8 sequence at `at`, or 0 when it is not one (overlong forms, surrogates
// and code points above U+10FFFF are not).
std::size_t utf8Length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    // A single-byte ASCII character; escapeHtml escapes it.
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint32_t code = 0;
    // Lead bytes C0 and C1 are left out because they can only start overlong two-byte forms, and
    // F5 and above would pass U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, so nothing is read past it.
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        // Each continuation byte must be 10xxxxxx, and its low six bits extend the code point: E2
        // 82 AC gives 0x20AC.
        if ((byte(at + i) & 0xC0u) != 0x80u) return 0;
        code = (code << 6) | (byte(at + i) & 0x3Fu);
    }
    // Three- and four-byte forms below their ranges are overlong; two-byte forms need no test here
    // because C0 and C1 were refused, and surrogates are refused at every length.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// The target changes only table attributes and spacing; text is escaped the same way for both.
class Html {
  public:
    explicit Html(HtmlTarget target) : target_(target) {}

    // Public, so recordHtml can move the finished document out.
    std::string out;

    void raw(std::string_view text) { out += text; }
    void text(std::string_view t) { out += escapeHtml(t); }
    // Text whose line breaks are shown as lines.
    void lines(std::string_view t) {
        // Escaping keeps newlines, so they survive to be turned into <br>.
        const std::string escaped = escapeHtml(t);
        for (const char c : escaped) {
            if (c == '\n') {
                out += "<br>";
            } else {
                out += c;
            }
        }
    }

    // A table with its title and column heads in its head rows.
    void beginTable(std::string_view title, const std::vector<std::string>& columns) {
        // For pages, border, spacing and width come as attributes; the browser target relies on
        // kStyle.
        raw(target_ == HtmlTarget::Pages
                ? "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">"
                : "<table>");
        // A table with no column heads still gets a title spanning two cells, for the name and
        // value rows that summary and write add.
        raw("<thead><tr><th class=\"title\" colspan=\"" +
            std::to_string(columns.empty() ? 2 : columns.size()) + "\" align=\"left\"" +
            (target_ == HtmlTarget::Pages ? " bgcolor=\"#d9d9d9\"" : "") + ">");
        text(title);
        raw("</th></tr>");
        if (!columns.empty()) {
            raw("<tr>");
            for (const std::string& column : columns) {
                raw(target_ == HtmlTarget::Pages ? "<th align=\"left\" bgcolor=\"#eeeeee\">"
                                                 : "<th>");
                text(column);
                raw("</th>");
            }
            raw("</tr>");
        }
        raw("</thead><tbody>\n");
    }
    void row(const std::vector<std::string>& cells) {
        raw("<tr>");
        for (const std::string& cell : cells) {
            raw("<td>");
            text(cell);
            raw("</td>");
        }
        raw("</tr>\n");
    }
    // A row whose cell spans the table: a remark in place of rows.
    void remark(std::size_t columns, std::string_view t) {
        // columns must be the table's column count for the cell to span it.
        raw("<tr><td colspan=\"" + std::to_string(columns) + "\"><i>");
        text(t);
        raw("</i></td></tr>\n");
    }
    void endTable() {
        raw("</tbody></table>\n");
        // An empty paragraph separates tables on pages.
        raw(target_ == HtmlTarget::Pages ? "<p></p>\n" : "");
    }
    void heading(std::string_view t) {
        raw("<h2>");
        text(t);
        raw("</h2>\n");
    }

  private:
    HtmlTarget target_;
};

// Embedded only for the Browser target; thead as table-header-group repeats the heads on printed
// pages, and rows are kept from breaking across pages.
const char* const kStyle =
    "body{font-family:sans-serif;font-size:10pt;margin:2em;color:#000;background:#fff}"
    "h1{font-size:16pt}h2{font-size:13pt;margin-top:1.5em}"
    "table{border-collapse:collapse;width:100%;margin:0.5em 0 1em}"
    "th,td{border:1px solid #888;padding:2px 6px;text-align:left;vertical-align:top}"
    "th{background:#eee}th.title{background:#d9d9d9;font-size:11pt}"
    "thead{display:table-header-group}tr{break-inside:avoid;page-break-inside:avoid}"
    "td.pass{color:#060}td.fail{color:#a00;font-weight:bold}"
    "@page{size:A4;margin:15mm}";

// An absent engineer field shows as a dash.
std::string optional(const std::optional<std::string>& text) { return text ? *text : "—"; }

void summary(Html& h, const CommissioningRecord& r) {
    h.beginTable("Record", {});
    // Name and value rows in the two-column table; only the note keeps its line breaks.
    const auto pair = [&](std::string_view name, const std::string& value, bool multiLine) {
        h.raw("<tr><th align=\"left\" width=\"25%\">");
        h.text(name);
        h.raw("</th><td>");
        if (multiLine) {
            h.lines(value);
        } else {
            h.text(value);
        }
        h.raw("</td></tr>\n");
    };
    pair("Made at", r.madeAt, false);
    pair("Tool version", r.toolVersion, false);
    pair("Module", r.asFound.identification, false);
    pair("Line",
         r.line.port + " at " + std::to_string(r.line.baudRate) + " baud, parity " + r.line.parity,
         false);
    pair("Site", optional(r.engineer.site), false);
    pair("Tag", optional(r.engineer.tag), false);
    pair("Engineer", optional(r.engineer.engineer), false);
    pair("Note", optional(r.engineer.note), true);
    h.endTable();
}

void identity(Html& h, const config::Configuration& c) {
    h.beginTable("Identity and line", {"Setting", "Value", "Unit"});
    for (const SettingRow& row : settingRows(c)) {
        // Only the line and production sections go into this table; they appear again among the
        // full settings.
        if (row.section != config::sectionName({config::SectionKind::Line}) &&
            row.section != config::sectionName({config::SectionKind::Production})) {
            continue;
        }
        h.row({row.path, row.text, row.unit});
    }
    h.endTable();
}

// One table per section, in the order the file first names them (the line settings stand among
// the system settings in the file, but are one table here).
void settings(Html& h, const config::Configuration& c, std::string_view when) {
    // A vector of pairs keeps the sections in the order they are first seen, which a sorted map
    // would not.
    std::vector<std::pair<std::string, std::vector<SettingRow>>> sections;
    for (SettingRow& row : settingRows(c)) {
        auto found = std::find_if(sections.begin(), sections.end(),
                                  [&](const auto& s) { return s.first == row.section; });
        if (found == sections.end()) {
            sections.emplace_back(row.section, std::vector<SettingRow>{});
            found = sections.end() - 1;
        }
        // Rows are moved out of the list that settingRows returned.
        found->second.push_back(std::move(row));
    }
    for (const auto& [section, rows] : sections) {
        std::string title = section;
        // Only the first byte is capitalised, so "line" becomes "Line".
        if (!title.empty()) title[0] = static_cast<char>(std::toupper(title[0]));
        h.beginTable(title + " (" + std::string(when) + ")", {"Setting", "Value", "Unit"});
        for (const SettingRow& row : rows) h.row({row.path, row.text, row.unit});
        h.endTable();
    }
}

std::string answerText(find::ScanEntry::Kind kind) {
    switch (kind) {
        case find::ScanEntry::Kind::Instrument:
            return "instrument";
        case find::ScanEntry::Kind::Garbled:
            return "garbled answer (wrong check byte)";
        case find::ScanEntry::Kind::OtherAddress:
            return "answer from another address or to another command";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

void instruments(Html& h, const std::vector<find::ScanEntry>& entries) {
    const std::vector<std::string> columns{"Polling address", "Answer",    "Manufacturer",
                                           "Device type",     "Device ID", "Tag"};
    h.beginTable("HART instruments (polling addresses 0..15)", columns);
    // An empty scan gives a remark row instead of an empty body.
    if (entries.empty()) h.remark(columns.size(), "No instrument answered.");
    for (const find::ScanEntry& e : entries) {
        // Answers that are not instruments show only their address and kind, with the identity
        // cells left blank.
        if (e.kind != find::ScanEntry::Kind::Instrument) {
            h.row({std::to_string(e.address), answerText(e.kind), "", "", "", ""});
            continue;
        }
        h.row({std::to_string(e.address), answerText(e.kind),
               find::identityCodeText(e.manufacturer), find::identityCodeText(e.deviceType),
               std::to_string(e.deviceId), e.tag ? *e.tag : "(no answer to command 13)"});
    }
    h.endTable();
}

// A value never read shows as a dash.
std::string reading(const std::optional<double>& value) { return value ? numberText(*value) : "—"; }

void check(Html& h, const Check& c) {
    h.heading("HART against Modbus check: " + std::string(c.passed() ? "pass" : "fail"));
    h.raw("<p>");
    // States the pass rule and the tolerance used; the relative part is printed back in percent,
    // so 0.001 shows as 0.1 %.
    h.text(std::to_string(c.rounds) + (c.rounds == 1 ? " round" : " rounds") +
           " per device slot, each a Modbus read of the slot's registers and HART command 3 to "
           "the instrument at the polling address of the slot's number. A variable passes when "
           "in every round its Modbus value lies between the HART values read around it, as "
           "the module publishes them, or within the tolerance of them: " +
           numberText(c.tolerance.absolute) + " + " + numberText(c.tolerance.relative * 100.0) +
           " % of the value, in the Modbus value's unit.");
    h.raw("</p>\n");
    const std::vector<std::string> columns{
        "Variable",         "Unit",      "Result",     "Rounds read",
        "Rounds differing", "Last HART", "Last Modbus"};
    // With no slot enabled, one table explains it, and the slot loop below adds nothing.
    if (c.slotChecks.empty()) {
        h.beginTable("Check", columns);
        h.remark(columns.size(), "No device slot is enabled: there was nothing to check.");
        h.endTable();
    }
    for (const CheckedSlot& s : c.slotChecks) {
        h.beginTable("Device slot " + std::to_string(s.slot) + ", polling address " +
                         std::to_string(s.pollAddress) + ": " + (s.passed() ? "pass" : "fail"),
                     columns);
        // A slot's problem is shown above whatever variable rows it has.
        if (!s.problem.empty()) h.remark(columns.size(), "Could not be checked: " + s.problem);
        for (const CheckedVariable& v : s.variables) {
            h.row({v.name, v.unit, checkResultText(v.result),
                   std::to_string(v.roundsRead) + " of " + std::to_string(c.rounds),
                   std::to_string(v.roundsDiffering), reading(v.lastHart), reading(v.lastModbus)});
        }
        h.endTable();
    }
}

void write(Html& h, const WriteRecord& w) {
    h.heading("Write: " + verdictText(w.verdict));
    h.beginTable("Verdict", {});
    h.raw("<tr><th align=\"left\" width=\"25%\">Configuration file</th><td>");
    // The file name "-" is shown as standard input.
    h.text(w.file == "-" ? "standard input" : w.file);
    h.raw("</td></tr>\n<tr><th align=\"left\">Result</th><td>");
    h.text(verdictText(w.verdict) + ": " + w.message);
    h.raw("</td></tr>\n");
    h.endTable();
    const std::vector<std::string> columns{"Setting", "As found", "In the file", "As left", "Unit"};
    h.beginTable("Changes", columns);
    if (w.changes.empty()) {
        h.remark(columns.size(), "None: the module already held the file's settings.");
    }
    for (const config::Difference& d : w.changes) {
        // The as-left value is looked up by each change's path, or reads "not read back" when the
        // module was not read after the write.
        h.row({d.path, d.a, d.b, w.asLeft ? valueAt(*w.asLeft, d.path) : "not read back",
               unitOf(d.path)});
    }
    h.endTable();
}

}  // namespace

// Walks the text byte by byte: a valid multi-byte sequence is copied whole, an invalid byte
// becomes one U+FFFD, and ASCII is escaped, so "<a & b>" gives "&lt;a &amp; b&gt;".
std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8Length(text, at);
        if (length == 0) {
            // Stepping one byte, not a whole bad sequence, gives one replacement per bad byte.
            out += kReplacement;
            ++at;
            continue;
        }
        if (length > 1) {
            out.append(text.substr(at, length));
            at += length;
            continue;
        }
        const char c = text[at++];
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            case '\n':
            case '\t':
                out += c;
                break;
            default:
                // Other control bytes and DEL are replaced with U+FFFD, while newline and tab pass
                // through.
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    out += kReplacement;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

// to_chars gives the shortest text that reads back as the same double, so 0.1 gives "0.1"; NaN and
// the infinities get fixed words instead.
std::string numberText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

std::string recordHtml(const CommissioningRecord& record, HtmlTarget target) {
    Html h(target);
    const std::string title = recordTitle(record);
    h.raw("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>");
    // The tag, when given, is added only to the browser title; the h1 stays plain.
    h.text(title + (record.engineer.tag ? ": " + *record.engineer.tag : std::string()));
    h.raw("</title>\n");
    // Only the browser target embeds the style sheet; pages use attributes instead.
    if (target == HtmlTarget::Browser) {
        h.raw("<style>");
        h.raw(kStyle);
        h.raw("</style>\n");
    }
    h.raw("</head>\n<body>\n<h1>");
    h.text(title);
    h.raw("</h1>\n");
    summary(h, record);
    // The write's verdict and changes follow the summary and come before the identity table.
    if (record.write) write(h, *record.write);
    identity(h, record.asFound);
    if (record.instruments) {
        h.heading("HART instruments");
        instruments(h, *record.instruments);
    }
    if (record.check) check(h, *record.check);
    h.heading("Settings as found");
    settings(h, record.asFound, "as found");
    if (record.write) {
        h.heading("Settings as left");
        // A write without a read-back says so instead of showing tables.
        if (record.write->asLeft) {
            settings(h, *record.write->asLeft, "as left");
        } else {
            h.raw("<p>");
            h.text("The module was not read back after the write.");
            h.raw("</p>\n");
        }
    }
    h.raw("</body>\n</html>\n");
    // Moves the buffer out, since h is not used afterwards.
    return std::move(h.out);
}

}  // namespace kt730::record
