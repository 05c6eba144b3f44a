#pragma once

#include <array>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "link/clock.h"
#include "trend/trend_series.h"
#include "trend/value_decoding.h"

namespace kt730::trend {

// How far a Modbus value may lie from what the module would publish for a HART value and still
// agree with it: |Modbus value - published| <= absolute + relative × |published|, in the Modbus
// value's unit; a whole-number format allows one count more, as the module may round or cut.
struct Tolerance {
    double absolute = 0.01;
    double relative = 0.001;  // a share of the value: 0.001 is 0.1 %
};

// Whether `modbus` disagrees with the HART values `hart` (as the instrument gives them) that the
// module may have taken it from. It agrees when it lies between the least and the greatest of
// them as the module publishes them (scaled as the module scales `variable`, in the slot's
// format: the absolute value for AbsFloatCdab, none below 0 for a whole number), or within
// `tolerance` of either. A NaN agrees only where one of them is a NaN; with no number among them,
// a number disagrees.
bool modbusDiffers(double modbus, std::span<const double> hart, const SlotValues& slot,
                   Variable variable, const Tolerance& tolerance);

// The same with one HART value.
bool valuesDiffer(double hart, double modbus, const SlotValues& slot, Variable variable,
                  const Tolerance& tolerance);

// The HART readings a trend has taken lately, each with the time its reply came, to find which a
// Modbus value may have come from. The module republishes what it polled from the instrument once
// each polling interval, so its copy read at time t holds the instrument's value of some moment
// between t - `age` and t, where `age` is its polling interval and the time its own poll takes.
// A HART reading is taken after each Modbus read; the readings whose reply came in that span, the
// last one before it and the one after the Modbus read bracket the moment the copy was taken.
class HartHistory {
  public:
    using Values = std::array<std::optional<double>, kVariableCount>;

    explicit HartHistory(Millis age = Millis{0}) : age_(age) {}
    void setAge(Millis age) { age_ = age; }
    Millis age() const { return age_; }

    // A reading whose reply came at `at` (times only grow); an absent value is a gap.
    void add(Millis at, const Values& values);
    void clear() { readings_.clear(); }

    // The HART values of `variable` a Modbus value read at `readAt` may come from: those of the
    // readings from `readAt - age` on, the newest one before that, and the first after `readAt`
    // (the readings are kept until a newer one is older than `readAt - age`). Where none is as
    // old as `readAt - age` (the trend has just begun), the value is taken to have moved before
    // the first reading as fast as it moved over the readings since: the span they cover,
    // widened by that movement back to `readAt - age`.
    void around(Millis readAt, Variable variable, std::vector<double>& values) const;

    // Forgets what no Modbus value read from `readAt` on can come from.
    void forgetBefore(Millis readAt);

    std::size_t size() const { return readings_.size(); }

  private:
    struct Reading {
        Millis at;
        Values values;
    };
    Millis age_;
    std::deque<Reading> readings_;
};

}  // namespace kt730::trend
