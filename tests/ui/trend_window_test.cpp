// The Trend window on the main window's job runner, fed by a fake round source: what it plots,
// the time axis fitting the rounds held, a pause and a failed read drawn as gaps, how it refuses
// an interval too short for the line, Start/Pause, Clear, the CSV export and recording, the pause
// when the port is lost, and the ways it opens.
#include "trend/trend_window.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <cmath>
#include <csignal>
#include <memory>
#include <optional>

#include "link/job.h"
#include "support/file_text.h"
#include "support/window_fixture.h"
#include "trend/trend_job.h"
#include "trend/trend_plot.h"

using kt730::Job;
using kt730::JobEnd;
using kt730::Millis;
using kt730::testing::WindowFixture;
using kt730::trend::Poller;
using kt730::trend::Round;
using kt730::trend::RoundFeed;
using kt730::trend::SeriesInfo;
using kt730::trend::Source;
using kt730::trend::Sources;
using kt730::trend::TrendContext;
using kt730::trend::TrendSettings;
using kt730::trend::TrendWindow;
using kt730::trend::Variable;

namespace {

// A poll that delivers only what the test hands it: it shares the line as the trend job does and
// ends when paused, or as the test says.
class FakeRounds final : public Job {
  public:
    std::string title() const override { return "Trend"; }
    void start(kt730::ModuleClient&, ProgressHandler, EndHandler ended) override {
        ended_ = std::move(ended);
    }
    void end(JobEnd how, const std::string& message) {
        if (auto e = std::exchange(ended_, {})) e(how, message);
    }
    bool running() const { return static_cast<bool>(ended_); }

  private:
    EndHandler ended_;
};

// 2027-01-15 08:00:00 UTC and one second per round after it.
std::chrono::system_clock::time_point roundTime(int n) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(1800000000 + n));
}

std::vector<SeriesInfo> namedSeries() {
    std::vector<SeriesInfo> series = kt730::trend::trendSeries(Sources::Both);
    for (SeriesInfo& s : series) s.unit = s.variable == Variable::Current ? "mA" : "m3/h";
    return series;
}

struct Trend : WindowFixture {
    Trend() {
        click("Button1");  // Open, at the system tab's 9600 baud
        window.show();
        trend = std::make_unique<TrendWindow>(TrendContext{
            window.jobs(),
            window.engine().messages(),
            window.engine().observers(),
            [this] { return window.portOpen(); },
            [] { return 9600; },
            {},
            [this](const TrendSettings& s, RoundFeed f) {
                settings = s;
                feed = std::move(f);
                auto job = std::make_shared<FakeRounds>();
                rounds = job;
                ++started;
                return Poller{job, [job] { job->end(JobEnd::Cancelled, "paused"); }};
            },
        });
        trend->askSaveFile = [this](QWidget*, const QString&, const QString&) { return saveTo; };
        trend->show();
    }

