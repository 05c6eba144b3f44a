#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "find/hart_scan_job.h"
#include "find/job_dialog.h"
#include "link/job.h"
#include "link/messages.h"
#include "tabkit/job_host.h"

class QPushButton;
class QTableWidget;

namespace kt730::find {

// What the HART scan needs from the window.
struct HartScanWindow {
    JobHost& jobs;
    Messages& messages;
    // Chooses polling address `address` on the Transparent Mode tab and runs its identification,
    // as "HART Device Parameter Query" does.
    std::function<void(int address)> use;
};

// "Scan…" on the Transparent Mode tab: the HART scan of polling addresses 0 to 15 as a job, each
// address that answered listed as it comes (an instrument with its manufacturer, device type,
// device ID and tag; a garbled answer or one from another address as such). "Use" takes the chosen
// instrument's address to the tab once the job has given the line back. A module outside
// transparent mode ends the job with the runner's box, which says so, and the dialog closes.
// Cancel during the scan ends it after the address in flight; Close afterwards closes.
class HartScanDialog : public JobDialog {
    Q_OBJECT
  public:
    static constexpr int kFirstAddress = 0;
    static constexpr int kLastAddress = 15;  // the tab's list holds addresses 0 to 15

    // Starts the scan with `preambles` preamble bytes as the primary or secondary master and
    // gives the dialog that shows it; null, after a message, when the preamble count is out of
    // range or the runner refused the job.
    static HartScanDialog* scan(HartScanWindow window, int preambles, bool primaryMaster,
                                QWidget* parent);

  public slots:
    void useChosen();

  private:
    HartScanDialog(HartScanWindow window, QWidget* parent);
    void showStep(const JobProgress& step) override;
    void ended(JobEnd end, const QString& message) override;
    void showEntries();
    void choiceChanged();

    HartScanWindow window_;
    std::shared_ptr<HartScanJob> job_;

    QTableWidget* table_ = nullptr;
    QPushButton* use_ = nullptr;
};

}  // namespace kt730::find
