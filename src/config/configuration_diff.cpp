/*
 * Compares two configurations leaf by leaf over the schema's leaf list, so results come out in
 * file order under the file's paths. Each leaf is encoded on both sides as the file would write
 * it. A null encoding marks an unknown value, which differences() skips and unknownValues()
 * reports. DiffScope decides which sections take part, and the remaining functions only word the
 * results for messages.
 */
#include "config/configuration_diff.h"

#include <variant>

#include "config/configuration_schema.h"

namespace kt730::config {
namespace {

// A value as the file shows it: a text without its quotes (an empty one as ""), anything else as
// JSON writes it; a value the module cannot hold says why.
std::string shownValue(const std::variant<schema::Json, std::string>& encoded) {
    // An encoding error is shown in parentheses, so it still takes part in the comparison as text
    // instead of stopping it.
    if (const auto* error = std::get_if<std::string>(&encoded)) return "(" + *error + ")";
    const schema::Json& value = std::get<schema::Json>(encoded);
    if (!value.is_string()) return value.dump();
    const auto& text = value.get_ref<const std::string&>();
    // An empty text shows as two quote characters, so it is not blank in a difference line.
    return text.empty() ? "\"\"" : text;
}

// Only a JSON null counts as unknown; an encoding error is not null, so differences() still
// compares it.
bool isNull(const std::variant<schema::Json, std::string>& encoded) {
    const auto* value = std::get_if<schema::Json>(&encoded);
    return value != nullptr && value->is_null();
}

}  // namespace

std::vector<UnknownValue> unknownValues(const Configuration& a, const Configuration& b,
                                        DiffScope scope) {
    std::vector<UnknownValue> out;
    for (const schema::Leaf& leaf : schema::leaves()) {
        if (!leaf.nullable || !scope.includes(leaf.section)) continue;
        const bool inA = isNull(schema::encode(leaf, a));
        const bool inB = isNull(schema::encode(leaf, b));
        if (!inA && !inB) continue;
        // Values unknown together are named once, as their group.
        const std::string& path = leaf.group.empty() ? leaf.path : leaf.group;
        // Only the last entry is checked, so a group is named once only when its leaves follow one
        // another in the leaf list, and the first leaf's inA and inB stand for the whole group.
        if (!out.empty() && out.back().path == path) continue;
        out.push_back({path, inA, inB});
    }
    return out;
}

bool DiffScope::includes(Section section) const {
    switch (section.kind) {
        case SectionKind::Header:
            return false;
        case SectionKind::Line:
            return line;
        case SectionKind::Calibration:
            return calibration;
        case SectionKind::Production:
            return production;
        // Every other section kind is compared whatever the scope says.
        default:
            return true;
    }
}

std::vector<Difference> differences(const Configuration& a, const Configuration& b,
                                    DiffScope scope) {
    std::vector<Difference> out;
    for (const schema::Leaf& leaf : schema::leaves()) {
        if (!scope.includes(leaf.section)) continue;
        const auto encodedA = schema::encode(leaf, a);
        const auto encodedB = schema::encode(leaf, b);
        // An unknown value is nothing to compare: unknownValues() names it.
        if (isNull(encodedA) || isNull(encodedB)) continue;
        std::string shownA = shownValue(encodedA);
        std::string shownB = shownValue(encodedB);
        // Values are compared as shown, not as JSON, so a Difference holds exactly the text that
        // differenceLine() prints.
        if (shownA != shownB) {
            out.push_back({leaf.path, std::move(shownA), std::move(shownB), leaf.section});
        }
    }
    return out;
}

std::string differenceLine(const Difference& difference) {
    return difference.path + ": " + difference.a + " → " + difference.b;
}

std::string settingCount(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " setting" : " settings");
}

std::string settingsDiffer(std::size_t count) {
    return settingCount(count) + (count == 1 ? " differs" : " differ");
}

}  // namespace kt730::config
