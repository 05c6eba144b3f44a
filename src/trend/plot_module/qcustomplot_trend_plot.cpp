// The trend's plot drawn by QCustomPlot (bench/README.md says why this library), in the module
// the program loads when the Trend window first opens (trend/loaded_plot.h).
#include <qcustomplot.h>

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <type_traits>

#include "trend/loaded_plot.h"
#include "trend/trend_plot.h"

namespace kt730::trend {

namespace {

// A click moves the cursor; a press that moves further than this is a drag.
constexpr int kClickSlack = 3;

class QCustomPlotTrendPlot final : public TrendPlot {
  public:
    explicit QCustomPlotTrendPlot(const TrendPlotData& plotted, QWidget* parent)
        : TrendPlot(plotted, parent), plot_(new QCustomPlot(this)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(plot_);
        plot_->setObjectName(QStringLiteral("trendCanvas"));
        plot_->setNoAntialiasingOnDrag(true);
        plot_->setPlottingHint(QCP::phCacheLabels, true);
        plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
        // The wheel and a drag move the time axis; a rectangle zooms both.
        plot_->axisRect()->setRangeZoom(Qt::Horizontal);
        plot_->axisRect()->setRangeDrag(Qt::Horizontal | Qt::Vertical);
        auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
        ticker->setDateTimeFormat(QStringLiteral("hh:mm:ss\nyyyy-MM-dd"));
        plot_->xAxis->setTicker(ticker);
        plot_->legend->setVisible(true);

        // The difference marks are drawn over the lines.
        plot_->addLayer(QStringLiteral("marks"), plot_->layer(QStringLiteral("main")),
                        QCustomPlot::limAbove);
        marks_ = plot_->addGraph();
        marks_->setLayer(QStringLiteral("marks"));
        marks_->setName(TrendPlot::tr("Differs beyond the tolerance"));
        marks_->setLineStyle(QCPGraph::lsNone);
        marks_->setAdaptiveSampling(false);
        cursorLine_ = new QCPItemStraightLine(plot_);
        cursorLine_->setVisible(false);
        applyLook();

        connect(plot_->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
                [this](const QCPRange& r) {
                    if (!applying_) userMovedTime(r.lower, r.upper);
                });
        connect(plot_->yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
                [this](const QCPRange& r) {
                    if (!applying_) userMovedValues(r.lower, r.upper);
                });
        connect(
            plot_->selectionRect(), &QCPSelectionRect::accepted, this,
            [this](const QRect& rect, QMouseEvent*) {
                const QRect r = rect.normalized();
                zoomTo(plot_->xAxis->pixelToCoord(r.left()), plot_->xAxis->pixelToCoord(r.right()),
                       plot_->yAxis->pixelToCoord(r.bottom()), plot_->yAxis->pixelToCoord(r.top()));
            });
        connect(plot_, &QCustomPlot::mousePress, this,
                [this](QMouseEvent* e) { pressedAt_ = e->pos(); });
        connect(plot_, &QCustomPlot::mouseRelease, this, [this](QMouseEvent* e) {
            if ((e->pos() - pressedAt_).manhattanLength() <= kClickSlack &&
                plot_->axisRect()->rect().contains(e->pos())) {
                userClickedAt(plot_->xAxis->pixelToCoord(e->pos().x()));
            }
        });
    }

    void setRectangleZoom(bool on) override {
        plot_->setSelectionRectMode(on ? QCP::srmCustom : QCP::srmNone);
    }

    QImage renderImage(QSize size) override {
        if (size.isEmpty()) size = plot_->size();
        // As sharp as the screen shows it: the image has the screen's pixels per unit.
        const qreal ratio = std::max(devicePixelRatioF(), qreal{1});
        QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(palette().color(QPalette::Base));
        QCPPainter painter(&image);
        plot_->toPainter(&painter, size.width(), size.height());
        painter.end();
        return image;
    }

  protected:
    // A new palette (a dark desktop), style or font is taken at once.
    void changeEvent(QEvent* event) override {
        TrendPlot::changeEvent(event);
        const QEvent::Type type = event->type();
        if (type == QEvent::PaletteChange || type == QEvent::FontChange ||
            type == QEvent::StyleChange) {
            applyLook();
            showSeries(series());
            draw();
        }
    }

    void showSeries(const std::vector<PlotSeriesStyle>& styles) override {
        while (graphs_.size() > styles.size()) {
            plot_->removeGraph(graphs_.back());
            graphs_.pop_back();
        }
        while (graphs_.size() < styles.size()) {
            QCPGraph* g = plot_->addGraph();
            // The points are thinned already: two per pixel column at most.
            g->setAdaptiveSampling(false);
            graphs_.push_back(g);
        }
        for (std::size_t s = 0; s < styles.size(); ++s) {
            graphs_[s]->setName(styles[s].name);
            graphs_[s]->setPen(linePen(seriesColour(styles[s], palette()), styles[s].line));
        }
        // The difference marks come last in the legend.
        marks_->removeFromLegend();
        marks_->addToLegend();
    }

    void showPoints(std::size_t series, const std::vector<PlotPoint>& points) override {
        if (series >= graphs_.size()) return;
        fill(*graphs_[series], points);
    }