    QPushButton* button(const char* name) {
        return trend->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    QString status() { return trend->findChild<QLabel*>("trendStatus")->text(); }
    void setInterval(double seconds) {
        trend->findChild<QDoubleSpinBox*>("trendInterval")->setValue(seconds);
    }
    // Starts at an interval the line allows.
    void startPolling() {
        setInterval(5);
        button("trendStart")->click();
        QVERIFY(trend->polling());
        feed.series(namedSeries());
    }
    // One round of the ten series (Current, PV .. QV; HART then Modbus each), HART and Modbus
    // alike unless the round says otherwise.
    void deliver(int n, std::optional<double> pvModbus = std::nullopt, bool pvDiffers = false,
                 bool hartGap = false) {
        Round round;
        round.at = roundTime(n);
        for (int v = 0; v < kt730::trend::kVariableCount; ++v) {
            const double value = 4.0 + v + n * 0.5;
            round.values.push_back(hartGap ? std::nullopt : std::optional<double>(value));
            round.values.push_back(v == 1 && pvModbus ? pvModbus : std::optional<double>(value));
        }
        round.differs.assign(kt730::trend::kVariableCount, false);
        round.differs[static_cast<std::size_t>(Variable::PV)] = pvDiffers;
        feed.round(round);
    }
    // The runner lets an ended job go on the next turn of its clock.
    void letJobEnd() { advance(1); }

    std::unique_ptr<TrendWindow> trend;
    TrendSettings settings;
    RoundFeed feed;
    std::shared_ptr<FakeRounds> rounds;
    int started = 0;
    QString saveTo;
    QTemporaryDir dir;
};

// A round in which the loop current's HART value is 100 and PV's HART value `pv` (none: a failed
// read), every other series without a value: PV's line lies near the foot of the plot, alone in
// its colour.
void deliverPvOnly(Trend& t, int n, std::optional<double> pv) {
    Round round;
    round.at = roundTime(n);
    round.values.assign(10, std::nullopt);
    round.values[0] = 100.0;
    round.values[2] = pv;
    round.differs.assign(kt730::trend::kVariableCount, false);
    t.feed.round(round);
}

// The columns of `image` below its middle (where the legend is not) in which PV's blue is drawn,
// at least a quarter of it blended with the white: (31, 119, 180) on (255, 255, 255).
std::vector<int> pvColumns(const QImage& image) {
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = image.height() / 2; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() - c.red() > 30 && c.blue() - c.green() > 10) {
                columns.push_back(x);
                break;
            }
        }
    }
    return columns;
}

// The stretches of neighbouring columns (a hole of a few pixels joins them) as [first, last].
std::vector<std::pair<int, int>> stretches(const std::vector<int>& columns) {
    std::vector<std::pair<int, int>> runs;
    for (const int x : columns) {
        if (runs.empty() || x - runs.back().second > 3) {
            runs.emplace_back(x, x);
        } else {
            runs.back().second = x;
        }
    }
    return runs;
}

const QSize kPicture(800, 600);

QStringList fileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

using kt730::testing::fileText;

void writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(text), text.size());
}

// The files of a folder, hidden ones (a temporary file left behind) included.
QStringList filesIn(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A limit on the size of the files the test writes: a write past it fails with EFBIG, as a
// full disk fails one, also for the superuser. Put back when it goes.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit before_{};
    void (*signal_)(int) = nullptr;
};

bool isCharacterDevice(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISCHR(st.st_mode);
}

}  // namespace

class TrendWindowTest : public QObject {
    Q_OBJECT

  private slots:
    // Rounds become points of their series; a variable's HART and Modbus series share a colour
    // and differ in line style, each named with its unit; a skewed variable is marked on both of
    // its series and a failed read is a gap.
    void roundsArePlottedWithUnitsColoursAndMarks() {
        Trend t;
        t.startPolling();
        t.deliver(0);
        t.deliver(1, 9.9, true);
        t.deliver(2, std::nullopt, false, true);
        const auto& data = t.trend->data();
        QCOMPARE(data.size(), std::size_t{3});
        QCOMPARE(data.seriesCount(), std::size_t{10});
        const auto& styles = t.trend->plot().series();
        QCOMPARE(styles.size(), std::size_t{10});
        QCOMPARE(styles[0].name, QStringLiteral("Current [mA] (HART)"));
        QCOMPARE(styles[3].name, QStringLiteral("PV [m3/h] (Modbus)"));
        for (std::size_t v = 0; v < 5; ++v) {
            QCOMPARE(styles[2 * v].colour, styles[2 * v + 1].colour);
            QVERIFY(styles[2 * v].line != styles[2 * v + 1].line);
            if (v > 0) QVERIFY(styles[2 * v].colour != styles[2 * v - 2].colour);
        }
        // Round 1: PV's two series marked, nothing else; its Modbus value as it came.
        QVERIFY(data.marked(2, 1) && data.marked(3, 1));
        QVERIFY(!data.marked(2, 0) && !data.marked(4, 1));
        QCOMPARE(data.value(3, 1), 9.9);
        QCOMPARE(data.value(2, 1), 4.0 + 1 + 0.5);
        // Round 2: the HART reads failed.
        QVERIFY(std::isnan(data.value(0, 2)) && std::isnan(data.value(8, 2)));
        QCOMPARE(data.value(1, 2), 4.0 + 1.0);
        // The plot follows the newest round.
        QVERIFY(t.trend->plot().following());
        QCOMPARE(t.trend->plot().timeTo(), 1800000002.0);
    }

