// How the Trend window looks on a light and on a dark desktop, and at any scale (this test runs
// at scale 1 and again at QT_SCALE_FACTOR=2): the plot's ground, legend, grid and lines come from
// the palette, a problem in the status line is a red that reads on the window's ground, and a
// line is one unit wide, so two pixels at scale 2.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <cmath>
#include <map>

#include "app/dark_palette.h"
#include "support/window_fixture.h"
#include "trend/trend_plot.h"
#include "trend/trend_window.h"

using kt730::testing::WindowFixture;
using kt730::trend::Round;
using kt730::trend::TrendPlot;
using kt730::trend::TrendWindow;

namespace {

// WCAG's contrast ratio of two colours, 1 to 21.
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

// The colour most pixels of `image` have.
QColor commonest(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) ++counts[image.pixel(x, y) | 0xff000000u];
    }
    auto best = counts.begin();
    for (auto i = counts.begin(); i != counts.end(); ++i) {
        if (i->second > best->second) best = i;
    }
    return QColor(best->first);
}

// Whether `image` holds a solid block of `side` pixels that glares against a dark ground (a
// white legend box would).
bool hasGlaringBlock(const QImage& image, int side) {
    for (int y = 0; y + side <= image.height(); y += side / 2) {
        for (int x = 0; x + side <= image.width(); x += side / 2) {
            bool all = true;
            for (int dy = 0; dy < side && all; dy += 2) {
                for (int dx = 0; dx < side && all; dx += 2) {
                    all = QColor(image.pixel(x + dx, y + dy)).lightness() > 200;
                }
            }
            if (all) return true;
        }
    }
    return false;
}

struct TrendOnScreen : WindowFixture {
    TrendOnScreen() {
        window.show();
        click("hartTrendButton");
        trend = window.findChild<TrendWindow*>();
    }
    // `rounds` rounds a second apart with the current at `current` and nothing else, all in view.
    void deliverCurrent(double current, int rounds) {
        trend->plot().zoomTime((rounds + 1) / trend->plot().span());
        for (int n = 0; n < rounds; ++n) {
            Round round;
            round.at = std::chrono::system_clock::time_point(std::chrono::seconds(1800000000 + n));
            round.values.assign(trend->series().size(), std::nullopt);
            round.values[0] = current;
            round.differs.assign(kt730::trend::kVariableCount, false);
            trend->addRound(round);
        }
    }
    TrendWindow* trend = nullptr;
};

}  // namespace

class TrendLookTest : public QObject {
    Q_OBJECT

  private slots:
    // On the dark palette the plot's ground is the palette's dark base, with no white box
    // (legend) on it; its lines and texts are light. On the light one, the ground is light.
    void thePlotTakesThePalette_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void thePlotTakesThePalette() {
        QFETCH(bool, dark);
        TrendOnScreen t;
        QVERIFY(t.trend != nullptr);
        const QPalette palette = dark ? kt730::darkPalette() : t.trend->palette();
        t.trend->setPalette(palette);
        t.deliverCurrent(10.37, 20);
        const QImage image = t.trend->plot().renderImage();
        const QColor ground = palette.color(QPalette::Base);
        QCOMPARE(commonest(image), ground);
        if (dark) QVERIFY(!hasGlaringBlock(image, 24));

        // The current, which has no colour of its own, is drawn in the palette's text colour;
        // every series colour stands out from the ground (3:1, as lines must).
        const auto& styles = t.trend->plot().series();
        QCOMPARE(TrendPlot::seriesColour(styles[0], palette), palette.color(QPalette::Text));
        for (const auto& style : styles) {
            const QColor colour = TrendPlot::seriesColour(style, palette);
            QVERIFY2(contrast(colour, ground) >= 3.0,
                     qPrintable(style.name + " " + colour.name() + " on " + ground.name()));
        }
        QVERIFY(contrast(TrendPlot::markColour(palette), ground) >= 3.0);
    }

    // A problem said in the status line is red that reads (4.5:1) on the window's ground, and
    // follows the palette when it changes.
    void aProblemReadsOnLightAndDark() {
        TrendOnScreen t;
        t.trend->findChild<QCheckBox*>(QStringLiteral("trendHart"))->setChecked(false);
        t.trend->findChild<QCheckBox*>(QStringLiteral("trendModbus"))->setChecked(false);
        t.trend->findChild<QPushButton*>(QStringLiteral("trendStart"))->click();  // refused
        auto* status = t.trend->findChild<QLabel*>(QStringLiteral("trendStatus"));
        QVERIFY(status->text().startsWith(QStringLiteral("Not started")));
        for (const QPalette& palette : {t.trend->palette(), kt730::darkPalette()}) {
            t.trend->setPalette(palette);
            const QColor red = TrendPlot::problemTextColour(palette);
            QVERIFY(status->styleSheet().contains(red.name()));
            QVERIFY2(contrast(red, palette.color(QPalette::Window)) >= 4.5, qPrintable(red.name()));
        }
    }

    // A level line of the current is one unit thick: as many pixels as the screen has per unit.
    void aLineIsOneUnitWideAtEveryScale() {
        TrendOnScreen t;
        t.deliverCurrent(10.37, 20);
        TrendPlot& plot = t.trend->plot();
        plot.refresh();
        const QImage image = plot.grab().toImage();
        const double ratio = image.devicePixelRatio();
        QCOMPARE(ratio, plot.devicePixelRatioF());
        const QColor ground = plot.palette().color(QPalette::Base);
        const QColor ink = plot.palette().color(QPalette::Text);
        // Down a column in the middle of the plot: the darkest row is the line; its ink, summed
        // over the rows close to it, is its width in pixels.
        const int x = image.width() / 2;
        int lineY = 0;
        double darkest = 0;
        const auto share = [&](int y) {
            const QColor c(image.pixel(x, y));
            const double full = std::abs(ink.lightnessF() - ground.lightnessF());
            return std::abs(c.lightnessF() - ground.lightnessF()) / full;
        };
        for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
            if (share(y) > darkest) {
                darkest = share(y);
                lineY = y;
            }
        }
        double width = 0;
        const int reach = static_cast<int>(3 * ratio);
        for (int y = lineY - reach; y <= lineY + reach; ++y) width += share(y);
        QVERIFY2(width > 0.75 * ratio && width < 1.6 * ratio,
                 qPrintable(QStringLiteral("%1 pixels at scale %2").arg(width).arg(ratio)));
    }
};

QTEST_MAIN(TrendLookTest)
#include "trend_look_test.moc"
