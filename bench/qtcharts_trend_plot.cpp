// The trend's plot drawn by Qt Charts, for the plot benchmark only: the same interface as the
// program's plot, so that both libraries draw the same thinned points.
#include "qtcharts_trend_plot.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>

namespace kt730::trend {

namespace {

// Hands the styles, point lists, marks and ranges it is given to Qt Charts: line series plus one
// scatter series of marks, all attached to a date-time axis below and a value axis at the left.
class QtChartsTrendPlot final : public TrendPlot {
  public:
    QtChartsTrendPlot(const TrendPlotData& plotted, QWidget* parent)
        : TrendPlot(plotted, parent), chart_(new QChart), view_(new QChartView(chart_, this)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view_);
        // Without animation a replaced series is drawn in its final state at once, so a repaint
        // shows the points just given.
        chart_->setAnimationOptions(QChart::NoAnimation);
        time_ = new QDateTimeAxis;
        time_->setFormat(QStringLiteral("hh:mm:ss"));
        values_ = new QValueAxis;
        chart_->addAxis(time_, Qt::AlignBottom);
        chart_->addAxis(values_, Qt::AlignLeft);
        marks_ = new QScatterSeries;
        marks_->setName(QStringLiteral("Differs beyond the tolerance"));
        marks_->setMarkerSize(9);
        marks_->setColor(Qt::transparent);
        marks_->setBorderColor(Qt::red);
        // A series is attached to axes only after both it and the axes are in the chart;
        // showSeries keeps the same order for each new line.
        chart_->addSeries(marks_);
        marks_->attachAxis(time_);
        marks_->attachAxis(values_);
    }

    void setRectangleZoom(bool on) override {
        view_->setRubberBand(on ? QChartView::RectangleRubberBand : QChartView::NoRubberBand);
    }

    QImage renderImage(QSize size) override {
        if (size.isEmpty()) size = view_->size();
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // The image's memory starts unset; the white fill is what shows wherever the view paints
        // nothing.
        image.fill(Qt::white);
        QPainter painter(&image);
        view_->render(&painter);
        return image;
    }

  protected:
    void showSeries(const std::vector<PlotSeriesStyle>& styles) override {
        // Lines are created as needed and kept, so lines_[s] stays series s for showPoints.
        while (lines_.size() < styles.size()) {
            auto* line = new QLineSeries;
            chart_->addSeries(line);
            line->attachAxis(time_);
            line->attachAxis(values_);
            lines_.push_back(line);
        }
        for (std::size_t s = 0; s < styles.size(); ++s) {
            lines_[s]->setName(styles[s].name);
            lines_[s]->setPen(QPen(styles[s].colour, 1, styles[s].line));
        }
    }

    void showPoints(std::size_t series, const std::vector<PlotPoint>& points) override {
        if (series < lines_.size()) lines_[series]->replace(toList(points));
    }

    void showMarks(const std::vector<PlotPoint>& marks) override { marks_->replace(toList(marks)); }

    void showRanges(double t0, double t1, double low, double high) override {
        // Seconds since the epoch become whole milliseconds, as the axis takes them: t0 = 12.3456
        // gives 12345 ms, the fraction of a millisecond dropped.
        time_->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(t0 * 1000)),
                        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(t1 * 1000)));
        values_->setRange(low, high);
    }

    void showCursor(std::optional<double>) override {}

    // repaint paints at once rather than queuing an update, so the drawing happens inside this
    // call.
    void draw() override { view_->repaint(); }

    int plotColumns() const override {
        // Until the chart has laid out its plot area, that area's width is 0, and the view's width
        // stands in.
        const int w = static_cast<int>(chart_->plotArea().width());
        return w > 0 ? w : view_->width();
    }

  private:
    // A line series cannot break at a gap: the benchmark's rounds have none.
    QList<QPointF> toList(const std::vector<PlotPoint>& points) {
        list_.clear();
        for (const PlotPoint& p : points) {
            // NaN values are left out rather than breaking the line; x is in milliseconds to match
            // the date-time axis, so t = 2.5 s becomes 2500.
            if (!std::isnan(p.v)) list_.append(QPointF(p.t * 1000, p.v));
        }
        return list_;
    }

    QChart* chart_;
    QChartView* view_;
    QDateTimeAxis* time_ = nullptr;
    QValueAxis* values_ = nullptr;
    QScatterSeries* marks_ = nullptr;
    std::vector<QLineSeries*> lines_;
    QList<QPointF> list_;
};

}  // namespace

TrendPlot* makeQtChartsTrendPlot(const TrendPlotData& plotted, QWidget* parent) {
    return new QtChartsTrendPlot(plotted, parent);
}

}  // namespace kt730::trend
