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
#include "config/write_account.h"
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
    LinkObserver& log;                               // notes what was saved and written
    std::function<PortSettings()> line;              // the settings the port is open at
    std::function<void()> closePort;                 // after a write that moved the PC's line
    std::function<void()> refreshCurrentTab;         // presses the current tab's main query
    std::function<void(const QString&)> showStatus;  // a line in the status bar
    // Selects `settings` in "Baud Rate" and "Parity" and opens the port as Open does; gives
    // whether it is open now.
    std::function<bool(const PortSettings& settings)> openAt;
};

// The window's Module menu: Save Configuration… reads the module and writes the file; Restore
// Configuration… reads a file and the module, shows where they differ and writes what the
// engineer confirms; Compare with File… shows the differences only. Each reading and writing is a
// job on the window's job host, whose end comes back here once the line is back.
class ModuleMenu : public QToolButton {
    Q_OBJECT
  public:
    explicit ModuleMenu(ModuleWindow window, QWidget* parent = nullptr);

    // The file dialogs, which tests replace: a path, or an empty text when the engineer cancels.
    std::function<QString(QWidget* parent, const QString& suggested)> askSaveFile;
    std::function<QString(QWidget* parent, const QString& caption)> askOpenFile;
    std::function<QDate()> today = [] { return QDate::currentDate(); };
    // After a Restore's write has ended (written, stopped, or read back where the line moved),
    // once its own messages are out: what it did, for the offer of its record. None: no offer.
    std::function<void(const WriteAccount&)> writeEnded;

    void saveConfiguration();
    void restoreConfiguration();
    void compareWithFile();

  private:
    enum class Step { Idle, Saving, Planning, Comparing, Writing, ReadingBack };

    bool start(Step step, std::shared_ptr<Job> job);
    void jobEnded(Step step, JobEnd end, const QString& message);
    // The file the engineer picks, read whole; nothing (after one message) when it cannot be used.
    std::optional<Configuration> openFile(const QString& caption);
    void saved(const Configuration& configuration);
    void planned(bool restore);
    void written(const QString& message);
    // A write that was cancelled or failed: what the module now holds of it.
    void writeStopped(JobEnd end, const QString& message);
    void status(const QString& text);
    // After a write that moved the PC's line: the port reopened at the module's new settings,
    // the module read there and compared with the file.
    void readBack(JobEnd end);
    // Tells writeEnded what the last write did.
    void accountFor(bool succeeded, const QString& message, std::optional<Configuration> after);

    ModuleWindow window_;
    std::shared_ptr<ReadConfigurationJob> read_;
    std::shared_ptr<WriteConfigurationJob> write_;
    Configuration file_;
    // What the last write sent; for a write that moved the PC's line, what it wrote and where the
    // line went, while the module is read back at the new settings.
    WriteOptions moveOptions_;
    std::size_t moveWritten_ = 0;
    ModuleLineMove move_;
    PortSettings writeLine_;                            // the PC's line when the last write started
    std::shared_ptr<WriteConfigurationJob> lastWrite_;  // kept for its account after a read back
    QString fileName_;
    QStringList warnings_;
};

}  // namespace kt730::config
