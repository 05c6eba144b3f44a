#include "config/bounded_json.h"

#include <unordered_map>
#include <utility>

namespace kt730::config {

namespace {

using schema::Json;
using schema::Step;

constexpr std::size_t kParseMessageLimit = 160;
// Where a key is named twice deep inside what the layout does not hold, its path is cut.
constexpr std::size_t kPathLimit = 120;

// The parser's own words, without its prefix, in plain ASCII and of bounded length: the bytes it
// quotes from the text may be anything.
std::string parserMessage(std::string text) {
    if (const auto end = text.find("] ");
        text.starts_with("[json.exception.") && end != std::string::npos) {
        text.erase(0, end + 2);
    }
    if (text.starts_with("parse error ")) text.erase(0, 12);
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
    }
    if (text.size() > kParseMessageLimit) text = text.substr(0, kParseMessageLimit) + "...";
    return text;
}

// Builds the value as the parser reads it, one event at a time, with no recursion. The library's
// own builder looks a key up in an ordered object by walking its keys and, with a callback, walks
// a container's entries again at each of its children's ends: time that grows with the square of
// an object's size. Here each object keeps an index of its keys.
class Builder final : public nlohmann::json_sax<Json> {
  public:
    Builder(JsonReading& reading, int nestingLimit) : reading_(reading), limit_(nestingLimit) {}

    bool tooDeep() const { return tooDeep_; }

    bool null() override { return put(Json()); }
    bool boolean(bool value) override { return put(Json(value)); }
    bool number_integer(number_integer_t value) override { return put(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return put(Json(value)); }
    bool number_float(number_float_t value, const string_t& /*text*/) override {
        return put(Json(value));
    }
    bool string(string_t& value) override { return put(Json(std::move(value))); }
    bool binary(binary_t& value) override { return put(Json(std::move(value))); }

    bool start_object(std::size_t /*elements*/) override { return open(Json::value_t::object); }
    bool start_array(std::size_t /*elements*/) override { return open(Json::value_t::array); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& key) override {
        Frame& frame = frames_.back();
        auto& entries =
            static_cast<Json::object_t::Container&>(frame.node->get_ref<Json::object_t&>());
        const auto [known, added] = frame.keys.try_emplace(key, entries.size());
        frame.key = key;
        if (added) {
            entries.emplace_back(std::move(key), Json());
            target_ = &entries.back().second;
        } else {
            // The last of two equal keys counts, as with the parser's own builder.
            target_ = &entries[known->second].second;
            std::string at = path();
            if (at.size() > kPathLimit) at = at.substr(0, kPathLimit) + "...";
            reading_.duplicates.push_back(std::move(at));
        }
        return true;
    }

    bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                     const nlohmann::detail::exception& error) override {
        reading_.error = parserMessage(error.what());
        return false;
    }

  private:
    struct Frame {
        Json* node;
        std::string key;                                    // an object's key being read
        std::unordered_map<std::string, std::size_t> keys;  // where each key's value is
    };

    Json* place(Json value) {
        if (frames_.empty()) {
            reading_.root = std::move(value);
            return &reading_.root;
        }
        Json& parent = *frames_.back().node;
        if (parent.is_array()) {
            auto& entries = parent.get_ref<Json::array_t&>();
            entries.push_back(std::move(value));
            return &entries.back();
        }
        *target_ = std::move(value);
        return target_;
    }

    bool put(Json value) {
        place(std::move(value));
        return true;
    }

    bool open(Json::value_t type) {
        if (frames_.size() >= static_cast<std::size_t>(limit_)) {
            tooDeep_ = true;
            return false;
        }
        frames_.push_back({place(Json(type)), {}, {}});
        return true;
    }

    bool close() {
        frames_.pop_back();
        return true;
    }

    std::string path() const {
        std::vector<Step> steps;
        for (const Frame& frame : frames_) {
            if (frame.node->is_array()) {
                steps.push_back({"", static_cast<int>(frame.node->size()) - 1, 0});
            } else {
                steps.push_back({frame.key, -1, 0});
            }
        }
        return schema::pathText(steps);
    }

    JsonReading& reading_;
    int limit_;
    bool tooDeep_ = false;
    std::vector<Frame> frames_;
    Json* target_ = nullptr;  // where an object's next value goes
};

}  // namespace

JsonReading readBoundedJson(std::string_view text, int nestingLimit) {
    JsonReading reading;
    Builder builder(reading, nestingLimit);
    if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
        reading.tooDeep = builder.tooDeep();
        if (!reading.tooDeep && reading.error.empty()) reading.error = "the text ends too early";
        reading.root = Json();
        reading.duplicates.clear();
    }
    return reading;
}

}  // namespace kt730::config
