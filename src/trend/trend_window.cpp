/*
 * The trend window owns the polled data and a TrendPlot that draws it, with controls for the
 * sources, the instrument, the interval and the difference tolerances. Start gathers TrendSettings
 * from the controls, checks them, builds a poller through the context and hands its job to the
 * host. Rounds, series names and notes come back through callbacks that hold a QPointer, so a
 * destroyed window ignores them. Each round is appended, written to a CSV recording if one is
 * open, and redrawn. When a failed job leaves the port closed, jobGone marks the trend to resume;
 * a reopened port first runs a connection check, and resumeChecked starts again only if the check
 * succeeded. showState keeps the buttons and checkboxes in step with the job, the pause, the
 * recording and the plot's view.
 */
#include "trend/trend_window.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

#include "link/command_language.h"
#include "system/system_commands.h"
#include "tabkit/translated_text.h"
#include "trend/trend_plot.h"

namespace kt730::trend {

namespace {

// What the module's answer to the connection check holds.
constexpr std::string_view kAliveMarker = "QV:";

// Shown through tr() where they are used.
const char* const kRecordCaption = QT_TRANSLATE_NOOP("kt730::trend::TrendWindow", "Record to CSV…");
const char* const kStopRecordingCaption =
    QT_TRANSLATE_NOOP("kt730::trend::TrendWindow", "Stop Recording");
const char* const kCsvFilter = QT_TRANSLATE_NOOP("kt730::trend::TrendWindow", "CSV files (*.csv)");
const char* const kExportFilter =
    QT_TRANSLATE_NOOP("kt730::trend::TrendWindow", "CSV files (*.csv);;PNG images (*.png)");

// The polling interval's bounds in seconds: the module's line cannot be asked faster, and an
// hour is the longest the engineer is offered.
constexpr double kLeastInterval = 0.5;
constexpr double kGreatestInterval = 3600;
constexpr double kDefaultInterval = 1;
constexpr double kDefaultTolerance = 0.01;
constexpr double kDefaultRelativePercent = 0.1;
constexpr double kPercent = 100.0;
constexpr int kHartAddresses = 16;  // the transparent-mode tab's polling addresses
constexpr int kDeviceSlots = 5;

// One colour per variable (Current, PV .. QV); a variable's HART and Modbus series share it and
// differ in line style. Red is left to the difference marks. The current takes the palette's text
// colour (none here), the others are mid shades that read on a light and on a dark plot.
const std::array<QColor, kVariableCount> kVariableColours = {
    QColor(), QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e), QColor(0x2c, 0xa0, 0x2c),
    QColor(0x94, 0x67, 0xbd)};

// Truncates to whole milliseconds before converting to seconds: 1234.5678 s after the epoch
// becomes 1234.567.
double secondsOf(std::chrono::system_clock::time_point at) {
    return static_cast<double>(
               std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch())
                   .count()) /
           1000.0;
}

// The inverse of secondsOf, rounding to the nearest millisecond; exportedCsv uses it to turn
// plotted times back into time points for its rows.
std::chrono::system_clock::time_point timeOf(double seconds) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::milliseconds(std::llround(seconds * 1000))));
}

// Six significant digits, so 0.5 reads "0.5 s" and 3600 reads "3600 s".
QString intervalText(double seconds) {
    return TrendWindow::tr("%1 s").arg(QString::number(seconds, 'g', 6));
}

}  // namespace

// Each call of the returned maker builds a TrendJob on the same clock, which is captured by
// reference and must outlive the maker. The feed's three handlers are wired to the job. The
// Poller's pause callback holds only a weak pointer, so it does not keep the job alive, and once
// the job is gone calling it does nothing.
PollerMaker modulePoller(Clock& clock) {
    return [&clock](const TrendSettings& settings, RoundFeed feed) {
        auto job = std::make_shared<TrendJob>(settings, clock);
        job->setRoundHandler(std::move(feed.round));
        job->setSeriesHandler(std::move(feed.series));
        job->setNoteHandler(std::move(feed.note));
        std::weak_ptr<TrendJob> weak = job;
        return Poller{job, [weak] {
                          if (auto j = weak.lock()) j->cancel();
                      }};
    };
}

