#pragma once

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QSize>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "trend/trend_plot_data.h"

namespace kt730::trend {

// How one series is drawn and named in the legend.
struct PlotSeriesStyle {
    QString name;   // "PV (HART) [m3/h]"
    QColor colour;  // none (invalid): the palette's text colour, black on light, white on dark
    Qt::PenStyle line = Qt::SolidLine;
};

// The trend's plot, kept behind this small interface so that the library that draws it can
// change: it draws the series of a TrendPlotData thinned to its pixel columns, follows the newest
// values or holds where the engineer scrolled, scales each axis to the values in view or where
// the engineer zoomed, and reads the values at a cursor. Everything it shows is worked out here;
// a backend only puts points, ranges and a cursor line on the screen and reports the engineer's
// drags, wheel turns, rectangles and clicks.
class TrendPlot : public QWidget {
    Q_OBJECT
  public:
    // Seconds of the time axis at start while following the newest values; while fewer are held,
    // the axis fits what is held (from the first round to the newest, a second at least).
    static constexpr double kDefaultSpan = 600;

    explicit TrendPlot(const TrendPlotData& plotted, QWidget* parent = nullptr);

    // The series, one per series of the data, in its order.
    void setSeries(std::vector<PlotSeriesStyle> styles);
    const std::vector<PlotSeriesStyle>& series() const { return styles_; }
    void setSeriesName(std::size_t series, const QString& name);

    // Draws the data again (a round was appended, or the data cleared).
    void refresh();

    // The time axis: following the newest values with `span` seconds in view (or what is held
    // when that is less), or held.
    bool following() const { return following_; }
    void setFollowing(bool on);
    double span() const { return span_; }
    void setTimeRange(double t0, double t1);  // holds there
    double timeFrom() const { return t0_; }
    double timeTo() const { return t1_; }
    // Narrows (factor < 1) or widens the time axis about `at`; while following, about the
    // newest values, and it goes on following.
    void zoomTime(double factor, std::optional<double> at = std::nullopt);

    // The value axis: scaled to the values in view, or held where the engineer zoomed.
    bool autoscaling() const { return autoscale_; }
    void setAutoscaling(bool on);
    void setValueRange(double low, double high);
    double valueLow() const { return low_; }
    double valueHigh() const { return high_; }

    // Zooms both axes to a rectangle; both then hold.
    void zoomTo(double t0, double t1, double low, double high);
    // A drag with the left button draws a zoom rectangle instead of moving the view.
    virtual void setRectangleZoom(bool on) = 0;

    // The cursor: a time whose values are read out, or none.
    void setCursorAt(std::optional<double> t);
    std::optional<double> cursorAt() const { return cursor_; }
    // The values at the cursor: the round nearest to it, one line per series.
    QString cursorText() const;

    // What is on screen now, drawn into an image of `size` (the widget's size when empty).
    virtual QImage renderImage(QSize size = {}) = 0;

    // The colours that read on a light and on a dark desktop alike: a series' own colour, or the
    // palette's text colour where it has none; the difference marks' red and the red of a
    // problem said in text, each a shade that stands out from the palette's background.
    static QColor seriesColour(const PlotSeriesStyle& style, const QPalette& palette);
    static QColor markColour(const QPalette& palette);
    static QColor problemTextColour(const QPalette& palette);

  signals:
    // The engineer moved or zoomed the view, which may have stopped following or autoscaling.
    void viewChanged();
    void cursorMoved();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

    // What a backend does.
    virtual void showSeries(const std::vector<PlotSeriesStyle>& styles) = 0;
    virtual void showPoints(std::size_t series, const std::vector<PlotPoint>& points) = 0;
    virtual void showMarks(const std::vector<PlotPoint>& marks) = 0;
    virtual void showRanges(double t0, double t1, double low, double high) = 0;
    virtual void showCursor(std::optional<double> t) = 0;
    virtual void draw() = 0;
    virtual int plotColumns() const = 0;  // the plot area's width in pixels

    // What a backend reports: the engineer moved the time axis or the value axis (a drag or the
    // wheel), or clicked at a time.
    void userMovedTime(double t0, double t1);
    void userMovedValues(double low, double high);
    void userClickedAt(double t) { setCursorAt(t); }

  private:
    void placeTimeAxis();
    void scaleValueAxis();

    const TrendPlotData& data_;
    std::vector<PlotSeriesStyle> styles_;
    bool following_ = true;
    bool autoscale_ = true;
    double span_ = kDefaultSpan;
    double t0_ = 0;
    double t1_ = kDefaultSpan;
    double low_ = 0;
    double high_ = 1;
    std::optional<double> cursor_;
    std::vector<PlotPoint> points_;  // kept between draws: no allocation per round
    std::vector<PlotPoint> marks_;
    std::vector<PlotPoint> allMarks_;
};

// The plot on the library loaded from its module (trend/loaded_plot.h), which this loads first if
// it has not; a module that cannot be loaded throws std::runtime_error with loadTrendPlot()'s
// message, so a caller that must not fail asks loadTrendPlot() first.
TrendPlot* makeTrendPlot(const TrendPlotData& plotted, QWidget* parent = nullptr);

}  // namespace kt730::trend
