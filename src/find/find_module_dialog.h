#pragma once

#include <QDialog>
#include <QPushButton>
#include <QString>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "find/job_dialog.h"
#include "find/line_scan_job.h"
#include "link/job.h"
#include "link/link_observer.h"
#include "link/messages.h"
#include "link/serial_port.h"
#include "tabkit/job_host.h"

namespace kt730::find {

// "Find Module…" beside Open. The search opens the port itself at each setting, so the button is
// there while the port is closed; an open port has its line already, and Close comes first. It
// follows the port's state from the window's notices, except while a job holds the tabs' buttons:
// the window calls followPort() when the job has given them back.
class FindModuleButton : public QPushButton, public LinkObserver {
    Q_OBJECT
  public:
    explicit FindModuleButton(const JobHost& jobs, QWidget* parent = nullptr);

    void followPort(bool open);

    void portOpened(const PortSettings& settings, bool dtr, bool rts) override;
    void portClosed(CloseCause cause) override;
    void portDisconnected(std::string_view reason) override;

  private:
    const JobHost& jobs_;
};

// Puts `added` right beside `anchor` in the layout that holds it (a box, form or grid layout),
// and next after it for Tab.
void placeBeside(QWidget& anchor, QWidget& added);
// In a form, puts `added` in a row of its own right under `anchor`'s, at its own width (beside
// the anchor it would widen the form's label column and squeeze the lists of the columns beside
// it), next after that row for Tab; elsewhere as placeBeside().
void placeUnder(QWidget& anchor, QWidget& added);

// What the search needs from the window.
struct ModuleSearchWindow {
    JobHost& jobs;
    Messages& messages;
    // Selects `found` in "Baud Rate" and "Parity" and opens the port as Open does; gives whether
    // the port is open now.
    std::function<bool(const PortSettings& found)> openAt;
    std::function<void(const QString& text)> showStatus;  // a line in the status bar
};

// The search for the module's line settings on one port: says which port and how long it may
// take, and on Start runs the line scan as a job that opens the port at each setting, the
// likeliest first. The first setting that answers is selected in the lists and the port opened
// there as Open does; when nothing answers or the engineer cancels, the window stays as it was
// (the runner's box says what was tried and what to check).
class FindModuleDialog : public JobDialog {
    Q_OBJECT
  public:
    // The dialog for a search of `from.name`, `from`'s baud rate and parity first, switching on
    // the modem lines `lines` at each opening; null, after a message, when no port is chosen.
    static FindModuleDialog* ask(ModuleSearchWindow window, const PortSettings& from,
                                 LineControl lines, QWidget* parent);

    const std::vector<PortSettings>& tries() const { return tries_; }

  public slots:
    // Start: the search, once. Cancel before Start closes the dialog; during the search it ends
    // the job after the try in flight, and the dialog closes once it has ended.
    void start();

  private:
    FindModuleDialog(ModuleSearchWindow window, const PortSettings& from, LineControl lines,
                     QWidget* parent);
    void ended(JobEnd end, const QString& message) override;
    QString port() const;  // the port searched

    ModuleSearchWindow window_;
    LineControl lines_;
    std::vector<PortSettings> tries_;
    std::shared_ptr<LineScanJob> job_;
    bool started_ = false;

    QPushButton* start_ = nullptr;
};

}  // namespace kt730::find