    // The time axis fits the rounds held, not ten minutes of which they fill the last seconds:
    // in the window, and in an exported picture, where PV's lines run across most of the width.
    void timeAxisFitsTheRoundsHeld() {
        Trend t;
        t.startPolling();
        for (int n = 0; n < 3; ++n) t.deliver(n);
        QVERIFY(t.trend->plot().following());
        QCOMPARE(t.trend->plot().timeFrom(), 1800000000.0);
        QCOMPARE(t.trend->plot().timeTo(), 1800000002.0);
        t.saveTo = t.dir.filePath(QStringLiteral("fits.png"));
        t.button("trendExport")->click();
        const QImage picture(t.saveTo);
        QVERIFY(!picture.isNull());
        const std::vector<int> columns = pvColumns(picture);
        QVERIFY(!columns.empty());
        QVERIFY2(columns.back() - columns.front() > picture.width() * 6 / 10,
                 qPrintable(QStringLiteral("PV drawn from x %1 to %2 of %3")
                                .arg(columns.front())
                                .arg(columns.back())
                                .arg(picture.width())));

        // A single round: a second of axis ending at it.
        Trend one;
        one.startPolling();
        one.deliver(7);
        QCOMPARE(one.trend->plot().timeTo(), 1800000007.0);
        QCOMPARE(one.trend->plot().timeFrom(), 1800000006.0);
        // Held longer than the span, the newest span.
        one.trend->plot().zoomTime(10.0 / kt730::trend::TrendPlot::kDefaultSpan);
        for (int n = 8; n < 30; ++n) one.deliver(n);
        QCOMPARE(one.trend->plot().timeFrom(), 1800000019.0);
        QCOMPARE(one.trend->plot().timeTo(), 1800000029.0);
    }

    // Paused and started again, the trend's lines are not joined across the pause: PV's line is
    // two stretches with the paused time empty between them.
    void aPauseIsAGap() {
        Trend t;
        t.startPolling();
        for (int n = 0; n < 5; ++n) deliverPvOnly(t, n, 0.0);
        t.button("trendStart")->click();  // Pause
        t.letJobEnd();
        QVERIFY(!t.trend->polling());
        t.button("trendStart")->click();  // Start again
        QVERIFY(t.trend->polling());
        t.feed.series(namedSeries());
        for (int n = 10; n < 15; ++n) deliverPvOnly(t, n, 0.0);
        QCOMPARE(t.trend->data().size(), std::size_t{10});
        QVERIFY(t.trend->data().startsLine(5));
        const auto runs = stretches(pvColumns(t.trend->plot().renderImage(kPicture)));
        QCOMPARE(runs.size(), std::size_t{2});
        // Rounds 4 to 10 of 0 to 14: more than a third of the axis empty.
        QVERIFY(runs[1].first - runs[0].second > kPicture.width() / 3);
    }

    // A round whose HART read failed is a gap in the HART series, not a line across it.
    void aFailedReadIsAGap() {
        Trend t;
        t.startPolling();
        for (int n = 0; n < 5; ++n) {
            deliverPvOnly(t, n, n == 2 ? std::nullopt : std::optional<double>(0.0));
        }
        QVERIFY(std::isnan(t.trend->data().value(2, 2)));
        const auto runs = stretches(pvColumns(t.trend->plot().renderImage(kPicture)));
        QCOMPARE(runs.size(), std::size_t{2});
        // Rounds 1 to 3 of 0 to 4: about half of the axis.
        QVERIFY(runs[1].first - runs[0].second > kPicture.width() / 4);
    }

