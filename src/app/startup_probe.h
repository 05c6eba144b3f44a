#pragma once

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>

namespace kt730 {

// For the start-up benchmark: once `window` has been shown and the event loop has painted it,
// print the widget count, the peak resident memory and, when KT730_LAUNCH_NS holds the wall clock
// (CLOCK_REALTIME, in nanoseconds) at which the benchmark started the program, the milliseconds
// from that moment to the shown window; then quit.
inline void exitWhenShown(QWidget& window) {
    QTimer::singleShot(0, &window, [&window] {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const long long nowNs = static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
        bool launchKnown = false;
        const long long launchNs = qEnvironmentVariable("KT730_LAUNCH_NS").toLongLong(&launchKnown);
        QFile status("/proc/self/status");
        QByteArray peak = "?";
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("VmHWM:")) peak = line.mid(6).trimmed();
            }
        }
        std::fprintf(stderr, "widgets=%lld peak_rss=%s shown_ms=%.2f\n",
                     static_cast<long long>(window.findChildren<QWidget*>().size() + 1),
                     peak.constData(),
                     launchKnown ? static_cast<double>(nowNs - launchNs) / 1e6 : -1.0);
        QApplication::quit();
    });
}

}  // namespace kt730