    void showMarks(const std::vector<PlotPoint>& marks) override { fill(*marks_, marks); }

    void showRanges(double t0, double t1, double low, double high) override {
        applying_ = true;
        plot_->xAxis->setRange(t0, t1);
        plot_->yAxis->setRange(low, high);
        applying_ = false;
    }

    void showCursor(std::optional<double> t) override {
        cursorLine_->setVisible(t.has_value());
        if (t) {
            cursorLine_->point1->setCoords(*t, 0);
            cursorLine_->point2->setCoords(*t, 1);
        }
    }

    void draw() override {
        // The window may have moved to a screen of another scale since the buffer was made.
        if (const qreal ratio = devicePixelRatioF(); ratio != plot_->bufferDevicePixelRatio()) {
            plot_->setBufferDevicePixelRatio(ratio);
            showSeries(series());  // the lines' pens are in the screen's pixels
        }
        plot_->replot(QCustomPlot::rpImmediateRefresh);
    }

    int plotColumns() const override {
        const int w = plot_->axisRect()->width();
        return w > 0 ? w : plot_->width();
    }

  private:
    // The colours from the palette, so that the plot reads on a light and on a dark desktop, and
    // the fonts from the widget's. Pens are one unit wide, never 0: a 0 pen is one device pixel,
    // a hairline at scale 2.
    void applyLook() {
        const QPalette& colours = palette();
        const QColor base = colours.color(QPalette::Base);
        const QColor text = colours.color(QPalette::Text);
        const QColor grid = mixed(text, base, kGridShare);
        plot_->setBackground(base);
        for (QCPAxis* axis : plot_->axisRect()->axes()) {
            axis->setBasePen(QPen(text, 1));
            axis->setTickPen(QPen(text, 1));
            axis->setSubTickPen(QPen(text, 1));
            axis->setTickLabelColor(text);
            axis->setLabelColor(text);
            axis->setTickLabelFont(font());
            axis->setLabelFont(font());
            axis->grid()->setPen(QPen(grid, 1, Qt::DotLine));
            axis->grid()->setZeroLinePen(QPen(grid, 1));
        }
        QColor legendBack = base;
        legendBack.setAlpha(kLegendOpacity);
        plot_->legend->setBrush(legendBack);
        plot_->legend->setBorderPen(QPen(mixed(text, base, kBorderShare), 1));
        plot_->legend->setTextColor(text);
        plot_->legend->setFont(font());
        plot_->selectionRect()->setPen(QPen(text, 1, Qt::DashLine));
        marks_->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle,
                                                QPen(markColour(colours), kMarkPenWidth),
                                                Qt::NoBrush, kMarkSize));
        cursorLine_->setPen(QPen(text, 1, Qt::DashLine));
    }

    // A series' pen: one unit wide, so two pixels at scale 2. A cosmetic pen as wide as the
    // screen's pixels per unit: QCustomPlot draws a pen of width 1 as a hairline of one pixel at
    // any scale, and a non-cosmetic wider pen, dashed and smoothed, takes ten times as long.
    QPen linePen(const QColor& colour, Qt::PenStyle style) const {
        QPen pen(colour, std::max(devicePixelRatioF(), qreal{1}), style);
        pen.setCosmetic(true);
        return pen;
    }

    // `a` over `b` at `share` (0 to 1).
    static QColor mixed(const QColor& a, const QColor& b, double share) {
        const auto mix = [share](double x, double y) { return x * share + y * (1 - share); };
        return QColor::fromRgbF(static_cast<float>(mix(a.redF(), b.redF())),
                                static_cast<float>(mix(a.greenF(), b.greenF())),
                                static_cast<float>(mix(a.blueF(), b.blueF())));
    }

    static constexpr double kGridShare = 0.25;   // the grid: a quarter of the text colour
    static constexpr double kBorderShare = 0.5;  // the legend's frame
    static constexpr int kLegendOpacity = 220;   // of 255: the lines behind it show faintly
    static constexpr qreal kMarkPenWidth = 2;    // in units, as the mark's size
    static constexpr double kMarkSize = 9;

    void fill(QCPGraph& graph, const std::vector<PlotPoint>& points) {
        buffer_.resize(static_cast<qsizetype>(points.size()));
        for (std::size_t i = 0; i < points.size(); ++i) {
            buffer_[static_cast<qsizetype>(i)] = QCPGraphData(points[i].t, points[i].v);
        }
        graph.data()->set(buffer_, true);
    }

    QCustomPlot* plot_;
    std::vector<QCPGraph*> graphs_;
    QCPGraph* marks_;
    QCPItemStraightLine* cursorLine_;
    QVector<QCPGraphData> buffer_;
    QPoint pressedAt_;
    bool applying_ = false;
};

}  // namespace

}  // namespace kt730::trend

// The one name the program looks up in the module (kPlotFactoryName).
extern "C" Q_DECL_EXPORT kt730::trend::TrendPlot* kt730_make_trend_plot(
    const kt730::trend::TrendPlotData& plotted, QWidget* parent) {
    return new kt730::trend::QCustomPlotTrendPlot(plotted, parent);
}

// The factory has the type the program calls it through.
static_assert(std::is_same_v<decltype(&kt730_make_trend_plot), kt730::trend::PlotFactory>);
