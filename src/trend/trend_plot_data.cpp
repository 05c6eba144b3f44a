/*
 * Keeps every polled round as parallel vectors: one of times, and per series one of values and one
 * of difference flags, plus a sorted list of the rounds where a new line begins. append accepts
 * rounds only in nondecreasing time and turns a break that breakLine left pending into a line
 * start; clear gives all memory back. Every query finds its rounds by binary search over the
 * times. decimate thins one series for drawing and puts NaN points where the line must break,
 * valueRange serves autoscaling, and roundNear serves the cursor.
 */
#include "trend/trend_plot_data.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kt730::trend {

namespace {

// A NaN value in a PlotPoint breaks the drawn line at that point.
constexpr double kGap = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TrendPlotData::TrendPlotData(std::size_t seriesCount) : values_(seriesCount), marks_(seriesCount) {}

bool TrendPlotData::append(double t, std::span<const double> values,
                           std::span<const std::uint8_t> marked) {
    // An equal time is accepted but an earlier one is not: after t=5, a round at 5 is kept and one
    // at 4 is refused. A NaN or infinite time is refused as well.
    if (values.size() != values_.size() || (!marked.empty() && marked.size() != values_.size()) ||
        !std::isfinite(t) || (!times_.empty() && t < times_.back())) {
        return false;
    }
    // The new round's index is taken before the push, and indices only grow, so lineStarts_ stays
    // ascending as startsLine's binary search needs.
    if (breakPending_) lineStarts_.push_back(times_.size());
    breakPending_ = false;
    times_.push_back(t);
    for (std::size_t s = 0; s < values_.size(); ++s) {
        values_[s].push_back(values[s]);
        // Any nonzero flag is stored as 1; with no flags given, every value is stored unmarked.
        marks_[s].push_back(!marked.empty() && marked[s] != 0 ? 1 : 0);
    }
    return true;
}

void TrendPlotData::clear() {
    // Given back, not kept: a cleared day of values is memory the engineer expects freed.
    std::vector<double>().swap(times_);
    for (auto& v : values_) std::vector<double>().swap(v);
    for (auto& m : marks_) std::vector<std::uint8_t>().swap(m);
    std::vector<std::size_t>().swap(lineStarts_);
    breakPending_ = false;
}

void TrendPlotData::breakLine() {
    // With nothing held there is no earlier round to part from, so the first round never starts a
    // line.
    if (!times_.empty()) breakPending_ = true;
}

bool TrendPlotData::startsLine(std::size_t round) const {
    return std::binary_search(lineStarts_.begin(), lineStarts_.end(), round);
}

std::pair<std::size_t, std::size_t> TrendPlotData::roundsIn(double t0, double t1) const {
    const auto first = std::lower_bound(times_.begin(), times_.end(), t0);
    const auto last = std::upper_bound(first, times_.end(), t1);
    return {static_cast<std::size_t>(first - times_.begin()),
            static_cast<std::size_t>(last - times_.begin())};
}

void TrendPlotData::decimate(std::size_t series, double t0, double t1, int columns,
                             std::vector<PlotPoint>& points, std::vector<PlotPoint>& marks) const {
    points.clear();
    marks.clear();
    // Each refusal leaves both outputs empty, including a window with t1 <= t0.
    if (series >= values_.size() || times_.empty() || !(t1 > t0) || columns <= 0) return;
    const std::vector<double>& values = values_[series];
    const std::vector<std::uint8_t>& flags = marks_[series];
    auto [first, last] = roundsIn(t0, t1);
    // The rounds are visited in order: the next line start is found by walking, not searching.
    auto nextStart = std::lower_bound(lineStarts_.begin(), lineStarts_.end(), first);
    // The rounds just outside the range too, so that the line runs on to the plot's edges.
    if (first > 0) {
        points.push_back({times_[first - 1], values[first - 1]});
    }
    // Worked example: t0=0, t1=10 and 5 columns give a width of 2, so a round at t=3 falls in
    // column 1 and one at t=4 in column 2.
    const double width = (t1 - t0) / columns;
    const auto columnOf = [&](std::size_t round) {
        // A round exactly at t1 gets column == columns and so forms a group of its own.
        return static_cast<long long>((times_[round] - t0) / width);
    };
    std::size_t i = first;
    while (i < last) {
        const long long column = columnOf(i);
        const bool lineStart = nextStart != lineStarts_.end() && *nextStart == i;
        if (lineStart) ++nextStart;
        // A group ends at its column's end or where the next line starts.
        const std::size_t stop =
            nextStart != lineStarts_.end() && *nextStart < last ? *nextStart : last;
        // `last` serves as "none yet" for each of these indices, because it is never a round
        // inside the group.
        std::size_t low = last;
        std::size_t high = last;
        std::size_t marked = last;
        std::size_t gapFirst = last;  // a gap before the group's first value
        bool gapAfter = false;        // a gap after one of its values
        std::size_t end = i;
        for (; end < stop && columnOf(end) == column; ++end) {
            const double v = values[end];
            if (std::isnan(v)) {
                if (low == last) {
                    if (gapFirst == last) gapFirst = end;
                } else {
                    gapAfter = true;
                }
                continue;
            }
            // The strict comparisons keep the earliest of equal least or greatest values.
            if (low == last || v < values[low]) low = end;
            if (high == last || v > values[high]) high = end;
            if (marked == last && flags[end] != 0) marked = end;
        }
        if (lineStart) points.push_back({times_[i], kGap});
        if (low == last) {
            if (gapFirst != last) points.push_back({times_[end - 1], kGap});  // gaps only
        } else {
            if (gapFirst != last) points.push_back({times_[gapFirst], kGap});
            // The two extremes are pushed in time order: a minimum at round 7 and a maximum at
            // round 5 push round 5 first.
            const std::size_t a = std::min(low, high);
            const std::size_t b = std::max(low, high);
            points.push_back({times_[a], values[a]});
            if (b != a) points.push_back({times_[b], values[b]});
            if (gapAfter) points.push_back({times_[end - 1], kGap});
        }
        // Only a number can be marked here, because NaN rounds skip the flag test above.
        if (marked != last) marks.push_back({times_[marked], values[marked]});
        i = end;
    }
    // Every line start inside the range has already been consumed, so nextStart can only point at
    // or beyond `last` here.
    if (last < times_.size()) {
        // The round just after the range starts a line, so the break is drawn before it as well.
        if (nextStart != lineStarts_.end() && *nextStart == last) {
            points.push_back({times_[last], kGap});
        }
        points.push_back({times_[last], values[last]});
    }
}

std::optional<ValueRange> TrendPlotData::valueRange(std::span<const std::size_t> series, double t0,
                                                    double t1) const {
    const auto [first, last] = roundsIn(t0, t1);
    std::optional<ValueRange> range;
    for (std::size_t s : series) {
        if (s >= values_.size()) continue;
        const std::vector<double>& values = values_[s];
        for (std::size_t i = first; i < last; ++i) {
            const double v = values[i];
            // Gaps add nothing; when every value is a gap the result stays empty.
            if (std::isnan(v)) continue;
            if (!range) {
                range = ValueRange{v, v};
            } else {
                range->low = std::min(range->low, v);
                range->high = std::max(range->high, v);
            }
        }
    }
    return range;
}

std::optional<std::size_t> TrendPlotData::roundNear(double t) const {
    if (times_.empty()) return std::nullopt;
    const auto after = std::lower_bound(times_.begin(), times_.end(), t);
    // A time before the first round gives round 0, and one past the newest gives the last round.
    if (after == times_.begin()) return 0;
    if (after == times_.end()) return times_.size() - 1;
    const auto before = after - 1;
    // A tie goes to the earlier round: with times 10 and 12, t=11 gives the round at 10.
    const auto nearest = (t - *before) <= (*after - t) ? before : after;
    return static_cast<std::size_t>(nearest - times_.begin());
}

std::size_t TrendPlotData::heldBytes() const {
    std::size_t bytes = times_.capacity() * sizeof(double);
    for (const auto& v : values_) bytes += v.capacity() * sizeof(double);
    // Mark flags take one byte each, so their capacity is already a byte count.
    for (const auto& m : marks_) bytes += m.capacity();
    bytes += lineStarts_.capacity() * sizeof(std::size_t);
    return bytes;
}

}  // namespace kt730::trend
