// Benchmarks of the window on a live line, offscreen.
//   link_bench idle [SECONDS]    the simulator's port opened, then the window left alone: CPU time
//                                per second and the timer events that fire meanwhile
//   link_bench receive [ROUNDS]  a scripted peer on a pseudo-terminal answers the system query:
//                                time from the reply's last byte to the parsed control, over the
//                                module's fixed waits; then the longest gap of a 10 ms UI ticker
//                                while 2048-byte blocks arrive
//   link_bench log [ENTRIES]     the session log pane shown and filled with ENTRIES blocks of 2048
//                                bytes (default 10000, the log's bound): the cost of one more
//                                entry, resident memory as the log keeps rolling, and the save
// Add --log-entries N to idle and receive to show the pane holding N such entries first.
#include <sys/resource.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/form1.h"
#include "link/qt_clock.h"
#include "link/qt_serial_port.h"
#include "log/log_entry.h"
#include "log/log_pane.h"
#include "log/session_log.h"
#include "support/fake_port.h"
#include "support/pty_pair.h"
#include "support/sim_process.h"

namespace {

using kt730::testing::PtyPair;
using kt730::testing::RecordingMessages;
using kt730::testing::SimProcess;

// The module's fixed waits between a reply's last byte and its parse: 100 ms of quiet ends the
// block, 300 ms receive wait, 300 ms until Timer2 runs the parse.
constexpr double kFixedWaitsMs = 100 + 300 + 300;

double cpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto us = (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1'000'000L + u.ru_utime.tv_usec +
                    u.ru_stime.tv_usec;
    return static_cast<double>(us) / 1e3;
}

// Runs the event loop for `ms` milliseconds.
void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds or `ms` pass; gives whether it held.
template <typename Done>
bool spinUntil(Done done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Counts timer events by the class of the object they reach.
// Counts timer events by the class of the object they reach, leaving out the benchmark's own.
class TimerCounter : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Timer && watched != ignored) {
            ++counts[watched->metaObject()->className()];
        }
        return false;
    }
    QMap<QString, int> counts;
    const QObject* ignored = nullptr;
};

// Resident memory now, in kB.
long residentKb() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// How many times the process has gone to sleep and been woken (voluntary context switches): each
// wake-up of the event loop is one.
long wakeUps() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:")) {
            return line.mid(static_cast<qsizetype>(sizeof "voluntary_ctxt_switches:" - 1))
                .trimmed()
                .toLong();
        }
    }
    return -1;
}

kt730::sessionlog::LogEntry blockEntry(int i) {
    std::vector<std::uint8_t> block(2048);
    std::uint8_t value = static_cast<std::uint8_t>(i);
    for (std::uint8_t& byte : block) byte = value++;
    return kt730::sessionlog::bytesEntry(kt730::sessionlog::localTimeNow(),
                                         kt730::sessionlog::EntryKind::Received, block);
}

// Shows the session log pane and fills the log with `entries` blocks of 2048 bytes.
void fillLog(kt730::Form1& form, int entries) {
    if (entries <= 0) return;
    form.findChild<QAbstractButton*>("sessionLogToggle")->setChecked(true);
    for (int i = 0; i < entries; ++i) form.sessionLog().append(blockEntry(i));
    QCoreApplication::processEvents();
}

int logEntries = 0;

struct Window {
    explicit Window(const QString& port) : form(clock, serial, messages) {
        form.presetPortName(port);
        form.show();
        fillLog(form, logEntries);
        form.findChild<QAbstractButton*>("Button1")->click();
    }
    kt730::QtClock clock;
    kt730::QtSerialPort serial;
    RecordingMessages messages;
    kt730::Form1 form;
};

