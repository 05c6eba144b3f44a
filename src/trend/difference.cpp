#include "trend/difference.h"

#include <algorithm>
#include <cmath>

namespace kt730::trend {

namespace {

struct Bounds {
    double low = 0;
    double high = 0;
};

// What the module publishes over the scaled values [low, high]: their least and greatest
// published value.
Bounds publishedRange(ValueFormat format, double low, double high) {
    switch (format) {
        case ValueFormat::AbsFloatCdab: {
            const double a = std::fabs(low);
            const double b = std::fabs(high);
            // A span through 0 publishes 0 somewhere in it.
            const double least = (low <= 0 && high >= 0) ? 0.0 : std::min(a, b);
            return {publishedValue(format, least), publishedValue(format, std::max(a, b))};
        }
        case ValueFormat::Uint32Abcd:
        case ValueFormat::Uint32Cdab:
            // Unrounded: the count the module's rounding or cutting gives is allowed for below.
            return {std::max(low, 0.0), std::max(high, 0.0)};
        case ValueFormat::FloatAbcd:
        case ValueFormat::FloatCdab:
            break;
    }
    return {publishedValue(format, low), publishedValue(format, high)};
}

}  // namespace

bool modbusDiffers(double modbus, std::span<const double> hart, const SlotValues& slot,
                   Variable variable, const Tolerance& tolerance) {
    const ValueFormat format = slot.formats[static_cast<std::size_t>(variable)];
    const double factor = scaleFactor(slot.scaling, variable);
    bool anyNan = false;
    std::optional<Bounds> scaled;
    for (const double h : hart) {
        const double x = h * factor;
        if (std::isnan(x)) {
            anyNan = true;
        } else if (!scaled) {
            scaled = Bounds{x, x};
        } else {
            scaled->low = std::min(scaled->low, x);
            scaled->high = std::max(scaled->high, x);
        }
    }
    if (std::isnan(modbus)) return !anyNan;
    if (!scaled) return true;
    const Bounds published = publishedRange(format, scaled->low, scaled->high);
    if (published.low <= modbus && modbus <= published.high) return false;  // infinities too
    const double counts = isWholeNumber(format) ? 1.0 : 0.0;
    const auto near = [&](double e) {
        return std::isfinite(e) && std::fabs(modbus - e) <= tolerance.absolute +
                                                                tolerance.relative * std::fabs(e) +
                                                                counts;
    };
    return !near(published.low) && !near(published.high);
}

bool valuesDiffer(double hart, double modbus, const SlotValues& slot, Variable variable,
                  const Tolerance& tolerance) {
    const double one[] = {hart};
    return modbusDiffers(modbus, one, slot, variable, tolerance);
}

void HartHistory::add(Millis at, const Values& values) { readings_.push_back({at, values}); }

void HartHistory::around(Millis readAt, Variable variable, std::vector<double>& values) const {
    values.clear();
    const auto v = static_cast<std::size_t>(variable);
    const Millis from = readAt - age_;
    std::optional<double> before;
    std::optional<Millis> first;
    Millis last{0};
    for (const Reading& r : readings_) {
        const std::optional<double>& value = r.values[v];
        if (!value) continue;
        if (r.at < from) {
            before = value;
            continue;
        }
        if (!first) first = r.at;
        last = r.at;
        values.push_back(*value);
        if (r.at > readAt) break;  // the first after the read brackets it from above
    }
    if (before) {
        values.push_back(*before);
        return;
    }
    // The readings do not reach back as far as the copy may: before the first of them the value
    // is taken to have moved as fast as it moved over them.
    if (!first || last <= *first) return;
    std::optional<double> low;
    std::optional<double> high;
    for (const double x : values) {
        if (!std::isfinite(x)) continue;
        low = low ? std::min(*low, x) : x;
        high = high ? std::max(*high, x) : x;
    }
    if (!low) return;
    const double perMs = (*high - *low) / static_cast<double>((last - *first).count());
    const double reach = perMs * static_cast<double>((*first - from).count());
    values.push_back(*low - reach);
    values.push_back(*high + reach);
}

void HartHistory::forgetBefore(Millis readAt) {
    const Millis from = readAt - age_;
    while (readings_.size() >= 2 && readings_[1].at < from) readings_.pop_front();
}

}  // namespace kt730::trend
