#include "trend/trend_plot.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace kt730::trend {

namespace {

// The time axis never narrows below a second nor widens beyond a month.
constexpr double kLeastSpan = 1;
constexpr double kGreatestSpan = 31 * 24 * 3600.0;
// Room above and below the values in view when the value axis scales itself.
constexpr double kValueMargin = 0.05;

double nowSeconds() { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

}  // namespace

TrendPlot::TrendPlot(const TrendPlotData& plotted, QWidget* parent)
    : QWidget(parent), data_(plotted) {
    t1_ = nowSeconds();
    t0_ = t1_ - span_;
}

void TrendPlot::setSeries(std::vector<PlotSeriesStyle> styles) {
    styles_ = std::move(styles);
    showSeries(styles_);
    refresh();
}

void TrendPlot::setSeriesName(std::size_t series, const QString& name) {
    if (series >= styles_.size() || styles_[series].name == name) return;
    styles_[series].name = name;
    showSeries(styles_);
    refresh();
}

void TrendPlot::refresh() {
    placeTimeAxis();
    scaleValueAxis();
    const int columns = std::max(plotColumns(), 1);
    allMarks_.clear();
    for (std::size_t s = 0; s < styles_.size() && s < data_.seriesCount(); ++s) {
        data_.decimate(s, t0_, t1_, columns, points_, marks_);
        showPoints(s, points_);
        allMarks_.insert(allMarks_.end(), marks_.begin(), marks_.end());
    }
    std::sort(allMarks_.begin(), allMarks_.end(),
              [](const PlotPoint& a, const PlotPoint& b) { return a.t < b.t; });
    showMarks(allMarks_);
    showRanges(t0_, t1_, low_, high_);
    showCursor(cursor_);
    draw();
}

void TrendPlot::placeTimeAxis() {
    if (!following_) return;
    if (data_.empty()) {
        t1_ = nowSeconds();
        t0_ = t1_ - span_;
        return;
    }
    // The newest `span_` seconds, but no further back than the first round held: the axis fits
    // the data, never an empty stretch before it.
    t1_ = data_.time(data_.size() - 1);
    t0_ = std::max(t1_ - span_, data_.time(0));
    if (t1_ - t0_ < kLeastSpan) t0_ = t1_ - kLeastSpan;
}

void TrendPlot::scaleValueAxis() {
    if (!autoscale_) return;
    std::vector<std::size_t> all(std::min(styles_.size(), data_.seriesCount()));
    std::iota(all.begin(), all.end(), std::size_t{0});
    const std::optional<ValueRange> range = data_.valueRange(all, t0_, t1_);
    if (!range) return;  // nothing in view: the axis stays where it was
    double margin = (range->high - range->low) * kValueMargin;
    if (margin <= 0) margin = std::max(std::abs(range->high) * kValueMargin, 0.5);
    low_ = range->low - margin;
    high_ = range->high + margin;
}

void TrendPlot::setFollowing(bool on) {
    if (following_ == on) return;
    following_ = on;
    if (on) span_ = std::clamp(t1_ - t0_, kLeastSpan, kGreatestSpan);
    refresh();
    emit viewChanged();
}

void TrendPlot::setTimeRange(double t0, double t1) {
    if (!(t1 > t0)) return;
    following_ = false;
    t0_ = t0;
    t1_ = t1;
    refresh();
    emit viewChanged();
}

void TrendPlot::zoomTime(double factor, std::optional<double> at) {
    if (!(factor > 0)) return;
    if (following_) {
        span_ = std::clamp(span_ * factor, kLeastSpan, kGreatestSpan);
    } else {
        const double width = std::clamp((t1_ - t0_) * factor, kLeastSpan, kGreatestSpan);
        const double centre = at.value_or((t0_ + t1_) / 2);
        const double share = (t1_ > t0_) ? (centre - t0_) / (t1_ - t0_) : 0.5;
        t0_ = centre - width * share;
        t1_ = t0_ + width;
    }
    refresh();
    emit viewChanged();
}

void TrendPlot::setAutoscaling(bool on) {
    if (autoscale_ == on) return;
    autoscale_ = on;
    refresh();
    emit viewChanged();
}

void TrendPlot::setValueRange(double low, double high) {
    if (!(high > low)) return;
    autoscale_ = false;
    low_ = low;
    high_ = high;
    refresh();
    emit viewChanged();
}

void TrendPlot::zoomTo(double t0, double t1, double low, double high) {
    if (!(t1 > t0) || !(high > low)) return;
    following_ = false;
    autoscale_ = false;
    t0_ = t0;
    t1_ = t1;
    low_ = low;
    high_ = high;
    refresh();
    emit viewChanged();
}

void TrendPlot::userMovedTime(double t0, double t1) {
    if (!(t1 > t0) || (t0 == t0_ && t1 == t1_)) return;
    const double width = t1 - t0;
    // A wheel turn changes the width and goes on following; a drag keeps it and holds there.
    if (following_ && std::abs(width - (t1_ - t0_)) > 1e-6 * width) {
        span_ = std::clamp(width, kLeastSpan, kGreatestSpan);
    } else {
        following_ = false;
        t0_ = t0;
        t1_ = t1;
    }
    refresh();
    emit viewChanged();
}

void TrendPlot::userMovedValues(double low, double high) {
    if (!(high > low) || (low == low_ && high == high_)) return;
    autoscale_ = false;
    low_ = low;
    high_ = high;
    refresh();
    emit viewChanged();
}

void TrendPlot::setCursorAt(std::optional<double> t) {
    cursor_ = t;
    showCursor(cursor_);
    draw();
    emit cursorMoved();
}

QString TrendPlot::cursorText() const {
    if (!cursor_) return {};
    const std::optional<std::size_t> round = data_.roundNear(*cursor_);
    if (!round) return {};
    const auto ms = static_cast<qint64>(std::llround(data_.time(*round) * 1000));
    QStringList parts;
    parts << QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    for (std::size_t s = 0; s < styles_.size() && s < data_.seriesCount(); ++s) {
        const double v = data_.value(s, *round);
        parts << styles_[s].name + QStringLiteral(": ") +
                     (std::isnan(v) ? QStringLiteral("no value") : QString::number(v, 'g', 7));
    }
    return parts.join(QStringLiteral("   "));
}

}  // namespace kt730::trend
