/*
 * Builds the data behind a commissioning record: texts for check results and write verdicts, table
 * rows for the settings with value text and unit, the changes a write's options allow, and the
 * record of a write. settingRows and valueAt both walk the schema's leaves and encode each one. A
 * value the module cannot hold therefore shows as its error in parentheses. writeRecordOf lists
 * the changes through plannedChanges and picks the verdict by a fixed order of tests.
 */
#include "record/commissioning_record.h"

#include <algorithm>
#include <variant>

namespace kt730::record {

namespace {

bool endsWith(const std::string& text, std::string_view end) {
    // The size test comes first, so the offset text.size() - end.size() cannot wrap around for a
    // key shorter than `end`.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The last key of a path: "devices[2].hart.preambles" → "preambles".
std::string lastKey(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    // A path without a dot comes back whole: "baud" gives "baud".
    return dot == std::string::npos ? path : path.substr(dot + 1);
}

}  // namespace

std::string checkResultText(CheckResult result) {
    switch (result) {
        case CheckResult::Pass:
            return "pass";
        case CheckResult::Fail:
            return "fail";
        case CheckResult::Incomplete:
            return "incomplete";
        case CheckResult::NotRead:
            return "not read";
    }
    // Reached only for a value outside the named members, such as one made by a cast.
    return "?";
}

bool CheckedSlot::passed() const {
    // A slot with no variables fails even with no problem recorded, so a slot that read nothing
    // never counts as passing.
    return problem.empty() && !variables.empty() &&
           std::all_of(variables.begin(), variables.end(),
                       [](const CheckedVariable& v) { return v.result == CheckResult::Pass; });
}

bool Check::passed() const {
    // An empty list fails, so a check with no enabled slot does not pass.
    return !slotChecks.empty() && std::all_of(slotChecks.begin(), slotChecks.end(),
                                              [](const CheckedSlot& s) { return s.passed(); });
}

std::string verdictText(WriteVerdict verdict) {
    switch (verdict) {
        case WriteVerdict::Unchanged:
            return "unchanged";
        case WriteVerdict::Written:
            return "written";
        case WriteVerdict::Failed:
            return "failed";
        case WriteVerdict::DryRun:
            return "dry run";
    }
    return "?";
}

std::string unitOf(const std::string& path) {
    const std::string key = lastKey(path);
    // Only the exact key "baud" is named "baud"; the others go by their ending.
    // "devices[2].hart.preambles" ends in "preambles" and gets "".
    if (key == "baud") return "baud";
    if (endsWith(key, "_ms")) return "ms";
    if (endsWith(key, "_s")) return "s";
    if (endsWith(key, "_bytes")) return "bytes";
    return {};
}

std::string valueText(const config::schema::Json& value) {
    // Numbers and booleans come out as JSON text through dump(), for example 9600 or true. A
    // string loses its quotes, and an empty string shows as two quote characters so that its cell
    // is not blank.
    if (value.is_null()) return "unknown";
    if (!value.is_string()) return value.dump();
    const auto& text = value.get_ref<const std::string&>();
    return text.empty() ? "\"\"" : text;
}

std::vector<SettingRow> settingRows(const config::Configuration& configuration) {
    std::vector<SettingRow> rows;
    for (const config::schema::Leaf& leaf : config::schema::leaves()) {
        // Header leaves and Position leaves never become rows.
        if (leaf.section.kind == config::SectionKind::Header ||
            leaf.kind == config::schema::Kind::Position) {
            continue;
        }
        SettingRow row;
        row.section = config::sectionName(leaf.section);
        row.path = leaf.path;
        row.unit = unitOf(leaf.path);
        const auto encoded = config::schema::encode(leaf, configuration);
        if (const auto* error = std::get_if<std::string>(&encoded)) {
            // A value the module cannot hold: the record says so rather than hide it.
            row.value = nullptr;
            row.text = "(" + *error + ")";
        } else {
            row.value = std::get<config::schema::Json>(encoded);
            row.text = valueText(row.value);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<config::Difference> plannedChanges(const config::Configuration& before,
                                               const config::Configuration& target,
                                               const config::WriteOptions& options) {
    config::DiffScope scope;
    scope.line = options.includeIdentity;
    scope.calibration = options.includeCalibration;
    std::vector<config::Difference> changes;
    for (config::Difference& d : config::differences(before, target, scope)) {
        // An empty `only` set lets every section through. Otherwise a difference is kept only when
        // its section kind is listed.
        if (!options.only.empty() && options.only.count(d.section.kind) == 0) continue;
        changes.push_back(std::move(d));
    }
    return changes;
}

std::string valueAt(const config::Configuration& configuration, const std::string& path) {
    for (const config::schema::Leaf& leaf : config::schema::leaves()) {
        // The first leaf with a matching path decides; paths are compared whole, not by prefix.
        if (leaf.path != path) continue;
        const auto encoded = config::schema::encode(leaf, configuration);
        if (const auto* error = std::get_if<std::string>(&encoded)) return "(" + *error + ")";
        return valueText(std::get<config::schema::Json>(encoded));
    }
    return {};
}

LineUsed lineUsed(const PortSettings& settings) {
    static const char* const kParities[] = {"none", "odd", "even"};
    const auto parity = static_cast<std::size_t>(settings.parity);
    // The parity maps by its underlying value, 0 to 2, onto "none", "odd" and "even". Any other
    // value gives "?".
    return {settings.name, settings.baudRate, parity < 3 ? kParities[parity] : "?"};
}

std::optional<CommissioningRecord> writeRecordOf(const config::WriteAccount& account,
                                                 std::string madeAt, std::string toolVersion) {
    // A write that never read the module has no as-found state, so no record is made.
    if (!account.before) return std::nullopt;
    CommissioningRecord record;
    record.madeAt = std::move(madeAt);
    record.toolVersion = std::move(toolVersion);
    record.line = lineUsed(account.line);
    record.engineer = account.engineer;
    record.asFound = *account.before;
    WriteRecord write;
    write.file = account.file;
    write.target = account.target;
    write.changes = plannedChanges(*account.before, account.target, account.options);
    write.asLeft = account.after;
    write.written = account.written;
    // Dry run is tested before failure, and failure before no change. Unchanged needs both no
    // planned change and no acknowledged set command: one acknowledged command with no planned
    // change still counts as Written.
    if (account.dryRun) {
        write.verdict = WriteVerdict::DryRun;
    } else if (!account.succeeded) {
        write.verdict = WriteVerdict::Failed;
    } else if (write.changes.empty() && account.written == 0) {
        write.verdict = WriteVerdict::Unchanged;
        write.asLeft = *account.before;  // nothing was sent: the module is as it was found
    } else {
        write.verdict = WriteVerdict::Written;
    }
    write.message = account.message;
    record.write = std::move(write);
    return record;
}

std::string recordTitle(const CommissioningRecord& record) {
    // The title depends only on whether `write` holds a value.
    return record.write ? "Commissioning record of a write" : "Commissioning record";
}

}  // namespace kt730::record
