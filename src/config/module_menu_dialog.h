#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <functional>
#include <memory>

#include "config/config_read_job.h"
#include "config/config_write_job.h"
#include "config/configuration.h"
#include "link/job.h"
#include "link/link_observer.h"
#include "link/messages.h"
#include "link/serial_port.h"
#include "tabkit/job_host.h"

namespace kt730::config {

// What the Module menu needs from the window.
struct ModuleWindow {
    JobHost& jobs;
    Messages& messages;
    LinkObserver& log;                        // notes what was saved and written
    std::function<PortSettings()> line;       // the settings the port is open at
    std::function<void()> closePort;          // after a write that moved the PC's line
    std::function<void()> refreshCurrentTab;  // presses the current tab's main query
};

// The window's Module menu: Save Configuration… reads the module and writes the file; Restore
// Configuration… reads a file and the module, shows where they differ and writes what the
// engineer confirms; Compare with File… shows the differences only. Each reading and writing is a
// job on the window's job host; the window passes every job's end to jobEnded.
class ModuleMenu : public QToolButton {
    Q_OBJECT
  public:
    explicit ModuleMenu(ModuleWindow window, QWidget* parent = nullptr);

    // The file dialogs, which tests replace: a path, or an empty text when the engineer cancels.
    std::function<QString(QWidget* parent, const QString& suggested)> askSaveFile;
    std::function<QString(QWidget* parent, const QString& caption)> askOpenFile;
    std::function<QDate()> today = [] { return QDate::currentDate(); };

    void saveConfiguration();
    void restoreConfiguration();
    void compareWithFile();

  public slots:
    void jobEnded(kt730::JobEnd end, const QString& message);

  private:
    enum class Step { Idle, Saving, Planning, Comparing, Writing };

    bool start(Step step, std::unique_ptr<Job> job);
    // The file the engineer picks, read whole; nothing (after one message) when it cannot be used.
    std::optional<Configuration> openFile(const QString& caption);
    void saved(const Configuration& configuration);
    void planned(bool restore);
    void written(const QString& message);

    ModuleWindow window_;
    Step step_ = Step::Idle;
    std::shared_ptr<ReadConfigurationJob> read_;
    std::shared_ptr<WriteConfigurationJob> write_;
    Configuration file_;
    QString fileName_;
    QStringList warnings_;
};

}  // namespace kt730::config
