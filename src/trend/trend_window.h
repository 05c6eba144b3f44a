#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/clock.h"
#include "link/job.h"
#include "link/link_observer.h"
#include "link/messages.h"
#include "link/output_file.h"
#include "tabkit/job_host.h"
#include "trend/csv_recorder.h"
#include "trend/trend_job.h"
#include "trend/trend_plot_data.h"
#include "trend/trend_series.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace kt730::trend {

class TrendPlot;

// Where the window's rounds come from once it starts polling: what it hands them to, and what the
// poller gives back.
struct RoundFeed {
    std::function<void(const Round&)> round;
    std::function<void(const std::vector<SeriesInfo>&)> series;  // the series with their units
    std::function<void(const std::string&)> note;                // a line for the session log
};
struct Poller {
    std::shared_ptr<Job> job;     // runs on the window's job host, sharing the line; its
                                  // cancel() ends it between rounds too
    std::function<void()> pause;  // ends it after the exchange in flight
};
using PollerMaker = std::function<Poller(const TrendSettings&, RoundFeed)>;

// What the trend window needs from the main window.
struct TrendContext {
    JobHost& jobs;
    Messages& messages;
    LinkObserver& log;  // the session log: gaps, recording, pauses
    std::function<bool()> portOpen;
    std::function<std::int32_t()> baudRate;  // of the open port
    // Fills in what the tabs hold: the HART frames' preambles and master mode.
    std::function<void(TrendSettings&)> fromTabs;
    // Makes the trend job (a test gives a fake one).
    PollerMaker makePoller;
};

// The poller on the module: the trend job, timed by `clock`.
PollerMaker modulePoller(Clock& clock);

// The "Trend" window: the instrument's values through the module's transparent mode (HART) and
// the device slot's registers (Modbus), polled at an interval while the tabs stay usable, drawn
// as they come, recorded to a CSV file and exported. Pulling the adapter out pauses it, and the
// port opened again after that goes on with it.
class TrendWindow : public QWidget {
    Q_OBJECT
  public:
    explicit TrendWindow(TrendContext context, QWidget* parent = nullptr);
    ~TrendWindow() override;

    // The file dialogs, which tests replace: a path, or an empty text when the engineer cancels.
    std::function<QString(QWidget* parent, const QString& caption, const QString& filter)>
        askSaveFile;

    void start();
    void pause();
    void clear();
    void recordToCsv();  // or stops the recording
    void exportView();

    // Plots a round and records it while recording: each polled round, and rounds given from
    // elsewhere (a benchmark's day of them).
    void addRound(const Round& round);

    // The instrument the tabs chose (the HART address, which also chooses the device slot).
    void setHartAddress(int address);
    // The port is open again after it was lost: polling goes on if the loss paused it.
    void portReopened();

    bool polling() const { return job_ != nullptr; }
    const TrendPlotData& data() const { return data_; }
    TrendPlot& plot() const { return *plot_; }
    const std::vector<SeriesInfo>& series() const { return series_; }

  protected:
    // Closing the window pauses the polling; what it drew stays for when it opens again.
    void closeEvent(QCloseEvent* event) override;
    // A hidden window does not draw the rounds that come; it draws them when it shows.
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    Sources chosenSources() const;
    void rebuildSeries(const std::vector<SeriesInfo>& series);
    void seriesNamed(const std::vector<SeriesInfo>& series);
    void jobGone(JobEnd end, const std::string& message);
    void resumeChecked(JobEnd end, const std::string& message);
    void stopRecording(const QString& why);
    std::string exportedCsv() const;
    void showState();
    void say(const QString& text, bool problem = false);
    void colourStatus();
    void addKeys();

    TrendContext context_;
    TrendPlotData data_;
    std::vector<SeriesInfo> series_;
    std::shared_ptr<Job> job_;  // while polling
    std::function<void()> pauseJob_;
    bool pausing_ = false;
    bool resumeOnReopen_ = false;    // the port's loss paused it
    std::shared_ptr<Job> checking_;  // the connection check before it goes on
    bool problemSaid_ = false;       // the status line says a problem
    std::vector<double> values_;     // one round's, reused
    std::vector<std::uint8_t> marks_;

    // Made beside the chosen name, and put in its place once the first round is in.
    std::unique_ptr<OutputFile> recordFile_;
    std::unique_ptr<CsvRecorder> recorder_;
    QString recordPath_;

    QCheckBox* hart_ = nullptr;
    QCheckBox* modbus_ = nullptr;
    QSpinBox* address_ = nullptr;
    QSpinBox* slot_ = nullptr;
    QDoubleSpinBox* interval_ = nullptr;
    QDoubleSpinBox* tolerance_ = nullptr;
    QDoubleSpinBox* relativeTolerance_ = nullptr;
    QPushButton* startPause_ = nullptr;
    QPushButton* clear_ = nullptr;
    QCheckBox* follow_ = nullptr;
    QCheckBox* autoscale_ = nullptr;
    QToolButton* zoomRect_ = nullptr;
    QPushButton* record_ = nullptr;
    QPushButton* export_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* cursor_ = nullptr;
    TrendPlot* plot_ = nullptr;
};

}  // namespace kt730::trend
