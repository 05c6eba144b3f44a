// The trend's plot under a day of values: 24 hours at one round a second of ten series held, then
// one more round appended and drawn, again and again, in a window of a typical size (offscreen).
//   plot_bench [--library qcustomplot|qtcharts] [--hours H] [--draws N]
// Prints the memory the held values take, the process's resident memory before and after, and
// the time of one append-and-draw (median, 99th percentile, worst) with all that is held in view
// and with the last ten minutes in view.
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#ifdef KT730_BENCH_QTCHARTS
#include "qtcharts_trend_plot.h"
#endif
#include "trend/trend_plot.h"
#include "trend/trend_plot_data.h"

using kt730::trend::PlotSeriesStyle;
using kt730::trend::TrendPlot;
using kt730::trend::TrendPlotData;

namespace {

constexpr std::size_t kSeries = 10;
constexpr double kStart = 1.8e9;  // seconds since the epoch, in 2027

long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
    }
    return 0;
}

// A slow swing with some noise, and a step now and then, as a flow meter's values go.
void roundAt(std::size_t i, std::vector<double>& values) {
    for (std::size_t s = 0; s < values.size(); ++s) {
        const double x = static_cast<double>(i);
        values[s] = 10.0 * static_cast<double>(s + 1) +
                    3.0 * std::sin(x / 900.0 + static_cast<double>(s)) + 0.2 * std::sin(x * 1.7) +
                    ((i / 3600) % 2 == 0 ? 0.0 : 1.5);
    }
}

struct Figures {
    double median = 0;
    double p99 = 0;
    double worst = 0;
    double cpuMedian = 0;  // the thread's own processor time: what another busy core does not add
};

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double quantile(std::vector<double>& ms, double q) {
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1,
                       static_cast<std::size_t>(q * static_cast<double>(ms.size())))];
}

Figures drawRounds(TrendPlot& plot, TrendPlotData& data, std::size_t& next, int draws,
                   std::vector<double>& values) {
    std::vector<double> ms;
    std::vector<double> cpu;
    QElapsedTimer timer;
    for (int d = 0; d < draws; ++d) {
        roundAt(next, values);
        timer.start();
        const double cpu0 = threadCpuMs();
        data.append(kStart + static_cast<double>(next), values);
        plot.refresh();
        cpu.push_back(threadCpuMs() - cpu0);
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        ++next;
        QCoreApplication::processEvents();
    }
    return {quantile(ms, 0.5), quantile(ms, 0.99), quantile(ms, 1.0), quantile(cpu, 0.5)};
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption library(QStringLiteral("library"), QStringLiteral("qcustomplot or qtcharts"),
                               QStringLiteral("NAME"), QStringLiteral("qcustomplot"));
    QCommandLineOption hours(QStringLiteral("hours"), QStringLiteral("hours of rounds held"),
                             QStringLiteral("H"), QStringLiteral("24"));
    QCommandLineOption draws(QStringLiteral("draws"), QStringLiteral("rounds appended and drawn"),
                             QStringLiteral("N"), QStringLiteral("200"));
    parser.addOptions({library, hours, draws});
    parser.process(app);

    const long rssAtStart = residentKb();
    TrendPlotData data(kSeries);
    const auto held = static_cast<std::size_t>(parser.value(hours).toDouble() * 3600);
    std::vector<double> values(kSeries);
    for (std::size_t i = 0; i < held; ++i) {
        roundAt(i, values);
        data.append(kStart + static_cast<double>(i), values);
    }
    const long rssHeld = residentKb();

    TrendPlot* plot = nullptr;
    if (parser.value(library) == QLatin1String("qcustomplot")) {
        plot = kt730::trend::makeTrendPlot(data);
#ifdef KT730_BENCH_QTCHARTS
    } else if (parser.value(library) == QLatin1String("qtcharts")) {
        plot = kt730::trend::makeQtChartsTrendPlot(data);
#endif
    } else {
        std::fprintf(stderr, "plot_bench: no library %s in this build\n",
                     qPrintable(parser.value(library)));
        return 2;
    }
    std::vector<PlotSeriesStyle> styles;
    const Qt::PenStyle lines[] = {Qt::SolidLine, Qt::DashLine};
    for (std::size_t s = 0; s < kSeries; ++s) {
        styles.push_back({QStringLiteral("Series %1 [m3/h]").arg(s + 1),
                          QColor::fromHsv(static_cast<int>(s / 2 * 70), 220, 200), lines[s % 2]});
    }
    plot->resize(1000, 560);
    plot->show();
    plot->setSeries(styles);
    QCoreApplication::processEvents();

    const int n = parser.value(draws).toInt();
    std::size_t next = held;
    plot->zoomTime(static_cast<double>(held) / plot->span());  // all that is held in view
    const Figures day = drawRounds(*plot, data, next, n, values);
    plot->zoomTime(600 / plot->span());  // the last ten minutes
    const Figures recent = drawRounds(*plot, data, next, n, values);
    const long rssDrawn = residentKb();

    std::printf("library:        %s\n", qPrintable(parser.value(library)));
    std::printf("held:           %zu rounds x %zu series = %zu values, %.1f MB in the store\n",
                data.size(), kSeries, data.size() * kSeries,
                static_cast<double>(data.heldBytes()) / 1e6);
    std::printf(
        "resident:       %.1f MB at start, %.1f MB with the values, %.1f MB after drawing\n",
        static_cast<double>(rssAtStart) / 1e3, static_cast<double>(rssHeld) / 1e3,
        static_cast<double>(rssDrawn) / 1e3);
    std::printf("append and draw, %d times, the plot %dx%d:\n", n, plot->width(), plot->height());
    const auto line = [](const char* what, const Figures& f) {
        std::printf(
            "  %-22s median %6.2f ms   p99 %6.2f ms   worst %6.2f ms   median CPU %6.2f ms\n", what,
            f.median, f.p99, f.worst, f.cpuMedian);
    };
    line("all held in view", day);
    line("last 10 min in view", recent);
    delete plot;
    return 0;
}