TrendWindow::TrendWindow(TrendContext context, QWidget* parent)
    : QWidget(parent, Qt::Window), context_(std::move(context)) {
    setObjectName(QStringLiteral("trendWindow"));
    setWindowTitle(tr("Trend"));
    // The plot first: its module may fail to load, and nothing is made before it that could leak.
    plot_ = makeTrendPlot(data_, this);

    // Both sources start checked, matching the Both series that the constructor builds at its end.
    hart_ = new QCheckBox(tr("HART"));
    hart_->setObjectName(QStringLiteral("trendHart"));
    hart_->setChecked(true);
    hart_->setAccessibleName(tr("Poll HART"));
    hart_->setToolTip(
        tr("Poll the instrument's current and four variables through the module's transparent mode "
           "(HART command 3); chosen while the plot is empty"));
    modbus_ = new QCheckBox(tr("Modbus"));
    modbus_->setObjectName(QStringLiteral("trendModbus"));
    modbus_->setChecked(true);
    modbus_->setAccessibleName(tr("Poll Modbus"));
    modbus_->setToolTip(
        tr("Poll the device slot's ten holding registers (a Modbus read); with HART as well, each "
           "variable's two series share a colour, Modbus dashed; chosen while the plot is empty"));
    address_ = new QSpinBox;
    address_->setObjectName(QStringLiteral("trendAddress"));
    // HART polling addresses 0 to 15.
    address_->setRange(0, kHartAddresses - 1);
    address_->setToolTip(tr("The instrument's HART polling address"));
    slot_ = new QSpinBox;
    slot_->setObjectName(QStringLiteral("trendSlot"));
    // Device slots 0 to 4.
    slot_->setRange(0, kDeviceSlots - 1);
    slot_->setToolTip(
        tr("The module's device slot whose holding registers carry the instrument's "
           "values"));
    interval_ = new QDoubleSpinBox;
    interval_->setObjectName(QStringLiteral("trendInterval"));
    interval_->setDecimals(1);
    interval_->setRange(kLeastInterval, kGreatestInterval);
    interval_->setValue(kDefaultInterval);
    interval_->setSuffix(tr(" s"));
    interval_->setToolTip(
        tr("Seconds from one round of requests to the next, 0.5 s to 1 h; no shorter than one "
           "round takes at the port's baud rate"));
    tolerance_ = new QDoubleSpinBox;
    tolerance_->setObjectName(QStringLiteral("trendTolerance"));
    tolerance_->setDecimals(4);
    tolerance_->setRange(0, 1e6);
    tolerance_->setValue(kDefaultTolerance);
    tolerance_->setToolTip(tr(
        "A variable whose HART value (scaled as the module scales it) and Modbus value differ by "
        "more than this, in the Modbus value's unit, is marked with a red ring"));
    relativeTolerance_ = new QDoubleSpinBox;
    relativeTolerance_->setObjectName(QStringLiteral("trendRelativeTolerance"));
    // It stands beside the tolerance with no label of its own.
    relativeTolerance_->setAccessibleName(tr("Relative tolerance"));
    relativeTolerance_->setDecimals(3);
    // Entered in percent; start divides the value by 100, so the default 0.1 % becomes 0.001.
    relativeTolerance_->setRange(0, kPercent);
    relativeTolerance_->setValue(kDefaultRelativePercent);
    relativeTolerance_->setSuffix(tr(" %"));
    relativeTolerance_->setToolTip(tr(
        "Added to the tolerance: this share of the value. A Modbus value between the HART values "
        "read around it (the module republishes at its polling interval) is not marked"));
    startPause_ = new QPushButton(tr("Start"));
    startPause_->setObjectName(QStringLiteral("trendStart"));
    startPause_->setToolTip(
        tr("Start polling at the interval, or pause it; the tabs stay usable (F5)"));
    clear_ = new QPushButton(tr("Clear"));
    clear_->setObjectName(QStringLiteral("trendClear"));
    clear_->setToolTip(tr("Forget every value polled so far"));

    follow_ = new QCheckBox(tr("Follow newest"));
    follow_->setObjectName(QStringLiteral("trendFollow"));
    follow_->setToolTip(
        tr("Keep the newest values in view; dragging the plot holds it where you leave it"));
    autoscale_ = new QCheckBox(tr("Autoscale values"));
    autoscale_->setObjectName(QStringLiteral("trendAutoscale"));
    autoscale_->setToolTip(
        tr("Fit the value axis to the values in view; zooming the values holds the axis"));
    zoomRect_ = new QToolButton;
    zoomRect_->setObjectName(QStringLiteral("trendZoomRect"));
    zoomRect_->setText(tr("Zoom to Rectangle"));
    zoomRect_->setCheckable(true);
    zoomRect_->setToolTip(
        tr("Drag a rectangle on the plot to zoom into it; off, a drag moves the view. The wheel "
           "zooms the time axis; a click reads the values at that time. From the keyboard: Ctrl++ "
           "and Ctrl+- zoom the time axis, Ctrl+0 follows the newest values and fits the values "
           "again; on the plot, + and - zoom, Left and Right move, Home follows"));
    record_ = new QPushButton(tr(kRecordCaption));
    record_->setObjectName(QStringLiteral("trendRecord"));
    record_->setToolTip(tr("Write each round to a CSV file as it is polled, until stopped"));
    export_ = new QPushButton(tr("Export…"));
    export_->setObjectName(QStringLiteral("trendExport"));
    export_->setToolTip(
        tr("Save what the plot shows: its values as CSV, or the picture as PNG (by the file's "
           "ending) (Ctrl+S)"));

    plot_->setObjectName(QStringLiteral("trendPlot"));
    plot_->setMinimumSize(480, 260);
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("trendStatus"));
    status_->setWordWrap(true);
    cursor_ = new QLabel;
    cursor_->setObjectName(QStringLiteral("trendCursor"));
    cursor_->setWordWrap(true);
    cursor_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* settings = new QHBoxLayout;
    settings->addWidget(hart_);
    settings->addWidget(modbus_);
    const auto labelled = [&](const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption);
        label->setBuddy(field);
        settings->addWidget(label);
        settings->addWidget(field);
    };
    labelled(tr("HART address:"), address_);
    labelled(tr("Device slot:"), slot_);
    labelled(tr("Interval:"), interval_);
    labelled(tr("Tolerance:"), tolerance_);
    settings->addWidget(relativeTolerance_);
    settings->addStretch(1);
    settings->addWidget(startPause_);
    settings->addWidget(clear_);
    auto* view = new QHBoxLayout;
    view->addWidget(follow_);
    view->addWidget(autoscale_);
    view->addWidget(zoomRect_);
    view->addWidget(status_, 1);
    view->addWidget(record_);
    view->addWidget(export_);
    auto* column = new QVBoxLayout(this);
    column->addLayout(settings);
    column->addLayout(view);
    column->addWidget(plot_, 1);
    column->addWidget(cursor_);
    // Tab goes as the window reads: the settings, the view's row, then the plot (made first).
    setTabOrder(export_, plot_);

    // One button serves both actions; polling() at the moment of the click decides which of them
    // it runs.
    connect(startPause_, &QPushButton::clicked, this, [this] { polling() ? pause() : start(); });
    addKeys();
    connect(clear_, &QPushButton::clicked, this, &TrendWindow::clear);
    connect(record_, &QPushButton::clicked, this, &TrendWindow::recordToCsv);
    connect(export_, &QPushButton::clicked, this, &TrendWindow::exportView);
    // The plot follows these boxes, and showState writes the plot's state back into them under
    // signal blockers, so the two never drive each other in a loop.
    connect(follow_, &QCheckBox::toggled, plot_, &TrendPlot::setFollowing);
    connect(autoscale_, &QCheckBox::toggled, plot_, &TrendPlot::setAutoscaling);
    connect(zoomRect_, &QToolButton::toggled, plot_, &TrendPlot::setRectangleZoom);
    // A drag or zoom may have stopped following or autoscaling in the plot, and this brings the
    // checkboxes up to date.
    connect(plot_, &TrendPlot::viewChanged, this, &TrendWindow::showState);
    connect(plot_, &TrendPlot::cursorMoved, this,
            [this] { cursor_->setText(plot_->cursorText()); });
    // The sources decide the series while nothing is plotted.
    const auto sourcesChosen = [this] {
        // With both boxes unchecked, chosenSources gives Both, so the plot keeps every series,
        // while start refuses to run.
        if (!job_ && data_.empty()) rebuildSeries(trendSeries(chosenSources()));
    };
    connect(hart_, &QCheckBox::toggled, this, sourcesChosen);
    connect(modbus_, &QCheckBox::toggled, this, sourcesChosen);

    // The default asks through the file dialog; recordToCsv and exportView both ask through this
    // member and treat an empty path as a cancelled request.
    askSaveFile = [](QWidget* owner, const QString& caption, const QString& filter) {
        return QFileDialog::getSaveFileName(owner, caption, QString(), filter);
    };
    rebuildSeries(trendSeries(Sources::Both));
    resize(1000, 640);
    // Sets the button captions and the enabled controls for the idle state.
    showState();
}

