// The main window while the trend polls the simulator and draws: the longest gap of a 10 ms
// ticker on the window's thread, with a day of rounds already held and drawn.
//   trend_bench [SECONDS] [--hours H]
// Two runs of SECONDS (default 20) each: the Modbus source alone at the shortest interval the
// window offers (0.5 s), and both sources at the shortest interval the line allows at 9600 baud.
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "support/live_trend.h"
#include "support/sim_process.h"
#include "support/sim_window.h"
#include "trend/trend_job.h"
#include "trend/trend_plot_data.h"
#include "trend/trend_window.h"

using kt730::testing::openTrend;
using kt730::testing::SimProcess;
using kt730::testing::SimWindow;
using kt730::trend::Round;
using kt730::trend::Sources;
using kt730::trend::TrendWindow;

namespace {

// One measured run: its label, the sources the trend polls and the polling interval.
struct Run {
    const char* what;
    Sources sources;
    double interval;  // seconds; 0: the least the line allows
};

// Fills the trend with `hours` of rounds a second apart, ending a second ago.
void holdADay(TrendWindow& trend, double hours) {
    const auto now = std::chrono::system_clock::now();
    // One round per second of the span: 24 hours give 86400 rounds.
    const auto count = static_cast<int>(hours * 3600);
    Round round;
    // No variable is flagged as differing, so the held rounds put no marks on the plot.
    round.differs.assign(kt730::trend::kVariableCount, false);
    round.values.resize(trend.series().size());
    // Counting down from count puts the oldest round first: with count 3 the rounds fall at now
    // minus 3, 2 and 1 seconds.
    for (int i = count; i > 0; --i) {
        round.at = now - std::chrono::seconds(i);
        for (std::size_t s = 0; s < round.values.size(); ++s) {
            // Series s wavers by at most 1 around 10 times s, slowly, so the lines stay apart and
            // each still has a shape to draw.
            round.values[s] = 10.0 * static_cast<double>(s) + std::sin(i / 600.0);
        }
        trend.addRound(round);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    int seconds = 20;
    double hours = 24;
    const QStringList args = app.arguments();
    // Any argument but --hours and its value is read as SECONDS, at least 1: a word that is not a
    // number, or a --hours with nothing after it, gives 1 s.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--hours") && i + 1 < args.size()) {
            hours = args[++i].toDouble();
        } else {
            seconds = std::max(1, args[i].toInt());
        }
    }
    SimProcess sim;
    if (sim.device().isEmpty()) {
        std::fprintf(stderr, "trend_bench: the simulator did not start\n");
        return 1;
    }
    SimWindow w(sim);
    if (!w.port.isOpen()) {
        std::fprintf(stderr, "trend_bench: the port did not open\n");
        return 1;
    }
    TrendWindow* trend = openTrend(w);
    const auto button = [&](const char* name) {
        return trend->findChild<QPushButton*>(QString::fromLatin1(name));
    };

    // The same ticker with nothing polling first: what the machine itself adds.
    {
        // Each entry is the time since the previous tick, in milliseconds, so a tick held up by
        // work on this thread shows as a gap well over 10 ms.
        std::vector<double> idle;
        QElapsedTimer since;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            idle.push_back(static_cast<double>(since.nsecsElapsed()) / 1e6);
            since.start();
        });
        since.start();
        ticker.start(10);
        QElapsedTimer wall;
        wall.start();
        while (wall.elapsed() < seconds * 1000) {
            // WaitForMoreEvents sleeps until an event comes, so the loop itself adds no load; the
            // wall time is checked after each batch of events.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        ticker.stop();
        std::sort(idle.begin(), idle.end());
        // The 99th percentile is the sorted entry at index size times 99 / 100: of 2000 gaps,
        // index 1980.
        std::printf(
            "nothing polling, %d s: 10 ms ticker: longest gap %.1f ms, 99th percentile "
            "%.1f ms\n",
            seconds, idle.empty() ? 0.0 : idle.back(),
            idle.empty() ? 0.0 : idle[idle.size() * 99 / 100]);
    }

    const Run runs[] = {{"Modbus alone, every 0.5 s", Sources::Modbus, 0.5},
                        {"HART and Modbus, every", Sources::Both, 0}};
    for (const Run& run : runs) {
        // Modbus alone unchecks HART; Both leaves both boxes checked.
        trend->findChild<QCheckBox*>("trendHart")->setChecked(run.sources != Sources::Modbus);
        trend->findChild<QCheckBox*>("trendModbus")->setChecked(run.sources != Sources::Hart);
        double interval = run.interval;
        if (interval == 0) {
            // The least interval comes in milliseconds and becomes seconds for the spin box.
            interval =
                static_cast<double>(kt730::trend::minimumInterval(run.sources, 7, 9600).count()) /
                1000.0;
        }
        trend->findChild<QDoubleSpinBox*>("trendInterval")->setValue(interval);
        trend->hide();  // a hidden window does not draw each round given to it
        holdADay(*trend, hours);
        trend->show();
        // Rounds held before polling, subtracted later so only the polled ones are counted.
        const std::size_t held = trend->data().size();

        std::vector<double> gaps;
        QElapsedTimer since;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            gaps.push_back(static_cast<double>(since.nsecsElapsed()) / 1e6);
            since.start();
        });
        button("trendStart")->click();
        // The first click must leave the trend polling at once; otherwise the bench stops with an
        // error.
        if (!trend->polling()) {
            std::fprintf(stderr, "trend_bench: the trend did not start\n");
            return 1;
        }
        since.start();
        ticker.start(10);
        QElapsedTimer wall;
        wall.start();
        while (wall.elapsed() < seconds * 1000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ticker.stop();
        // The second click stops polling; the loop below waits until polling has ended before the
        // rounds are counted.
        button("trendStart")->click();
        while (trend->polling()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

        const std::size_t polled = trend->data().size() - held;
        std::size_t gapsInData = 0;
        // Each NaN among the polled rounds' values counts as a value that a round did not get.
        for (std::size_t i = held; i < trend->data().size(); ++i) {
            for (std::size_t s = 0; s < trend->data().seriesCount(); ++s) {
                if (std::isnan(trend->data().value(s, i))) ++gapsInData;
            }
        }
        std::sort(gaps.begin(), gaps.end());
        const double p99 = gaps.empty() ? 0 : gaps[gaps.size() * 99 / 100];
        // Only the run with a computed interval adds it after its label, which ends in "every".
        std::printf(
            "%s%s: %zu rounds of %zu series polled in %d s (%zu values missing) over %zu "
            "held; 10 ms ticker: longest gap %.1f ms, 99th percentile %.1f ms\n",
            run.what, run.interval == 0 ? qPrintable(QStringLiteral(" %1 s").arg(interval)) : "",
            polled, trend->data().seriesCount(), seconds, gapsInData, held,
            gaps.empty() ? 0.0 : gaps.back(), p99);
        // The trend is cleared so the next run's held and polled counts start from its own day.
        button("trendClear")->click();
    }
    return 0;
}
