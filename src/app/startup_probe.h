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

// The file mapped into this process whose name is `name`, or an empty text.
inline QString mappedFile(const QString& name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (name.isEmpty() || !maps.open(QIODevice::ReadOnly)) return {};
    const QString ending = QLatin1Char('/') + name;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype path = line.indexOf('/');
        if (path >= 0 && line.endsWith(ending.toLocal8Bit())) {
            return QString::fromLocal8Bit(line.mid(path));
        }
    }
    return {};
}

// With KT730_EXIT_WHEN_SHOWN=trend, once the window is shown: opens the Trend window as its
// button does, and once the event loop has painted it prints the milliseconds from the click, the
// peak resident memory, the plot's module as mapped into the process (its file name is `module`)
// and the message shown instead of the window, if any; then quits. The package test proves with
// it that the installed module loads.
inline void openTrendThenExit(QWidget& window, const QString& module) {
    QElapsedTimer opening;
    opening.start();
    if (auto* button = window.findChild<QAbstractButton*>(QStringLiteral("hartTrendButton"))) {
        button->click();
    }
    QTimer::singleShot(0, &window, [&window, opening, module] {
        const double ms = static_cast<double>(opening.nsecsElapsed()) / 1e6;
        QString message;
        if (const auto* box = window.findChild<QMessageBox*>()) message = box->text();
        std::fprintf(stderr, "trend_ms=%.2f peak_rss=%s plot_module=%s message=%s\n", ms,
                     peakResidentMemory().constData(), qPrintable(mappedFile(module)),
                     qPrintable(message));
        QApplication::quit();
    });
}

// For the start-up benchmark: once `window` has been shown and the event loop has painted it,
// print the widget count, the peak resident memory and, when KT730_LAUNCH_NS holds the wall clock
// (CLOCK_REALTIME, in nanoseconds) at which the benchmark started the program, the milliseconds
// from that moment to the shown window; then quit, or open the Trend window (above) where the
// window has one and its plot's module is named.
inline void exitWhenShown(QWidget& window, const QString& plotModule = {}) {
    const bool thenTrend = !plotModule.isEmpty() &&
                           qEnvironmentVariable("KT730_EXIT_WHEN_SHOWN") == QLatin1String("trend");
    QTimer::singleShot(0, &window, [&window, thenTrend, plotModule] {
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
            openTrendThenExit(window, plotModule);
        } else {
            QApplication::quit();
        }
    });
}

}  // namespace kt730
