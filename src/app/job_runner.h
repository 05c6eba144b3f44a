#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "link/clock.h"
#include "link/engine.h"
#include "link/gated_port.h"
#include "link/job.h"
#include "link/module_client.h"
#include "tabkit/job_host.h"

class QAbstractButton;
class QLabel;
class QProgressBar;
class QPushButton;

namespace kt730 {

// Runs one job at a time in the window. While it runs the line is the job's: the engine's gate
// is closed, the tabs' sending buttons are disabled (their tooltips say why), and a bar above the
// status line shows what the job does with a Cancel. When the job ends, everything is given back
// as it was, with no request pending in the engine.
class JobRunner : public QWidget, public JobHost {
    Q_OBJECT
  public:
    // `pages` holds the tabs whose buttons send; `baudRate` gives the open port's baud rate.
    JobRunner(Clock& clock, GatedPort& gate, Engine& engine, QWidget& pages,
              std::function<bool()> portOpen, std::function<std::int32_t()> baudRate,
              QWidget* parent = nullptr);
    ~JobRunner() override;

    bool startJob(std::shared_ptr<Job> job, JobLine line, JobWatch watch) override;
    bool jobRunning() const override { return job_ != nullptr; }
    ModuleClient* changeLine(const PortSettings& settings, std::string& error) override;
    void cancelJob() override { cancel(); }

    // Ends the job after the exchange in flight.
    void cancel();
    // The port's device went away: the job fails at once.
    void portGone();
    // Runs `then` once no job runs (at once when none does).
    void whenIdle(std::function<void()> then);

    QPushButton* cancelButton() const { return cancel_; }

    // Where the line that says how each job ended goes (the status bar).
    void setNoteShower(std::function<void(const QString&)> show) { showNote_ = std::move(show); }
    // That line: "Reading the module's configuration: done, 12 of 12 steps", "Finding the
    // module's line settings failed: …", "Trend: cancelled, …".
    static QString endNote(const QString& title, JobEnd end, const QString& message);

    // How long the engine keeps a shared line after its last write, at least: the module's
    // longest response time and the block cutter's quiet time, so that an answer the engine awaits
    // no time-out for (a factory command's) still reaches the engine.
    static constexpr Millis kEngineTurnAtLeast{600};
    // How often the runner looks whether the engine's exchange on a shared line has ended.
    static constexpr Millis kEngineTurnCheck{50};

  signals:
    // Every job's end, for the window itself (the buttons follow the port again, the status bar
    // says how the job ended), once the line is back; before the end call of the job's own
    // watch. Whoever started a job learns of its end through its JobWatch, not here.
    void jobEnded(kt730::JobEnd end, const QString& message);

  private:
    void holdLine(const QString& title);
    void shareLine(const QString& title);
    void showBar(const QString& title);
    // A tab's send step while a job shares the line: it runs once the job's exchange in flight
    // has ended, and the engine keeps the line until its own exchange has ended.
    void engineWants(Engine::SendStep step);
    void engineTurnCheck();
    void giveLineBack();
    void ended(JobEnd end, const std::string& message);
    void finish();

    Clock& clock_;
    GatedPort& gate_;
    Engine& engine_;
    QWidget& pages_;
    std::function<bool()> portOpen_;
    std::function<std::int32_t()> baudRate_;

    std::shared_ptr<Job> job_;
    QString title_;
    JobWatch watch_;
    std::function<void(const QString&)> showNote_;
    std::unique_ptr<ModuleClient> client_;
    // Ends the job on the next turn of the clock, once the job's own call has unwound.
    std::unique_ptr<ClockTimer> endTimer_;
    bool ending_ = false;
    bool portGone_ = false;  // the window has said so already; the job's failure adds no box
    JobEnd end_ = JobEnd::Done;
    std::string endMessage_;
    std::vector<std::function<void()>> whenIdle_;

    // A job that opens the port itself: the lines it switches on, and whether the port stands
    // open at one of its settings (it is closed when the job ends).
    bool ownLine_ = false;
    LineControl lines_;
    bool ownLineOpen_ = false;

    // A job that shares the line: the engine's turns between the job's exchanges.
    bool sharing_ = false;
    bool engineTurn_ = false;  // the client has lent the line to the engine
    bool turnAsked_ = false;   // the engine waits for the exchange in flight
    std::vector<Engine::SendStep> waitingSteps_;
    Millis lastEngineWrite_{0};
    std::unique_ptr<ClockTimer> turnTimer_;

    struct Disabled {
        QPointer<QAbstractButton> button;
        QString toolTip;
    };
    std::vector<Disabled> disabled_;

    QLabel* text_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace kt730