TrendWindow::~TrendWindow() {
    // Asks a running job to stop through pauseJob_; its later callbacks find the QPointer null and
    // do nothing.
    if (job_ && pauseJob_) pauseJob_();
    // A recording with rounds in keeps them; one with none leaves an old file as it was.
    if (recordFile_ && recorder_ && recorder_->rowsWritten() > 0) {
        // The result is discarded, since the window is going and has nowhere to report it.
        static_cast<void>(recordFile_->finish());
    }
}

Sources TrendWindow::chosenSources() const {
    // Exactly one checked box gives that source; both checked, or neither, gives Both.
    if (hart_->isChecked() && !modbus_->isChecked()) return Sources::Hart;
    if (modbus_->isChecked() && !hart_->isChecked()) return Sources::Modbus;
    return Sources::Both;
}

void TrendWindow::rebuildSeries(const std::vector<SeriesInfo>& series) {
    series_ = series;
    // Replaces the data with an empty store of the new series count, dropping every held round.
    data_ = TrendPlotData(series_.size());
    std::vector<PlotSeriesStyle> styles;
    // Each variable keeps one colour for both of its series: the HART series is solid and the
    // Modbus series dashed.
    for (const SeriesInfo& s : series_) {
        styles.push_back({translatedText(seriesTitle(s)),
                          kVariableColours[static_cast<std::size_t>(s.variable)],
                          s.source == Source::Hart ? Qt::SolidLine : Qt::DashLine});
    }
    plot_->setSeries(std::move(styles));
    // The cursor's rounds are gone with the old data, so the cursor is cleared.
    plot_->setCursorAt(std::nullopt);
}

