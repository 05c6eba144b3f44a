/*
 * Keeps settings in a plain map that a test fills and inspects directly through values.
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "log/remembered_settings.h"

namespace kt730::testing {

// Settings in memory, as a test sets them up.
class FakeSettingsStore : public sessionlog::SettingsStore {
  public:
    std::optional<std::string> read(std::string_view key) const override {
        const auto found = values.find(std::string(key));
        // An absent key gives nullopt, which stays distinct from a key stored with an empty value.
        if (found == values.end()) return std::nullopt;
        return found->second;
    }
    void write(std::string_view key, std::string_view value) override {
        // A repeated key overwrites the earlier value.
        values[std::string(key)] = std::string(value);
    }
    std::map<std::string, std::string> values;
};

}  // namespace kt730::testing
