// The Trend window against the simulator, whose registers publish PV 1.1 times the instrument's
// value: a few rounds of both sources plotted with their units, the skewed variable marked in
// every round and no other.
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QtTest>
#include <cmath>

#include "support/live_trend.h"
#include "support/sim_window.h"
#include "trend/trend_job.h"
#include "trend/trend_plot.h"
#include "trend/trend_window.h"

using kt730::testing::openTrend;
using kt730::testing::SimSession;

namespace {

// Caps both the wait for the rounds to arrive and the wait for polling to stop, in milliseconds.
constexpr int kRoundsWaitMs = 20000;
// The wait below asks for at least this many rounds, so the data may hold more by the time polling
// stops; the checks run over every round held.
constexpr std::size_t kRounds = 3;

}  // namespace

class TrendWindowE2eTest : public QObject {
    Q_OBJECT

  private slots:
    void bothSourcesPlottedAndTheSkewedVariableMarked() {
        // The skew on PV is what makes the marking check below expect PV, and only PV, to be
        // marked.
        SimSession w({QStringLiteral("--skew"), QStringLiteral("PV:1.1")});
        QVERIFY(!w.device().isEmpty());
        QVERIFY(w.port.isOpen());
        auto* trend = openTrend(w);  // on the simulator's line
        // Polling at the least interval allowed for both sources at 9600 baud gets the rounds in
        // quickly; the spin box takes seconds, so 1500 ms would become 1.5.
        const kt730::Millis least =
            kt730::trend::minimumInterval(kt730::trend::Sources::Both, 7, 9600);
        trend->findChild<QDoubleSpinBox*>("trendInterval")
            ->setValue(static_cast<double>(least.count()) / 1000.0);
        auto* start = trend->findChild<QPushButton*>("trendStart");
        start->click();
        QVERIFY(trend->polling());
        QVERIFY(QTest::qWaitFor([&] { return trend->data().size() >= kRounds; }, kRoundsWaitMs));
        // A second click on the same button stops polling.
        start->click();
        // Waiting until polling has stopped keeps the data from growing while it is checked.
        QVERIFY(QTest::qWaitFor([&] { return !trend->polling(); }, kRoundsWaitMs));
        QVERIFY(w.messages.shown.empty());

        const auto& data = trend->data();
        const auto& series = trend->series();
        // Both sources together give ten series.
        QCOMPARE(series.size(), std::size_t{10});
        for (std::size_t s = 0; s < series.size(); ++s) {
            QVERIFY2(!series[s].unit.empty(), qPrintable(trend->plot().series()[s].name));
            // The plotted name carries the unit in brackets, so a unit "mA" must appear as "[mA]".
            QVERIFY(trend->plot().series()[s].name.contains(
                QString::fromStdString("[" + series[s].unit + "]")));
        }
        for (std::size_t round = 0; round < data.size(); ++round) {
            for (std::size_t s = 0; s < series.size(); ++s) {
                // A NaN value is how a failed read shows in the data.
                QVERIFY2(!std::isnan(data.value(s, round)), "a read failed");
                const bool pv = series[s].variable == kt730::trend::Variable::PV;
                // A mark on any other variable fails here just as a missing mark on PV does.
                QCOMPARE(data.marked(s, round), pv);
            }
        }
    }
};

QTEST_MAIN(TrendWindowE2eTest)
#include "trend_window_e2e_test.moc"