void TrendWindow::start() {
    // A running job or a running connection check makes a second start do nothing.
    if (job_ || checking_) return;
    if (!hart_->isChecked() && !modbus_->isChecked()) {
        say(tr("Not started: choose HART, Modbus or both."), true);
        return;
    }
    TrendSettings settings;
    settings.pollAddress = address_->value();
    settings.slot = slot_->value();
    settings.sources = chosenSources();
    // Converted to milliseconds with rounding: 1.5 s becomes 1500.
    settings.interval = Millis{std::llround(interval_->value() * 1000)};
    settings.tolerance = {tolerance_->value(), relativeTolerance_->value() / kPercent};
    if (context_.fromTabs) context_.fromTabs(settings);
    // The settings are checked against the baud rate only while the port is open; with it closed,
    // this check is skipped.
    if (context_.portOpen()) {
        const std::string problem = checkSettings(settings, context_.baudRate());
        if (!problem.empty()) {
            say(tr("Not started: %1").arg(translatedText(problem)), true);
            return;
        }
    }
    // Series are rebuilt only while nothing is held, so a resumed trend keeps its series and its
    // earlier rounds.
    if (data_.empty()) rebuildSeries(trendSeries(settings.sources));
    // What was polled before this start is not joined to what comes now: the pause, or the time
    // the port was lost, stays a gap.
    data_.breakLine();

    // The callbacks may run after the window is destroyed; the QPointer turns them into no-ops
    // then.
    QPointer<TrendWindow> self(this);
    RoundFeed feed{
        [self](const Round& round) {
            if (self) self->addRound(round);
        },
        [self](const std::vector<SeriesInfo>& series) {
            if (self) self->seriesNamed(series);
        },
        [self](const std::string& text) {
            if (self) self->context_.log.eventNoted("trend: " + text);
        },
    };
    Poller poller = context_.makePoller(settings, std::move(feed));
    job_ = poller.job;
    pauseJob_ = std::move(poller.pause);
    // The job's end comes once the line is back with the tabs, so that Start may run it again.
    if (!context_.jobs.startJob(poller.job, JobLine::shared(),
                                {{}, [self](JobEnd end, const std::string& message) {
                                     if (self) self->jobGone(end, message);
                                 }})) {
        job_.reset();  // the host has said why
        pauseJob_ = {};
        showState();
        return;
    }
    // An explicit start, or one after a successful check, no longer waits for a reopened port.
    resumeOnReopen_ = false;
    say(tr("Polling every %1.").arg(intervalText(interval_->value())));
    showState();
}

