#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kt730::trend {

// Where a series' values come from: the instrument itself through the module's transparent mode
// (HART command 3), or the module's holding registers of the device slot (a Modbus RTU read).
enum class Source { Hart, Modbus };

// The five values a device slot publishes: the loop current and the four dynamic variables.
enum class Variable { Current, PV, SV, TV, QV };

inline constexpr int kVariableCount = 5;

// "Current", "PV", "SV", "TV", "QV".
std::string_view variableName(Variable variable);
// "HART", "Modbus".
std::string_view sourceName(Source source);

// One plotted and recorded series.
struct SeriesInfo {
    Variable variable = Variable::PV;
    Source source = Source::Hart;
    std::string unit;  // "mA", "m3/h"; empty until the instrument has named it
};

// One round of requests: one value per series, in the order of the trend's series list; a
// failed read (a time-out, a garbled reply) is an empty value, a gap in the series.
struct Round {
    std::chrono::system_clock::time_point at;
    std::vector<std::optional<double>> values;
    // Per variable (indexed by Variable): whether its HART and Modbus values differ beyond the
    // engineer's tolerance in this round.
    std::vector<bool> differs;
};

}  // namespace kt730::trend
