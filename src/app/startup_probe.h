#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>

#include "trend/loaded_plot.h"

namespace kt730 {

// The most the process has held resident so far, as /proc says it ("31234 kB").
inline QByteArray peakResidentMemory() {
    QFile status("/proc/self/status");
    QByteArray peak = "?";
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:")) peak = line.mid(6).trimmed();
        }
    }
    return peak;
}

// With KT730_EXIT_WHEN_SHOWN=trend, once the window is shown: opens the Trend window as its
// button does, and once the event loop has painted it prints the milliseconds from the click, the
// peak resident memory, the plot module that was loaded and the message shown instead of the
// window, if any; then quits. The package test proves with it that the installed module loads.
inline void openTrendThenExit(QWidget& window) {
    QElapsedTimer opening;
    opening.start();
    if (auto* button = window.findChild<QAbstractButton*>(QStringLiteral("hartTrendButton"))) {
        button->click();
    }
    QTimer::singleShot(0, &window, [&window, opening] {
        const double ms = static_cast<double>(opening.nsecsElapsed()) / 1e6;
        QString message;
        if (const auto* box = window.findChild<QMessageBox*>()) message = box->text();
        std::fprintf(stderr, "trend_ms=%.2f peak_rss=%s plot_module=%s message=%s\n", ms,
                     peakResidentMemory().constData(), qPrintable(trend::loadedTrendPlot()),
                     qPrintable(message));
        QApplication::quit();
    });
}

// For the start-up benchmark: once `window` has been shown and the event loop has painted it,
// print the widget count, the peak resident memory and, when KT730_LAUNCH_NS holds the wall clock
// (CLOCK_REALTIME, in nanoseconds) at which the benchmark started the program, the milliseconds
// from that moment to the shown window; then quit, or open the Trend window (above).
inline void exitWhenShown(QWidget& window) {
    const bool thenTrend = qEnvironmentVariable("KT730_EXIT_WHEN_SHOWN") == QLatin1String("trend");
    QTimer::singleShot(0, &window, [&window, thenTrend] {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const long long nowNs = static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
        bool launchKnown = false;
        const long long launchNs = qEnvironmentVariable("KT730_LAUNCH_NS").toLongLong(&launchKnown);
        std::fprintf(stderr, "widgets=%lld peak_rss=%s shown_ms=%.2f\n",
                     static_cast<long long>(window.findChildren<QWidget*>().size() + 1),
                     peakResidentMemory().constData(),
                     launchKnown ? static_cast<double>(nowNs - launchNs) / 1e6 : -1.0);
        if (thenTrend) {
            openTrendThenExit(window);
        } else {
            QApplication::quit();
        }
    });
}

}  // namespace kt730