void TrendWindow::pause() {
    // A pause during the check cancels the check through the host and clears resumeOnReopen_, so a
    // check that still succeeds does not start polling.
    if (checking_) {  // the check before going on: the trend stays paused
        resumeOnReopen_ = false;
        context_.jobs.cancelJob();
        return;
    }
    // pausing_ blocks a second request and, through showState, disables the button until jobGone
    // clears it.
    if (!job_ || pausing_) return;
    pausing_ = true;
    resumeOnReopen_ = false;
    say(tr("Pausing after the exchange on the line…"));
    showState();
    if (pauseJob_) pauseJob_();
}

void TrendWindow::jobGone(JobEnd end, const std::string& message) {
    // Cleared on every kind of end, so that Start can run a new job afterwards.
    job_.reset();
    pauseJob_ = {};
    pausing_ = false;
    // A failure with the port closed is taken as a lost port and waits for reopening; any other
    // failure stops the trend and is shown as a problem; Done stops it without a problem; every
    // other end reads as a pause.
    if (end == JobEnd::Failed && !context_.portOpen()) {
        resumeOnReopen_ = true;
        say(tr("Paused: the port was lost. Polling goes on when it is open again."), true);
        context_.log.eventNoted("trend: paused, the port was lost");
    } else if (end == JobEnd::Failed) {
        say(tr("Stopped: %1").arg(translatedText(message)), true);
    } else if (end == JobEnd::Done) {
        say(tr("Stopped: %1").arg(translatedText(message)));
    } else {
        say(tr("Paused."));
    }
    showState();
}

// The adapter's name may now lead to another device: before the trend goes on, the module must
// answer the connection check there, and when nothing answers nothing else is sent.
void TrendWindow::portReopened() {
    // Only a trend waiting for its port, with no job and no check running, runs the check.
    if (!resumeOnReopen_ || job_ || checking_) return;
    // The module's answer to this query must contain kAliveMarker.
    ModuleRequest check = ModuleRequest::text(queryText(kConnectionQueryKeyword),
                                              RequestKind::TextQuery, kAliveMarker);
    check.label = "connection check";
    checking_ = std::make_shared<RequestSequenceJob>(
        "Checking the module before the trend goes on",
        std::vector<RequestSequenceJob::Step>{{check, "The connection check", {}}});
    QPointer<TrendWindow> self(this);
    if (!context_.jobs.startJob(checking_, JobLine::held(),
                                {{},
                                 [self](JobEnd end, const std::string& message) {
                                     if (self) self->resumeChecked(end, message);
                                 },
                                 true})) {
        checking_.reset();  // the host has said why; the trend stays paused
        return;
    }
    say(tr("The port is open again: checking that the module answers…"));
    showState();
}

void TrendWindow::resumeChecked(JobEnd end, const std::string& message) {
    checking_.reset();
    // Polling starts only if nothing cleared resumeOnReopen_ while the check ran.
    if (end == JobEnd::Done) {
        if (resumeOnReopen_) start();
        return;
    }
    // Any end other than Done leaves the trend paused until the engineer presses Start.
    resumeOnReopen_ = false;
    if (end == JobEnd::Cancelled) {
        say(tr("Paused."));
        showState();
        return;
    }
    const QString text =
        tr("Paused: the port is open again, but the module did not answer the connection check "
           "(QQQ#QV#), so nothing else was sent to it. Check that this is the module's port, then "
           "press Start.");
    say(text, true);
    showState();
    // Besides the status line, the failure goes to the event log and to the host's messages.
    context_.log.eventNoted(
        "trend: stays paused, no answer to the connection check on the "
        "reopened port (" +
        message + ")");
    context_.messages.message(tr("Trend: %1").arg(text).toStdString());
}

