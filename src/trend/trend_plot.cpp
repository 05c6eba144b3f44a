#include "trend/trend_plot.h"

#include <QDateTime>
#include <QKeyEvent>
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
// A key's zoom (the time axis halves) and move (a quarter of it).
constexpr double kKeyZoom = 0.5;
constexpr double kKeyStep = 0.25;

double nowSeconds() { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

// A line's least contrast to the plot's ground, and the step its lightness takes to reach it.
constexpr double kLeastLineContrast = 3.0;
constexpr float kLightnessStep = 0.02F;

// The contrast ratio of two colours, 1 to 21, as WCAG defines it.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a) + 0.05;
    const double lb = luminance(b) + 0.05;
    return la > lb ? la / lb : lb / la;
}

// Whether the palette's background `role` is dark: a dark desktop.
bool dark(const QPalette& palette, QPalette::ColorRole role) {
    return palette.color(role).lightnessF() < 0.5;
}

}  // namespace

QColor TrendPlot::seriesColour(const PlotSeriesStyle& style, const QPalette& palette) {
    if (!style.colour.isValid()) return palette.color(QPalette::Text);
    // The series' hue, made lighter on a dark ground and darker on a light one until the line
    // stands out from it (3:1, as a graphic must).
    const QColor ground = palette.color(QPalette::Base);
    const bool lighten = dark(palette, QPalette::Base);
    float hue = 0;
    float saturation = 0;
    float lightness = 0;
    style.colour.getHslF(&hue, &saturation, &lightness);
    QColor colour = style.colour;
    while (contrast(colour, ground) < kLeastLineContrast && lightness > 0 && lightness < 1) {
        lightness =
            std::clamp(lightness + (lighten ? kLightnessStep : -kLightnessStep), 0.0F, 1.0F);
        colour = QColor::fromHslF(hue, saturation, lightness);
    }
    return colour;
}

QColor TrendPlot::markColour(const QPalette& palette) {
    // Pure red has a contrast of 4:1 on white; on a dark ground a lighter red stands out more.
    return dark(palette, QPalette::Base) ? QColor(0xff, 0x55, 0x55) : QColor(0xe0, 0x00, 0x00);
}

QColor TrendPlot::problemTextColour(const QPalette& palette) {
    // Text needs more contrast than a mark: a dark red on light, a pale red on dark (both above
    // 4.5:1 on the usual window backgrounds).
    return dark(palette, QPalette::Window) ? QColor(0xff, 0x8a, 0x80) : QColor(0xb0, 0x00, 0x00);
}

TrendPlot::TrendPlot(const TrendPlotData& plotted, QWidget* parent)
    : QWidget(parent), data_(plotted) {
    t1_ = nowSeconds();
    t0_ = t1_ - span_;
    // Tab reaches the plot, and its keys zoom and move it without a mouse.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Trend plot"));
    setAccessibleDescription(
        tr("The polled values over time. Keys: + and - zoom the time axis, Left and "
           "Right move it back and forth, Home follows the newest values again"));
}

void TrendPlot::keyPressEvent(QKeyEvent* event) {
    const double width = t1_ - t0_;
    switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            zoomTime(kKeyZoom);
            break;
        case Qt::Key_Minus:
            zoomTime(1 / kKeyZoom);
            break;
        case Qt::Key_Left:
            setTimeRange(t0_ - width * kKeyStep, t1_ - width * kKeyStep);
            break;
        case Qt::Key_Right:
            setTimeRange(t0_ + width * kKeyStep, t1_ + width * kKeyStep);
            break;
        case Qt::Key_Home:
        case Qt::Key_End:
            setFollowing(true);
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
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
        parts << tr("%1: %2", "a series' name and its value at the cursor")
                     .arg(styles_[s].name,
                          std::isnan(v) ? tr("no value") : QString::number(v, 'g', 7));
    }
    return parts.join(QStringLiteral("   "));
}

}  // namespace kt730::trend