    // An interval shorter than one round takes at the port's baud rate is refused with the
    // reason, and nothing starts; the least interval itself starts.
    void intervalTooShortForTheLineIsRefused() {
        Trend t;
        TrendSettings s;
        const Millis least = kt730::trend::minimumInterval(Sources::Both, s.preambles, 9600);
        if (least <= Millis{500}) QSKIP("the line allows the shortest interval offered");
        t.setInterval(0.5);
        t.button("trendStart")->click();
        QVERIFY(!t.trend->polling());
        QCOMPARE(t.started, 0);
        s.interval = Millis{500};
        QCOMPARE(t.status(), QStringLiteral("Not started: ") +
                                 QString::fromStdString(kt730::trend::checkSettings(s, 9600)));
        QVERIFY(t.status().contains(QStringLiteral("9600 baud")));
        QVERIFY(t.messages.shown.empty());  // said in the window, no box

        t.setInterval(static_cast<double>(least.count()) / 1000.0);
        t.button("trendStart")->click();
        QVERIFY(t.trend->polling());
        QCOMPARE(t.settings.interval, least);
    }

    // Start runs the poll on the runner while the tabs stay usable; Pause ends it after the
    // exchange in flight and Start goes on with the same series; the settings are the window's.
    void startAndPause() {
        Trend t;
        t.trend->findChild<QDoubleSpinBox*>("trendTolerance")->setValue(0.25);
        t.trend->setHartAddress(3);
        t.startPolling();
        QCOMPARE(t.settings.pollAddress, 3);
        QCOMPARE(t.settings.slot, 3);
        QCOMPARE(t.settings.tolerance.absolute, 0.25);
        QCOMPARE(t.settings.tolerance.relative, 0.001);  // 0.1 %, the default
        QCOMPARE(t.settings.interval, Millis{5000});
        QCOMPARE(t.settings.sources, Sources::Both);
        QVERIFY(t.window.jobs().jobRunning());
        QVERIFY(t.get<QPushButton>("Button23")->isEnabled());  // a tab's query still sends
        QCOMPARE(t.button("trendStart")->text(), QStringLiteral("Pause"));
        QVERIFY(!t.trend->findChild<QCheckBox*>("trendHart")->isEnabled());
        t.deliver(0);

        t.button("trendStart")->click();
        QVERIFY(!t.button("trendStart")->isEnabled());  // until the exchange in flight ends
        t.letJobEnd();
        QVERIFY(!t.trend->polling());
        QVERIFY(!t.window.jobs().jobRunning());
        QCOMPARE(t.button("trendStart")->text(), QStringLiteral("Start"));
        QVERIFY(t.button("trendStart")->isEnabled());
        QCOMPARE(t.status(), QStringLiteral("Paused."));

        t.button("trendStart")->click();
        QCOMPARE(t.started, 2);
        t.feed.series(namedSeries());
        t.deliver(1);
        QCOMPARE(t.trend->data().size(), std::size_t{2});
    }

    // Clear forgets the values; with nothing plotted and no poll the sources can change, and
    // each choice gives its own series.
    void clearAndChooseSources() {
        Trend t;
        t.startPolling();
        t.deliver(0);
        t.deliver(1);
        t.button("trendStart")->click();
        t.letJobEnd();
        auto* modbus = t.trend->findChild<QCheckBox*>("trendModbus");
        QVERIFY(!modbus->isEnabled());
        t.button("trendClear")->click();
        QVERIFY(t.trend->data().empty());
        QVERIFY(modbus->isEnabled());
        modbus->setChecked(false);
        QCOMPARE(t.trend->plot().series().size(), std::size_t{5});
        QCOMPARE(t.trend->plot().series()[1].name, QStringLiteral("PV (HART)"));
        t.trend->findChild<QCheckBox*>("trendHart")->setChecked(false);
        t.button("trendStart")->click();
        QVERIFY(!t.trend->polling());
        QCOMPARE(t.status(), QStringLiteral("Not started: choose HART, Modbus or both."));
    }

