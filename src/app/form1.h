#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/observed_messages.h"
#include "link/clock.h"
#include "link/engine.h"
#include "link/gated_port.h"
#include "link/messages.h"
#include "link/serial_port.h"
#include "log/session_log.h"
#include "log/session_recorder.h"

namespace Ui {
class Form1;
}

namespace kt730 {

class SystemTab;
class HartTab;
class ModbusTab;
class LogPane;
class StatusLine;
class JobRunner;
class JobHost;
struct MainQuery;
struct PortChoice;
namespace trend {
class TrendWindow;
}

// The main window: five tab pages over the send and receive buffer fields. It owns the engine,
// opens and closes the port, and wires what crosses tabs.
class Form1 : public QWidget {
    Q_OBJECT
  public:
    Form1(Clock& clock, SerialPort& port, Messages& messages, QWidget* parent = nullptr);
    ~Form1() override;

    const Engine& engine() const { return engine_; }
    Engine& engine() { return engine_; }
    // Where jobs start: the window holds the line for them.
    JobHost& jobs();
    JobRunner& jobRunner() { return *jobRunner_; }
    // Whether the port stands opened by the Open button: set by Open, cleared by Close, the
    // automatic close and the loss of the device. The engine never looks at it; the device slot
    // list of the Modbus tab and the job runner do.
    bool portOpen() const { return portOpen_; }

    // The port name shown in SPREALCOM at start (--port).
    void presetPortName(const QString& name);

    // The session log: every write, block, port change, time-out and message box of this window.
    sessionlog::SessionLog& sessionLog() { return sessionLog_; }
    sessionlog::SessionRecorder& sessionRecorder() { return recorder_; }
    // The hook for the unplug handling: the open port's device went away. Tells the session log
    // and the status bar; call it where the port's disconnect notice reaches the window.
    void announceDisconnect(std::string_view reason);

    // "Reopen when the adapter returns" on the first tab, as the settings store remembers it.
    bool reopenWhenBack() const;
    void setReopenWhenBack(bool on);
    // How often the window looks whether a pulled adapter is back, while it waits for one.
    static constexpr Millis kReturnCheck{1000};

    void Button1Click();   // Open / Close
    void Timer4Timer();    // closes the port 2000 ms after an RS485 baud command
    void Button26Click();  // Clear Buffer

  protected:
    // The Trend window closes with it, a job still running is cancelled first, and the window
    // closes once the job has ended.
    void closeEvent(QCloseEvent* event) override;

  signals:
    // The engine's time-out caption, for the label that carries it.
    void timeoutCaptionShown(const QString& caption);
    // The adapter came back and the window opened the port again by itself (nothing was sent).
    void portReopened();

  private:
    std::vector<MainQuery> addTabs();  // the pages, in order; returns what F5 presses on each
    void wireAcrossTabs();
    void addSessionViews();
    void addJobRunner(Clock& clock);
    void addModuleMenu(const std::vector<MainQuery>& mainQueries, Clock& clock);
    void addFinding();
    void addTrend(Clock& clock);
    void FormCreate();
    void setClosed(CloseCause cause = CloseCause::Button);
    void portDisconnected(const std::string& reason);
    // The port's life beyond Open and Close: the automatic close's advice with its reopen action,
    // and the return of a pulled adapter.
    void addPortLife(Clock& clock);
    // What every successful open does, by the button or on the adapter's return.
    void markOpen(const PortSettings& settings, bool dtr, bool rts);
    // The end of an opening by the Open button: open, or the error shown.
    void openedByButton(const PortChoice& choice, std::optional<std::string> error);
    // The end of a try of returnCheck() that opened the lost port again.
    void returned(const PortSettings& settings);
    void watchForReturn();
    void stopWatchingForReturn();
    void returnCheck();

    std::unique_ptr<Ui::Form1> ui_;
    // Ahead of the engine, which shows its messages through them and tells the recorder.
    ObservedMessages messages_;
    sessionlog::SessionLog sessionLog_;
    sessionlog::SessionRecorder recorder_{sessionLog_};
    // The engine writes through the gate, which a job closes while it holds the line.
    GatedPort gate_;
    Engine engine_;
    SystemTab* systemTab_ = nullptr;
    HartTab* hartTab_ = nullptr;
    ModbusTab* modbusTab_ = nullptr;
    std::string openPortName_;      // as it was opened, for the disconnect message
    bool openingByButton_ = false;  // the Open button's opening of a device server is under way
    LogPane* logPane_ = nullptr;
    StatusLine* statusLine_ = nullptr;
    // Owned here, after the engine and the gate that they use in their destructors, so that they
    // go first: the trend window (which pauses its job), then the runner (which gives the line
    // back). Both are child widgets too, for the layout and the window stack.
    std::unique_ptr<JobRunner> jobRunner_;
    std::unique_ptr<trend::TrendWindow> trendWindow_;  // made when first opened
    std::int32_t openBaudRate_ = 0;  // of the port as it was opened, for a job's timing
    bool portOpen_ = false;
    // The port as it was last opened, to open it the same way when its adapter comes back.
    struct OpenedPort {
        PortSettings settings;
        bool dtr = false;
        bool rts = false;
        std::optional<std::string> adapter;  // its stable name, where the system gives one
        std::string lostName;                // as the disconnect box named it
    };
    OpenedPort opened_;
    // Where the last RS485 baud rate command moved the module's port, for the automatic close.
    std::optional<ModuleLineMove> lineMove_;
    // Runs while a pulled adapter is awaited, and only then; last, so that it goes first.
    std::unique_ptr<ClockTimer> returnTimer_;
};

}  // namespace kt730
