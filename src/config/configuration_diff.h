#pragma once

// Where two configurations differ, value by value, named as the configuration file names them.

#include <cstddef>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "config/configuration_section.h"

namespace kt730::config {

// Which sections are compared. Everything but the production data by default: it names the unit and
// differs between any two modules. A writer that must not change the line it talks over, the
// factory calibration or the unit's name leaves them out (settingsOnly).
struct DiffScope {
    bool line = true;         // slave address, baud rates and parities
    bool calibration = true;  // the current outputs' 4 mA and 20 mA values
    bool production = false;  // serial number and inspector

    static constexpr DiffScope all() { return {true, true, true}; }
    static constexpr DiffScope settingsOnly() { return {false, false, false}; }
    bool includes(Section section) const;
};

struct Difference {
    std::string path;  // "devices[2].formats.variable_1"
    std::string a;     // the value as the file shows it: float_abcd, 19200, true, "01 03", ""
    std::string b;
    Section section;
    bool operator==(const Difference&) const = default;
};

// The values that differ, in file order. The header (read_at, tool_version, module) never does,
// and a value unknown on either side (null in a file: the production data, a custom meter's
// settings that the module's reply did not give) is not compared.
std::vector<Difference> differences(const Configuration& a, const Configuration& b,
                                    DiffScope scope = {});

// A value of the scope that is unknown in one configuration or both, so not compared.
struct UnknownValue {
    std::string path;  // "production.serial_number"; values unknown together as their group
    bool inA = false;
    bool inB = false;
};
std::vector<UnknownValue> unknownValues(const Configuration& a, const Configuration& b,
                                        DiffScope scope = {});

// "devices[2].formats.variable_1: float_abcd → uint32_abcd"
std::string differenceLine(const Difference& difference);

// A count of settings, singular for one: "1 setting", "3 settings".
std::string settingCount(std::size_t count);
// The same with its verb: "1 setting differs", "3 settings differ".
std::string settingsDiffer(std::size_t count);

}  // namespace kt730::config