int idle(int seconds) {
    SimProcess sim;
    if (sim.device().isEmpty()) {
        std::fprintf(stderr, "link_bench: the simulator did not start\n");
        return 1;
    }
    Window w(sim.device());
    if (!w.form.portOpen()) {
        std::fprintf(stderr, "link_bench: the port did not open\n");
        return 1;
    }
    spin(500);  // let start-up work settle
    TimerCounter counter;
    QEventLoop loop;
    QTimer end;  // the end of the idle time, the one timer of the benchmark itself
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    counter.ignored = &end;
    qApp->installEventFilter(&counter);
    const double before = cpuMs();
    const long wokenBefore = wakeUps();
    QElapsedTimer wall;
    wall.start();
    end.start(seconds * 1000);
    loop.exec();
    const double used = cpuMs() - before;
    const long woken = wakeUps() - wokenBefore;
    qApp->removeEventFilter(&counter);
    const auto& e = w.form.engine();
    std::printf("idle %d s with the port open: %.1f ms CPU in all, %.2f ms CPU per second\n",
                seconds, used, used * 1000.0 / static_cast<double>(wall.elapsed()));
    std::printf("engine timers enabled: Timer2 %d, Timer3 %d, Timer4 %d\n", e.timer2().isEnabled(),
                e.timer3().isEnabled(), e.timer4().isEnabled());
    int total = 0;
    for (auto it = counter.counts.cbegin(); it != counter.counts.cend(); ++it) {
        std::printf("timer events reaching %s: %d\n", qPrintable(it.key()), it.value());
        total += it.value();
    }
    std::printf("timer events while idle: %d\n", total);
    // One wake-up is the end of the idle time itself.
    std::printf("wake-ups of the process while idle: %ld\n", woken);
    return 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

int receive(int rounds) {
    PtyPair peer;
    if (!peer.ok()) {
        std::fprintf(stderr, "link_bench: no pseudo-terminal\n");
        return 1;
    }
    Window w(QString::fromStdString(peer.path()));
    auto* address = w.form.findChild<QLineEdit*>("Edit14");
    auto* query = w.form.findChild<QAbstractButton*>("Button23");

    std::vector<double> overheads;
    for (int i = 0; i < rounds; ++i) {
        query->click();
        peer.read(1000, 7);  // "QQQ#QX#"
        const std::string value = std::to_string(100 + i % 100);
        const std::string reply = "QX:BA1:31;ADR:" + value + ";MD:1";
        QElapsedTimer sinceLastByte;
        peer.write(reply);
        sinceLastByte.start();
        if (!spinUntil([&] { return address->text().toStdString() == value; }, 5000)) {
            std::fprintf(stderr, "link_bench: round %d was not parsed\n", i);
            return 1;
        }
        overheads.push_back(static_cast<double>(sinceLastByte.nsecsElapsed()) / 1e6 -
                            kFixedWaitsMs);
        spin(50);
    }
    std::printf(
        "reply's last byte to parsed control, over the fixed %.0f ms: median %.2f ms, "
        "worst %.2f ms (%d rounds)\n",
        kFixedWaitsMs, median(overheads), *std::max_element(overheads.begin(), overheads.end()),
        rounds);

    // A 10 ms ticker while 2048-byte blocks arrive, each one handled by the receive step.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    query->click();
    peer.read(1000, 7);
    sinceTick.start();
    ticker.start(10);
    const std::string block(2048, 'Q');
    constexpr int kBlocks = 12;
    for (int i = 0; i < kBlocks; ++i) {
        peer.write(block);
        spin(150);
    }
    spin(1000);
    ticker.stop();
    std::printf("longest gap of a 10 ms ticker while %d blocks of 2048 bytes arrived: %lld ms\n",
                kBlocks, static_cast<long long>(longestGap));
    return 0;
}

int logCost(int entries) {
    kt730::QtClock clock;
    kt730::QtSerialPort serial;
    RecordingMessages messages;
    kt730::Form1 form(clock, serial, messages);
    form.show();
    QElapsedTimer fill;
    fill.start();
    fillLog(form, entries);
    const double fillMs = static_cast<double>(fill.nsecsElapsed()) / 1e6;
    const long rssFull = residentKb();

    // One entry more at a time, each drawn before the next, as a reply comes in.
    std::vector<double> costs;
    constexpr int kMore = 2000;
    for (int i = 0; i < kMore; ++i) {
        QElapsedTimer one;
        one.start();
        form.sessionLog().append(blockEntry(entries + i));
        QCoreApplication::processEvents();
        costs.push_back(static_cast<double>(one.nsecsElapsed()) / 1e6);
    }
    const long rssAfter = residentKb();
    for (int i = 0; i < entries; ++i) form.sessionLog().append(blockEntry(i));
    QCoreApplication::processEvents();
    const long rssRolled = residentKb();

    QTemporaryDir folder;
    auto* pane = form.findChild<kt730::LogPane*>("SessionLogPane");
    QElapsedTimer save;
    save.start();
    const bool saved = pane != nullptr && pane->saveTo(folder.filePath("session.log"));
    const double saveMs = static_cast<double>(save.nsecsElapsed()) / 1e6;
    if (!saved) {
        std::fprintf(stderr, "link_bench: the log could not be saved\n");
        return 1;
    }
    std::sort(costs.begin(), costs.end());
    std::printf("log of %d entries of 2048 bytes (bound %zu), pane shown: filled in %.0f ms\n",
                entries, form.sessionLog().bound(), fillMs);
    std::printf("one entry more, drawn: median %.3f ms, 99th percentile %.3f ms, worst %.3f ms\n",
                costs[costs.size() / 2], costs[costs.size() * 99 / 100], costs.back());
    std::printf("resident memory: %ld kB full, %ld kB after %d more, %ld kB after %d more\n",
                rssFull, rssAfter, kMore, rssRolled, kMore + entries);
    std::printf("saving the %zu entries: %.0f ms\n", form.sessionLog().size(), saveMs);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    const qsizetype option = args.indexOf("--log-entries");
    if (option > 0) {
        logEntries = args.value(option + 1).toInt();
        args.remove(option, 2);
    }
    const QString mode = args.value(1);
    const int count = args.value(2).toInt();
    if (mode == "idle") return idle(count > 0 ? count : 10);
    if (mode == "receive") return receive(count > 0 ? count : 21);
    if (mode == "log") return logCost(count > 0 ? count : 10'000);
    std::fprintf(stderr,
                 "usage: link_bench idle [SECONDS] | receive [ROUNDS] | log [ENTRIES]"
                 " [--log-entries N]\n");
    return 2;
}
