// A long session: the real window against a simulator that answers in two blocks and now and then
// sends noise first, with a few hundred requests of every kind. The window must stay responsive,
// its memory must not grow, and no message other than a time-out may appear.
#include <unistd.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <set>

#include "app/form1.h"
#include "link/engine.h"
#include "link/qt_clock.h"
#include "link/qt_serial_port.h"
#include "support/fake_port.h"
#include "support/live_window.h"
#include "support/sim_process.h"
#include "support/sim_window.h"

using kt730::testing::RecordingMessages;
using kt730::testing::SimProcess;
using kt730::testing::SimWindow;

namespace {

using namespace std::chrono_literals;

constexpr int kRequests = 300;                  // 25 of each of twelve kinds
constexpr auto kRequestInterval = 300ms;        // as fast as most replies come: requests overlap
constexpr int kWarmUpRequests = 48;             // before the memory is first measured
constexpr auto kTickInterval = 10ms;            // the responsiveness probe
constexpr qint64 kLongestTickGapMs = 1000;      // generous: the window never blocks on the line
constexpr long kRssGrowthBound = 8L << 20;      // bytes, from after the warm-up to the end
constexpr int kFinalExchangeWaitMs = 30000;     // for the last connection check to come through
constexpr std::size_t kCoreKinds = 7;           // the system and HART tabs' requests at least
constexpr const char* kSplitMs = "150";         // above the 100 ms that ends a block: two blocks
constexpr const char* kNoiseSeed = "20240820";  // the same noise on every run

// Resident memory of this process, in bytes.
long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// The longest time between two ticks of a timer that should fire every kTickInterval.
class Ticker {
  public:
    Ticker() {
        QObject::connect(&timer_, &QTimer::timeout,
                         [this] { longestGap_ = std::max(longestGap_, clock_.restart()); });
        clock_.start();
        timer_.start(kTickInterval);
    }
    qint64 longestGapMs() const { return longestGap_; }
    void reset() {
        clock_.restart();
        longestGap_ = 0;
    }

  private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longestGap_ = 0;
};

using Session = SimWindow;

// One kind of request: the button that sends it, and what its input fields need beforehand.
struct RequestKind {
    const char* button;
    std::function<void(Session&)> prepare;
};

void setText(Session& s, const char* field, const char* text) {
    s.get<QLineEdit>(field)->setText(QString::fromLatin1(text));
}

}  // namespace

class SoakTest : public QObject {
    Q_OBJECT

  private slots:
    void aLongSessionWithSplitRepliesAndNoise() {
        SimProcess sim({"--split", kSplitMs, "--noise", "--seed", kNoiseSeed});
        QVERIFY2(!sim.device().isEmpty(), "the simulator did not start");
        Session s(sim);
        QCOMPARE(s.get<QPushButton>("Button1")->text(), QString("Close"));

        const std::vector<RequestKind> kinds{
            {"Button6", {}},                                                // connection check
            {"Button23", {}},                                               // system parameters
            {"Button29", [](Session& x) { setText(x, "Edit14", "001"); }},  // a set command
            {"Button7", {}},                                                // HART identification
            {"Button16", {}},  // HART dynamic variables
            {"Button20", [](Session& x) { setText(x, "Edit10", "80 00 00"); }},  // manual HART
            {"Button14",  // HART polling address, to the address it has
             [](Session& x) { x.get<QComboBox>("ComboBox27")->setCurrentIndex(0); }},
            {"Button31", {}},  // device parameters
            {"Button4",        // Modbus test
             [](Session& x) {
                 setText(x, "Edit18", "1");
                 setText(x, "Edit19", "0");
                 setText(x, "Edit20", "2");
             }},
            {"Button8", {}},   // monitoring command string
            {"Button38", {}},  // current output settings
            {"Button37", {}},  // current output values
        };
        // Every kind the window offers; a tab that is not in the window yet is named and left out.
        std::vector<RequestKind> present;
        for (const RequestKind& kind : kinds) {
            if (s.window.findChild<QAbstractButton*>(QString::fromLatin1(kind.button)) != nullptr) {
                present.push_back(kind);
            } else {
                qWarning("no %s in the window: its requests are left out", kind.button);
            }
        }
        QVERIFY(present.size() >= kCoreKinds);

        Ticker ticker;
        long rssAfterWarmUp = 0;
        qint64 longestGap = 0;
        for (int i = 0; i < kRequests; ++i) {
            const RequestKind& kind = present[static_cast<std::size_t>(i) % present.size()];
            if (kind.prepare) kind.prepare(s);
            s.click(kind.button);
            QTest::qWait(static_cast<int>(kRequestInterval.count()));
            if (i + 1 == kWarmUpRequests) {
                rssAfterWarmUp = residentBytes();
                ticker.reset();  // start-up and the first layouts are not the session
            }
        }
        longestGap = ticker.longestGapMs();

        // The link still carries a whole exchange: the last block of the answer is shown.
        s.click("Button6");
        QTRY_VERIFY_WITH_TIMEOUT(s.get<QPlainTextEdit>("Memo10")->toPlainText().endsWith("V1.00"),
                                 kFinalExchangeWaitMs);

        const long growth = residentBytes() - rssAfterWarmUp;
        qInfo("longest tick gap %lld ms, memory growth %ld KiB, %zu time-outs", longestGap,
              growth >> 10, s.messages.shown.size());
        QVERIFY2(longestGap <= kLongestTickGapMs, qPrintable(QString::number(longestGap)));
        QVERIFY2(growth <= kRssGrowthBound, qPrintable(QString::number(growth)));
        const std::set<std::string> timeouts{std::string(kt730::kConnectionTimeoutMessage),
                                             std::string(kt730::kQueryTimeoutMessage),
                                             std::string(kt730::kSetTimeoutMessage)};
        for (const std::string& shown : s.messages.shown) {
            QVERIFY2(timeouts.count(shown) == 1, shown.c_str());
        }
        QCOMPARE(s.get<QPushButton>("Button1")->text(), QString("Close"));
    }
};

QTEST_MAIN(SoakTest)
#include "soak_test.moc"
