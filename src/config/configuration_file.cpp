/*
 * Converts a Configuration to and from the JSON configuration file, driven by the schema's leaf
 * list: each leaf gives its path as key and index steps, and its own encoding and decoding.
 * toJson() builds the tree leaf by leaf and throws if any value cannot be encoded. fromJson()
 * checks blankness, size, nesting and syntax, then format and version, then reads every leaf,
 * collecting all errors rather than stopping at the first, and warns about keys no leaf names. A
 * configuration is returned only when no error was found, so a partly read file never yields one.
 */
#include "config/configuration_file.h"

#include <cstddef>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

#include "config/bounded_json.h"
#include "config/configuration_schema.h"

namespace kt730::config {
namespace {

using schema::Json;
using schema::Leaf;
using schema::Step;

// A file full of unknown or twice-named keys is told with this many, and how many more.
constexpr std::size_t kListedLimit = 20;

// The format and version keys go in first; a leaf that fails to encode is reported and left out,
// so the tree is incomplete whenever errors is not empty.
Json write(const Configuration& configuration, std::vector<std::string>& errors) {
    Json root = Json::object();
    root["format"] = schema::kFormat;
    root["version"] = schema::kVersion;
    for (const Leaf& leaf : schema::leaves()) {
        auto value = schema::encode(leaf, configuration);
        if (const auto* error = std::get_if<std::string>(&value)) {
            errors.push_back(leaf.path + ": " + *error);
            continue;
        }
        Json* node = &root;
        for (std::size_t i = 0; i + 1 < leaf.steps.size(); ++i) {
            const Step& step = leaf.steps[i];
            // operator[] creates what is missing: an index step turns a null node into an array
            // padded with nulls up to that index, a key step turns it into an object. The last
            // step is always used as a key.
            node = step.index >= 0 ? &(*node)[static_cast<std::size_t>(step.index)]
                                   : &(*node)[step.key];
        }
        (*node)[leaf.steps.back().key] = std::move(std::get<Json>(value));
    }
    return root;
}

// The keys each object of the file may hold, by the object's path ("" for the top).
const std::map<std::string, std::set<std::string>>& knownKeys() {
    // Built once, on the first call. Each key step adds its key to the object named by the steps
    // before it, and index steps add nothing, so steps devices, [2], enabled give "" → devices and
    // "devices[2]" → enabled.
    static const auto known = [] {
        std::map<std::string, std::set<std::string>> out;
        out[""] = {"format", "version"};
        for (const Leaf& leaf : schema::leaves()) {
            const std::span<const Step> steps(leaf.steps);
            for (std::size_t i = 0; i < steps.size(); ++i) {
                if (steps[i].index < 0) out[schema::pathText(steps.first(i))].insert(steps[i].key);
            }
        }
        return out;
    }();
    return known;
}

void warnUnknownKeys(const Json& node, const std::string& path,
                     std::vector<std::string>& warnings) {
    // A path no leaf names, such as an array entry beyond the schema's count, is not searched, and
    // neither is a value that is not an object.
    const auto known = knownKeys().find(path);
    if (known == knownKeys().end() || !node.is_object()) return;
    for (const auto& [key, value] : node.items()) {
        if (!known->second.contains(key)) {
            warnings.push_back((path.empty() ? std::string("the top level") : path) +
                               ": unknown key " + schema::shown(Json(key)) + " is ignored");
            // The walk does not descend into an unknown key, so keys inside it raise no further
            // warnings.
            continue;
        }
        const std::string child = path.empty() ? key : path + "." + key;
        // Child paths are built in the form pathText() gives ("key.key[i]"), which the lookup in
        // knownKeys() depends on.
        if (value.is_object()) {
            warnUnknownKeys(value, child, warnings);
        } else if (value.is_array()) {
            for (std::size_t i = 0; i < value.size(); ++i) {
                warnUnknownKeys(value[i], child + "[" + std::to_string(i) + "]", warnings);
            }
        }
    }
}

std::string containerAllowed(const Step& next) {
    return next.index >= 0 ? "an array of " + std::to_string(next.count) + " entries" : "an object";
}

// Checks the format and version first: a file of another kind or a later version is not read
// key by key, as its keys may mean other things.
bool readHeader(const Json& root, std::vector<std::string>& errors) {
    const std::string format = "\"" + std::string(schema::kFormat) + "\"";
    const auto f = root.find("format");
    if (f == root.end()) {
        errors.push_back("format: missing (" + format + ")");
    } else if (*f != schema::kFormat) {
        errors.push_back("format: " + schema::shown(*f) + " is not " + format);
    }
    const std::string version = std::to_string(schema::kVersion);
    const auto v = root.find("version");
    if (v == root.end()) {
        errors.push_back("version: missing (" + version + ")");
    } else if (!v->is_number_integer()) {
        errors.push_back("version: " + schema::shown(*v) + " is not " + version);
    } else if (v->is_number_unsigned() ? v->get<std::uint64_t>() > schema::kVersion
                                       : v->get<std::int64_t>() > schema::kVersion) {
        errors.push_back("version: " + schema::shown(*v) + " is newer than this tool reads (" +
                         version + "); a later kt730-config reads it");
    } else if (*v != schema::kVersion) {
        errors.push_back("version: " + schema::shown(*v) + " is not " + version);
    }
    // The result is whether the list is empty, so the caller must pass a list with no earlier
    // errors, as fromJson() does.
    return errors.empty();
}

void readLeaves(const Json& root, Configuration& configuration, std::vector<std::string>& errors) {
    // Once a container is reported missing or misshapen, every later leaf under it is skipped, so
    // a missing devices array gives one error, not one per device leaf.
    std::set<std::string> failed;  // objects and arrays already reported, whose values are not
    for (const Leaf& leaf : schema::leaves()) {
        const std::span<const Step> steps(leaf.steps);
        const Json* node = &root;
        bool reached = true;
        for (std::size_t i = 0; reached && i + 1 < steps.size(); ++i) {
            const Step& step = steps[i];
            const Step& next = steps[i + 1];
            // The path up to and including this step, such as "devices[2]" for an index step.
            const std::string at = schema::pathText(steps.first(i + 1));
            if (failed.contains(at)) {
                reached = false;
                break;
            }
            const Json* child = nullptr;
            if (step.index >= 0) {
                child = &(*node)[static_cast<std::size_t>(step.index)];  // its size is checked
            } else if (const auto found = node->find(step.key); found != node->end()) {
                child = &*found;
            } else {
                errors.push_back(at + ": missing (" + containerAllowed(next) + ")");
                failed.insert(at);
                reached = false;
                break;
            }
            std::string problem;
            // The next step decides what the child must be: an object before a key, an array of
            // exactly next.count entries before an index. An array of 4 where 5 are expected gives
            // "at: 4 entries, not 5".
            if (next.index < 0 && !child->is_object()) {
                problem = schema::shown(*child) + " is not " + containerAllowed(next);
            } else if (next.index >= 0 && !child->is_array()) {
                problem = schema::shown(*child) + " is not " + containerAllowed(next);
            } else if (next.index >= 0 && child->size() != static_cast<std::size_t>(next.count)) {
                problem =
                    std::to_string(child->size()) + " entries, not " + std::to_string(next.count);
            }
            if (!problem.empty()) {
                errors.push_back(at + ": " + problem);
                failed.insert(at);
                reached = false;
                break;
            }
            node = child;
        }
        if (!reached) continue;
        // decode() fills the leaf's field of configuration and returns a non-empty text when the
        // value does not fit the leaf.
        const auto found = node->find(steps.back().key);
        if (found == node->end()) {
            errors.push_back(leaf.path + ": missing (" + schema::allowed(leaf) + ")");
            continue;
        }
        if (std::string error = schema::decode(leaf, *found, configuration); !error.empty()) {
            errors.push_back(leaf.path + ": " + error);
        }
    }
}

// Keeps the first kListedLimit messages and says how many more there were.
void limitList(std::vector<std::string>& list, const std::string& what) {
    // A list of up to kListedLimit + 1 messages is kept whole, as replacing one message with "and
    // 1 more" saves nothing; 25 messages become 20 and "and 5 more …".
    if (list.size() <= kListedLimit + 1) return;
    const std::size_t more = list.size() - kListedLimit;
    list.resize(kListedLimit);
    list.push_back("and " + std::to_string(more) + " more " + what);
}

bool blank(std::string_view text) {
    // Only spaces, tabs, carriage returns and line feeds count, and an empty text is blank too.
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

std::string toJson(const Configuration& configuration) {
    std::vector<std::string> errors;
    const Json root = write(configuration, errors);
    if (!errors.empty()) {
        std::string message = "the configuration holds values the module cannot hold:";
        for (const std::string& error : errors) message += "\n" + error;
        throw std::invalid_argument(message);
    }
    // Two-space indentation, non-ASCII text written as UTF-8 rather than escaped, and invalid
    // UTF-8 replaced instead of throwing; the file ends with a line end.
    return root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Runs the same encoding as toJson() and drops the tree, so it lists exactly the errors toJson()
// would throw with.
std::vector<std::string> configurationErrors(const Configuration& configuration) {
    std::vector<std::string> errors;
    write(configuration, errors);
    return errors;
}

std::string fileTooLargeMessage() {
    // Integer division, so the limit is shown rounded down to whole KiB.
    return "the file is larger than " + std::to_string(kFileSizeLimit / 1024) +
           " KiB, far more than a configuration file holds; it is not read";
}

FileReading fromJson(std::string_view text) {
    FileReading reading;
    // Blankness is checked before size and size before parsing, so an oversized file is never
    // parsed; depth is reported before any syntax error.
    if (blank(text)) {
        reading.errors.push_back("the file is empty");
        return reading;
    }
    if (text.size() > kFileSizeLimit) {
        reading.errors.push_back(fileTooLargeMessage());
        return reading;
    }
    JsonReading json = readBoundedJson(text, kNestingLimit);
    if (json.tooDeep) {
        reading.errors.push_back("the file nests objects and arrays more than " +
                                 std::to_string(kNestingLimit) +
                                 " levels deep, far more than a configuration file does; it is "
                                 "not read");
        return reading;
    }
    if (!json.error.empty()) {
        reading.errors.push_back("the file is not JSON: " + json.error);
        return reading;
    }
    const Json& root = json.root;
    if (!root.is_object()) {
        reading.errors.push_back("the file holds " + schema::shown(root) + ", not an object");
        return reading;
    }
    if (!readHeader(root, reading.errors)) return reading;
    // Duplicate keys are reported only once the header has passed, and reading goes on, so every
    // other problem is listed too.
    for (const std::string& at : json.duplicates) {
        reading.errors.push_back(at + ": named twice in one object; a key appears once");
    }
    // At this point the list holds only the duplicate-key errors, since readHeader() succeeded
    // with it empty.
    limitList(reading.errors, "keys named twice");
    Configuration configuration;
    readLeaves(root, configuration, reading.errors);
    // Unknown keys are warned about even when errors were found.
    warnUnknownKeys(root, "", reading.warnings);
    limitList(reading.warnings, "unknown keys are ignored");
    if (reading.errors.empty()) reading.configuration = std::move(configuration);
    return reading;
}

}  // namespace kt730::config