void TrendWindow::setHartAddress(int address) {
    // Values outside a range are ignored per control: address 3 sets both the HART address and the
    // slot, while address 7 sets only the address.
    if (job_) return;  // the running trend keeps its instrument
    if (address >= 0 && address < kHartAddresses) address_->setValue(address);
    if (address >= 0 && address < kDeviceSlots) slot_->setValue(address);
}

void TrendWindow::seriesNamed(const std::vector<SeriesInfo>& series) {
    // A different count of series replaces the plot's series and drops the held rounds; the same
    // count renames the series in place and keeps the data.
    if (series.size() != series_.size()) {
        // Another set of series than the plot holds: start the plot afresh for them.
        rebuildSeries(series);
    } else {
        series_ = series;
        for (std::size_t s = 0; s < series_.size(); ++s) {
            plot_->setSeriesName(s, QString::fromStdString(seriesTitle(series_[s])));
        }
    }
    // A running recording gets its header from these series, which now carry the units; a failure
    // ends the recording with the writer's error.
    if (recorder_ && !recorder_->writeHeader(series_))
        stopRecording(QString::fromStdString(recorder_->error()));
}

void TrendWindow::addRound(const Round& round) {
    // A round built for another list of series is dropped whole.
    if (round.values.size() != series_.size()) return;
    // values_ and marks_ are member buffers reused from round to round.
    values_.resize(series_.size());
    marks_.resize(series_.size());
    for (std::size_t s = 0; s < series_.size(); ++s) {
        values_[s] = round.values[s].value_or(std::numeric_limits<double>::quiet_NaN());
        const auto variable = static_cast<std::size_t>(series_[s].variable);
        // The flag is per variable, so the HART and Modbus series of one variable are marked
        // together.
        marks_[s] = variable < round.differs.size() && round.differs[variable] ? 1 : 0;
    }
    data_.append(secondsOf(round.at), values_, marks_);
    if (recorder_) {
        if (!recorder_->writeHeader(series_) || !recorder_->writeRound(round)) {
            stopRecording(QString::fromStdString(recorder_->error()));
        } else if (const auto error = recordFile_->publish()) {
            // The first round is in: the file takes its name now, later rounds go on there.
            stopRecording(QString::fromStdString(*error));
        }
    }
    // A hidden window draws when it shows again.
    if (isVisible()) plot_->refresh();
    // A new round may now be nearer to the cursor, so its text is read again.
    if (plot_->cursorAt()) cursor_->setText(plot_->cursorText());
    showState();
}

void TrendWindow::clear() {
    // Only the rounds are dropped; the series and any recording stay. With nothing held and no job
    // running, showState enables the source boxes again.
    data_.clear();
    plot_->setCursorAt(std::nullopt);
    plot_->refresh();
    say(tr("Cleared."));
    showState();
}

void TrendWindow::recordToCsv() {
    // The same button stops a running recording.
    if (recorder_) {
        stopRecording({});
        return;
    }
    const QString path = askSaveFile(this, tr("Record to CSV"), tr(kCsvFilter));
    if (path.isEmpty()) return;
    // As the command line's trend -o: a file is written beside the name and takes its place only
    // once the first round is in; a device or FIFO is written where it stands.
    auto file = std::make_unique<OutputFile>();
    if (const auto error =
            file->open(QFile::encodeName(path).toStdString(), FifoReader::Required)) {
        context_.messages.error(tr("Record to CSV: %1").arg(translatedText(*error)).toStdString());
        return;
    }
    recordFile_ = std::move(file);
    recordPath_ = path;
    OutputFile* out = recordFile_.get();
    // The writer keeps a raw pointer to the file; stopRecording resets the recorder before the
    // file, so the writer never outlives the file.
    recorder_ =
        std::make_unique<CsvRecorder>([out](std::string_view line) { return out->write(line); });
    // The header names the units, which the job reads at its start: written now while it polls.
    if (job_ && !recorder_->writeHeader(series_)) {
        stopRecording(QString::fromStdString(recorder_->error()));
        return;
    }
    context_.log.eventNoted("trend: recording to " + path.toStdString());
    say(tr("Recording to %1.").arg(path));
    showState();
}