    // Export writes the rounds in view as CSV: the header with units and the difference column,
    // a gap as an empty cell, the skewed variable named; a PNG export is a picture of the plot.
    void exportWritesWhatIsInView() {
        Trend t;
        t.startPolling();
        t.deliver(0);
        t.deliver(1, 9.9, true);
        t.deliver(2, std::nullopt, false, true);
        t.trend->plot().setTimeRange(1800000000.5, 1800000003);  // rounds 1 and 2 in view
        t.saveTo = t.dir.filePath(QStringLiteral("view.csv"));
        t.button("trendExport")->click();
        const QStringList lines = fileLines(t.saveTo);
        QCOMPARE(lines.size(), 3);
        QVERIFY(
            lines[0].startsWith(QStringLiteral("Time,Current [mA] (HART),Current [mA] "
                                               "(Modbus),PV [m3/h] (HART),PV [m3/h] (Modbus)")));
        QVERIFY(lines[0].endsWith(QStringLiteral(",Differs")));
        const QStringList skewed = lines[1].split(QLatin1Char(','));
        QCOMPARE(skewed.size(), 12);
        QCOMPARE(skewed[3], QStringLiteral("5.5"));
        QCOMPARE(skewed[4], QStringLiteral("9.9"));
        QCOMPARE(skewed[11], QStringLiteral("PV"));
        const QStringList gap = lines[2].split(QLatin1Char(','));
        QCOMPARE(gap[1], QString());
        QCOMPARE(gap[2], QStringLiteral("5"));
        QCOMPARE(gap[11], QString());

        t.saveTo = t.dir.filePath(QStringLiteral("view.png"));
        t.button("trendExport")->click();
        QImage picture(t.saveTo);
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.size(), t.trend->plot().size());
        QVERIFY(t.messages.shown.empty());
    }

    // Recording writes the header and then each round as it comes, until stopped; a file that
    // cannot be written says so once and records nothing.
    void recordToCsv() {
        Trend t;
        t.saveTo = t.dir.filePath(QStringLiteral("no-such-folder/trend.csv"));
        t.button("trendRecord")->click();
        QCOMPARE(t.messages.shown.size(), std::size_t{1});
        QVERIFY(QString::fromStdString(t.messages.shown[0])
                    .startsWith(QStringLiteral("Record to CSV: cannot write ")));
        QCOMPARE(t.button("trendRecord")->text(), QStringLiteral("Record to CSV…"));

        t.saveTo = t.dir.filePath(QStringLiteral("trend.csv"));
        t.button("trendRecord")->click();
        QCOMPARE(t.button("trendRecord")->text(), QStringLiteral("Stop Recording"));
        t.startPolling();
        t.deliver(0);
        QCOMPARE(fileLines(t.saveTo).size(), 2);  // each round on disk as it comes
        t.deliver(1, 9.9, true);
        t.button("trendRecord")->click();
        t.deliver(2);
        const QStringList lines = fileLines(t.saveTo);
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].startsWith(QStringLiteral("Time,Current [mA] (HART)")));
        QVERIFY(lines[2].endsWith(QStringLiteral(",PV")));
        QCOMPARE(t.button("trendRecord")->text(), QStringLiteral("Record to CSV…"));
    }

    // A recording makes its file beside the chosen name and puts it in place only with the first
    // round: until then, and when it stops with no round, an old file is as it was.
    void recordingReplacesAFileOnlyWithItsFirstRound() {
        Trend t;
        t.saveTo = t.dir.filePath(QStringLiteral("trend.csv"));
        writeText(t.saveTo, "old\r\n");
        t.button("trendRecord")->click();
        t.startPolling();  // the header is written, beside the old file
        QCOMPARE(fileText(t.saveTo), QByteArray("old\r\n"));
        t.button("trendRecord")->click();
        QCOMPARE(fileText(t.saveTo), QByteArray("old\r\n"));
        QVERIFY2(t.status().contains(QStringLiteral("no round came")), qPrintable(t.status()));
        QCOMPARE(filesIn(t.dir), QStringList{QStringLiteral("trend.csv")});

        t.button("trendRecord")->click();
        t.deliver(0);
        QCOMPARE(fileLines(t.saveTo).size(), 2);
        t.deliver(1);
        QCOMPARE(fileLines(t.saveTo).size(), 3);
        t.button("trendRecord")->click();
        QCOMPARE(fileLines(t.saveTo).size(), 3);
        QCOMPARE(filesIn(t.dir), QStringList{QStringLiteral("trend.csv")});
        QVERIFY(t.messages.shown.empty());
    }

    // A write that fails (here past a file size limit, as on a full disk) is said in a box that
    // names the file, and leaves the old file whole with no temporary file beside it.
    void aFailedWriteLeavesTheOldFileWhole_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("says");
        QTest::newRow("record") << "trendRecord"
                                << "trend.csv"
                                << "Record to CSV: cannot write ";
        QTest::newRow("export as CSV") << "trendExport"
                                       << "view.csv"
                                       << "Export: cannot write ";
        QTest::newRow("export as PNG") << "trendExport"
                                       << "view.png"
                                       << "Export: cannot write ";
    }
    void aFailedWriteLeavesTheOldFileWhole() {
        QFETCH(QString, action);
        QFETCH(QString, name);
        QFETCH(QString, says);
        Trend t;
        t.saveTo = t.dir.filePath(name);
        writeText(t.saveTo, "old\r\n");
        t.startPolling();
        t.deliver(0);
        {
            const FileSizeLimit limit(64);  // less than the header
            t.button(action.toLatin1().constData())->click();
            t.deliver(1);
        }
        QCOMPARE(t.messages.shown.size(), std::size_t{1});
        const QString box = QString::fromStdString(t.messages.shown[0]);
        QVERIFY2(box.startsWith(says + t.saveTo) &&
                     box.contains(QStringLiteral("File too large")) &&
                     box.contains(t.saveTo + QStringLiteral(" is as it was")),
                 qPrintable(box));
        QCOMPARE(fileText(t.saveTo), QByteArray("old\r\n"));
        QCOMPARE(filesIn(t.dir), QStringList{name});
        QCOMPARE(t.button("trendRecord")->text(), QStringLiteral("Record to CSV…"));
    }

    // A device is written where it stands, never replaced by a file; an error writing it is said.
    void aDeviceIsWrittenInPlace_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("says");
        QTest::newRow("record to /dev/null") << "trendRecord"
                                             << "/dev/null"
                                             << "";
        QTest::newRow("export to /dev/null") << "trendExport"
                                             << "/dev/null"
                                             << "";
        QTest::newRow("record to /dev/full")
            << "trendRecord"
            << "/dev/full"
            << "Record to CSV: cannot write /dev/full: No space left on device";
        QTest::newRow("export to /dev/full")
            << "trendExport"
            << "/dev/full"
            << "Export: cannot write /dev/full: No space left on device";
    }
    void aDeviceIsWrittenInPlace() {
        QFETCH(QString, action);
        QFETCH(QString, device);
        QFETCH(QString, says);
        if (!QFileInfo::exists(device)) QSKIP("this system has no such device");
        Trend t;
        t.saveTo = device;
        t.startPolling();
        t.deliver(0);
        t.button(action.toLatin1().constData())->click();
        t.deliver(1);
        if (t.button("trendRecord")->text() != QStringLiteral("Record to CSV…")) {
            t.button("trendRecord")->click();
        }
        QVERIFY(isCharacterDevice(device.toLatin1().constData()));
        if (says.isEmpty()) {
            QVERIFY(t.messages.shown.empty());
            return;
        }
        QCOMPARE(t.messages.shown.size(), std::size_t{1});
        QVERIFY2(QString::fromStdString(t.messages.shown[0]).startsWith(says),
                 qPrintable(QString::fromStdString(t.messages.shown[0])));
    }

    // The port lost while polling pauses the trend (the job ends with the port gone); the port
    // opened again after that goes on with it, not joined to the rounds before, and one paused by
    // the engineer stays paused.
    void portLossPausesAndReopeningResumes() {
        Trend t;
        t.startPolling();
        t.deliver(0);
        t.click("Button1");  // the port closes
        t.rounds->end(JobEnd::Failed, "the port went away");
        t.letJobEnd();
        QVERIFY(!t.trend->polling());
        QVERIFY(t.status().startsWith(QStringLiteral("Paused: the port was lost")));
        t.click("Button1");  // open again
        t.trend->portReopened();
        // The module answers the connection check first, and only then does polling go on.
        QVERIFY(!t.trend->polling());
        QCOMPARE(t.written(), std::string("QQQ#QV#"));
        t.port.deliver("QV:KT730-T-B-2,V1.00");
        t.advance(105);  // the module's 100 ms of quiet ends the reply
        QVERIFY(t.trend->polling());
        QCOMPARE(t.started, 2);
        // The time the port was out is a gap: the next round starts a line of its own.
        t.feed.series(namedSeries());
        t.deliver(5);
        QVERIFY(t.trend->data().startsLine(1));

        t.button("trendStart")->click();
        t.letJobEnd();
        t.trend->portReopened();
        QVERIFY(!t.trend->polling());
        QCOMPARE(t.started, 2);
    }

    // A port that reopens where nothing answers the connection check (another device has the
    // adapter's name now): the trend stays paused with a message, and nothing else is sent.
    void aReopenedPortWhereNothingAnswersKeepsTheTrendPaused() {
        Trend t;
        t.startPolling();
        t.click("Button1");
        t.rounds->end(JobEnd::Failed, "the port went away");
        t.letJobEnd();
        t.click("Button1");
        const std::size_t before = t.port.writes.size();
        const std::size_t boxes = t.messages.shown.size();  // the runner's, of the lost port
        t.trend->portReopened();
        QCOMPARE(t.port.writes.size(), before + 1);
        QCOMPARE(t.written(), std::string("QQQ#QV#"));
        t.advance(10000);  // its time-out and retry, unanswered
        QVERIFY(!t.window.jobs().jobRunning());
        QVERIFY(!t.trend->polling());
        QCOMPARE(t.started, 1);
        QVERIFY2(t.status().startsWith("Paused: the port is open again, but the module did not "
                                       "answer the connection check"),
                 qPrintable(t.status()));
        QCOMPARE(t.messages.shown.size(), boxes + 1);
        QVERIFY(QString::fromStdString(t.messages.shown.back()).contains("nothing else was sent"));
        const std::size_t checked = t.port.writes.size();
        t.trend->portReopened();  // no second try by itself
        t.advance(10000);
        QCOMPARE(t.port.writes.size(), checked);
        for (std::size_t k = before; k < checked; ++k) {
            QCOMPARE(std::string(t.port.writes[k].begin(), t.port.writes[k].end()),
                     std::string("QQQ#QV#"));
        }
    }

    // Closing the window pauses the poll.
    void closingPauses() {
        Trend t;
        t.startPolling();
        t.trend->close();
        t.letJobEnd();
        QVERIFY(!t.trend->polling());
        QVERIFY(!t.window.jobs().jobRunning());
    }

    // Ctrl+T in the main window and "Trend…" on the transparent-mode and Modbus tabs open the
    // one Trend window, made on first use; the tabs' other buttons stay where they were.
    void opensFromTheKeyAndBothTabs() {
        WindowFixture f;
        f.window.show();
        QApplication::setActiveWindow(&f.window);
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QVERIFY(f.window.findChildren<TrendWindow*>().isEmpty());
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &f.window,
                        Qt::Key_T, Qt::ControlModifier);
        const auto windows = f.window.findChildren<TrendWindow*>();
        QCOMPARE(windows.size(), 1);
        TrendWindow* trend = windows.front();
        QVERIFY(trend->isVisible());
        QVERIFY(trend->isWindow());
        QCOMPARE(trend->windowTitle(), QStringLiteral("Trend"));
        for (const char* name : {"hartTrendButton", "modbusTrendButton"}) {
            trend->close();
            QVERIFY(!trend->isVisible());
            f.click(name);
            QVERIFY(trend->isVisible());
            QCOMPARE(f.window.findChildren<TrendWindow*>().size(), 1);
            QCOMPARE(f.get<QPushButton>(name)->text(), QStringLiteral("Trend…"));
        }
        QCOMPARE(f.get<QPushButton>("hartTrendButton")->parentWidget(),
                 f.get<QPushButton>("Button16")->parentWidget());
        QCOMPARE(f.get<QPushButton>("modbusTrendButton")->parentWidget(),
                 f.get<QPushButton>("Button4")->parentWidget());
    }
};

QTEST_MAIN(TrendWindowTest)
#include "trend_window_test.moc"
