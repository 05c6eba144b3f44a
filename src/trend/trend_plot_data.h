#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace kt730::trend {

// A point of a drawn line: time in seconds since the epoch, and the value. A value that is not a
// number breaks the line there (a gap).
struct PlotPoint {
    double t = 0;
    double v = 0;
};

struct ValueRange {
    double low = 0;
    double high = 0;
};

// Every value the trend has polled, kept whole for export and recording, and thinned for drawing:
// a visible range is cut into pixel columns and each column gives only its least and greatest
// value, so a day at one round a second draws as a few thousand points whatever its length.
// Times only grow: a round is appended after the last one. The rounds form lines: a pause or a
// lost port between two rounds starts a new line, so the plot never joins them across it.
class TrendPlotData {
  public:
    explicit TrendPlotData(std::size_t seriesCount = 0);

    std::size_t seriesCount() const { return values_.size(); }
    std::size_t size() const { return times_.size(); }
    bool empty() const { return times_.empty(); }

    // Appends one round at `t` (seconds since the epoch): one value per series, NaN for a gap;
    // `marked` (empty, or one per series) flags values that differ from their twin. A round
    // whose time is before the last one, or whose counts do not match, is refused (false).
    bool append(double t, std::span<const double> values,
                std::span<const std::uint8_t> marked = {});
    void clear();
    // The next round appended starts a new line (the polling paused or the port was lost before
    // it); nothing while no round is held.
    void breakLine();
    // Whether `round` starts a line of its own after an earlier round.
    bool startsLine(std::size_t round) const;

    double time(std::size_t round) const { return times_[round]; }
    double value(std::size_t series, std::size_t round) const { return values_[series][round]; }
    bool marked(std::size_t series, std::size_t round) const { return marks_[series][round] != 0; }

    // The rounds with t0 <= time <= t1, as [first, last).
    std::pair<std::size_t, std::size_t> roundsIn(double t0, double t1) const;

    // The series' points in [t0, t1] thinned to `columns` columns: in each column its least and
    // greatest value in the order they came, with a break (NaN) before them where a gap comes
    // first in the column, after them where one comes later, and before a round that starts a
    // line (such a round begins a group of its own in its column).
    // `marks` gets one point per column that holds a marked value, at the first marked value.
    void decimate(std::size_t series, double t0, double t1, int columns,
                  std::vector<PlotPoint>& points, std::vector<PlotPoint>& marks) const;

    // The least and greatest value of the given series in [t0, t1]; none when all are gaps.
    std::optional<ValueRange> valueRange(std::span<const std::size_t> series, double t0,
                                         double t1) const;

    // The round nearest to `t`, if any.
    std::optional<std::size_t> roundNear(double t) const;

    // The bytes the held values take (their vectors' capacity).
    std::size_t heldBytes() const;

  private:
    std::vector<double> times_;
    std::vector<std::vector<double>> values_;
    std::vector<std::vector<std::uint8_t>> marks_;
    std::vector<std::size_t> lineStarts_;  // the rounds that start a new line, ascending
    bool breakPending_ = false;
};

}  // namespace kt730::trend