void TrendWindow::stopRecording(const QString& why) {
    if (!recorder_) return;
    // Read before the recorder is reset, because the outcome depends on it.
    const int rows = recorder_->rowsWritten();
    recorder_.reset();
    QString problem = why;
    // The file is finished only when the recording ended without a problem and at least one row
    // went in; otherwise the name is not taken.
    if (problem.isEmpty() && rows > 0) {
        if (const auto error = recordFile_->finish()) problem = QString::fromStdString(*error);
    }
    // With no round in, nothing takes the name: an old file stays as it was, a new one is not made.
    recordFile_.reset();
    // Three outcomes: no round came, a clean end with its count of rounds, or a problem, which is
    // also shown as an error.
    if (problem.isEmpty() && rows == 0) {
        const QString text =
            tr("Recording ended: no round came, so %1 was not written.").arg(recordPath_);
        context_.log.eventNoted("trend: " + text.toStdString());
        say(text);
    } else if (problem.isEmpty()) {
        const QString summary =
            QStringLiteral("%1 rounds recorded to %2").arg(rows).arg(recordPath_);
        context_.log.eventNoted("trend: recording ended, " + summary.toStdString());
        say(tr("Recording ended: %1 rounds recorded to %2.").arg(rows).arg(recordPath_));
    } else {
        // The writer's words say the file and what became of it ("... is as it was").
        const QString shownProblem = translatedText(problem);
        const QString text =
            rows > 0 ? tr("Record to CSV: %1. The recording stopped; %2 rounds before it are in "
                          "%3.")
                           .arg(shownProblem, QString::number(rows), recordPath_)
                     : tr("Record to CSV: %1. The recording stopped.").arg(shownProblem);
        context_.log.eventNoted("trend: " + text.toStdString());
        say(text, true);
        context_.messages.error(text.toStdString());
    }
    showState();
}

void TrendWindow::exportView() {
    const QString path = askSaveFile(this, tr("Export"), tr(kExportFilter));
    if (path.isEmpty()) return;
    std::string bytes;
    // The ending alone decides, case-insensitively: "plot.PNG" gives a picture, and "plot.txt" or
    // anything else gives CSV.
    if (path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) {
        QByteArray picture;
        QBuffer buffer(&picture);
        buffer.open(QIODevice::WriteOnly);
        // renderImage with no size draws at the widget's current size.
        if (!plot_->renderImage().save(&buffer, "PNG")) {
            context_.messages.error(
                tr("Export: the picture of the plot could not be made; %1 was not written")
                    .arg(path)
                    .toStdString());
            return;
        }
        bytes.assign(picture.constData(), static_cast<std::size_t>(picture.size()));
    } else {
        bytes = exportedCsv();
    }
    // Whole or not at all, as the command line writes a file: an old file stays whole on failure.
    if (const auto error =
            writeWholeFile(QFile::encodeName(path).toStdString(), bytes, FifoReader::Required)) {
        const QString why = translatedText(*error);
        say(tr("Export: %1.").arg(why), true);
        context_.messages.error(tr("Export: %1").arg(why).toStdString());
        return;
    }
    say(tr("Exported to %1.").arg(path));
}

std::string TrendWindow::exportedCsv() const {
    // Passed to every row, since each row's layout depends on whether both sources are plotted.
    const bool differs = hasBothSources(series_);
    std::string text = csvHeader(series_);
    // Only the rounds on the visible time axis are written.
    const auto [first, last] = data_.roundsIn(plot_->timeFrom(), plot_->timeTo());
    Round round;
    round.values.resize(series_.size());
    round.differs.assign(kVariableCount, false);
    for (std::size_t i = first; i < last; ++i) {
        round.at = timeOf(data_.time(i));
        // The Round is reused across rows, so the flags from the previous row must be cleared.
        std::fill(round.differs.begin(), round.differs.end(), false);
        for (std::size_t s = 0; s < series_.size(); ++s) {
            const double v = data_.value(s, i);
            // NaN gaps go back to empty values, as a failed read arrives in a Round.
            round.values[s] = std::isnan(v) ? std::nullopt : std::optional<double>(v);
            // A marked series sets its variable's flag: a marked PV series sets differs[1].
            if (data_.marked(s, i)) {
                round.differs[static_cast<std::size_t>(series_[s].variable)] = true;
            }
        }
        text += csvRow(round, series_, differs, localOffsetSeconds(round.at));
    }
    return text;
}

