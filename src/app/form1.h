#pragma once

#include <QString>
#include <QWidget>
#include <memory>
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

    // The port name shown in SPREALCOM at start (--port).
    void presetPortName(const QString& name);

    // The session log: every write, block, port change, time-out and message box of this window.
    sessionlog::SessionLog& sessionLog() { return sessionLog_; }
    sessionlog::SessionRecorder& sessionRecorder() { return recorder_; }
    // The hook for the unplug handling: the open port's device went away. Tells the session log
    // and the status bar; call it where the port's disconnect notice reaches the window.
    void announceDisconnect(std::string_view reason);

    void Button1Click();   // Open / Close
    void Timer4Timer();    // closes the port 2000 ms after an RS485 baud command
    void Button26Click();  // Clear Buffer

  protected:
    // A job still running is cancelled first; the window closes once it has ended.
    void closeEvent(QCloseEvent* event) override;

  signals:
    // The engine's time-out caption, for the label that carries it.
    void timeoutCaptionShown(const QString& caption);

  private:
    std::vector<MainQuery> addTabs();  // the pages, in order; returns what F5 presses on each
    void wireAcrossTabs();
    void addSessionViews();
    void addJobRunner(Clock& clock);
    void addModuleMenu(const std::vector<MainQuery>& mainQueries);
    void FormCreate();
    void setClosed(CloseCause cause = CloseCause::Button);
    void portDisconnected(const std::string& reason);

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
    std::string openPortName_;  // as it was opened, for the disconnect message
    LogPane* logPane_ = nullptr;
    StatusLine* statusLine_ = nullptr;
    JobRunner* jobRunner_ = nullptr;
    std::int32_t openBaudRate_ = 0;  // of the port as it was opened, for a job's timing
};

}  // namespace kt730