void TrendWindow::showState() {
    const bool running = job_ != nullptr;
    startPause_->setText(running ? tr("Pause") : tr("Start"));
    // The button stays disabled until a pause requested earlier ends in jobGone.
    startPause_->setEnabled(!pausing_);
    // The sources may change only while no job runs and nothing is held, as sourcesChosen
    // requires.
    const bool seriesFree = !running && data_.empty();
    hart_->setEnabled(seriesFree);
    modbus_->setEnabled(seriesFree);
    for (QWidget* field : {static_cast<QWidget*>(address_), static_cast<QWidget*>(slot_),
                           static_cast<QWidget*>(interval_), static_cast<QWidget*>(tolerance_),
                           static_cast<QWidget*>(relativeTolerance_)}) {
        // The polling settings stay locked while a job runs, since the job already holds its own
        // copy.
        field->setEnabled(!running);
    }
    record_->setText(tr(recorder_ ? kStopRecordingCaption : kRecordCaption));
    // Setting the boxes from the plot must not emit toggled, which would call back into the plot.
    const QSignalBlocker a(follow_);
    const QSignalBlocker b(autoscale_);
    follow_->setChecked(plot_->following());
    autoscale_->setChecked(plot_->autoscaling());
}

void TrendWindow::say(const QString& text, bool problem) {
    status_->setText(text);
    // Remembered so that colourStatus can colour the text again when the palette changes.
    problemSaid_ = problem;
    colourStatus();
}

// A problem is said in a red that reads on the window's background, light or dark.
void TrendWindow::colourStatus() {
    status_->setStyleSheet(
        problemSaid_ ? QStringLiteral("color: %1;")
                           .arg(TrendPlot::problemTextColour(palette()).name(QColor::HexRgb))
                     : QString());
}

void TrendWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // problemTextColour depends on the palette, so switching between light and dark redraws the
    // problem's red.
    if (event->type() == QEvent::PaletteChange) colourStatus();
}

// The trend without a mouse: F5 starts and pauses it, Ctrl++ (or Ctrl+=) and Ctrl+- zoom the
// time axis, Ctrl+0 follows the newest values and fits the values again, Ctrl+S exports; Tab
// reaches every control and the plot, whose own keys zoom and move it.
void TrendWindow::addKeys() {
    const auto key = [this](const QKeySequence& sequence, auto action) {
        auto* shortcut = new QShortcut(sequence, this);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    key(QKeySequence(Qt::Key_F5), [this] {
        // Nothing happens while the button is disabled, as during a pause in progress.
        if (startPause_->isEnabled()) startPause_->click();
    });
    // A factor of 0.5 halves the time span, for example 600 s becomes 300 s; a factor of 2 doubles
    // it.
    const auto zoomIn = [this] { plot_->zoomTime(0.5); };
    const auto zoomOut = [this] { plot_->zoomTime(2); };
    key(QKeySequence(Qt::CTRL | Qt::Key_Plus), zoomIn);
    // Ctrl+= is bound too, so the zoom works where + needs Shift.
    key(QKeySequence(Qt::CTRL | Qt::Key_Equal), zoomIn);
    key(QKeySequence(Qt::CTRL | Qt::Key_Minus), zoomOut);
    key(QKeySequence(Qt::CTRL | Qt::Key_0), [this] {
        plot_->setFollowing(true);
        plot_->setAutoscaling(true);
    });
    key(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { export_->click(); });
}

void TrendWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A hidden window skips drawing in addRound, so it draws here with whatever came meanwhile.
    plot_->refresh();
}

void TrendWindow::closeEvent(QCloseEvent* event) {
    // Closing the window pauses polling; the close itself always goes ahead.
    pause();
    event->accept();
}

}  // namespace kt730::trend
