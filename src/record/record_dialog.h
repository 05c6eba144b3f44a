#pragma once

#include <QDialog>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "config/module_menu_dialog.h"
#include "config/write_account.h"
#include "link/clock.h"
#include "link/messages.h"
#include "link/serial_port.h"
#include "record/commissioning_record.h"
#include "record/record_job.h"
#include "tabkit/job_host.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace kt730::record {

// What the window's commissioning record needs from the window.
struct RecordWindow {
    JobHost& jobs;
    Messages& messages;
    Clock& clock;                                    // the check's rounds
    std::function<PortSettings()> line;              // the settings the port is open at
    std::function<void(const QString&)> showStatus;  // a line in the status bar
};

// The engineer's fields, the parts to add and the file of a record, asked before the module is
// read. OK is taken only with a file whose name ends in .pdf, .html or .json.
class RecordDialog : public QDialog {
    Q_OBJECT
  public:
    explicit RecordDialog(QWidget* parent = nullptr);

    // The file dialog, which tests replace: a path, or empty when the engineer cancels.
    std::function<QString(QWidget* parent, const QString& suggested)> askSaveFile;

    EngineerFields fields() const;
    RecordOptions options() const;
    QString path() const;

    void accept() override;

  private:
    void browse();

    QLineEdit* site_;
    QLineEdit* tag_;
    QLineEdit* engineer_;
    QPlainTextEdit* note_;
    QCheckBox* hartScan_;
    QSpinBox* checkRounds_;
    QLineEdit* file_;
};

// Module > "Commissioning Record…": asks for the record (RecordDialog), reads the module on the
// line as a job on the window's runner and writes the record; and after a Restore, a box that
// offers the record of that write.
class RecordMenu : public QObject {
    Q_OBJECT
  public:
    RecordMenu(config::ModuleMenu& menu, RecordWindow window);

    // The dialogs, which tests replace.
    std::function<QString(QWidget* parent, const QString& suggested)> askSaveFile;
    std::function<void(RecordDialog& dialog)> showDialog;

    void makeRecord();
    // The box after a Restore: its outcome and "Save Record…".
    void offerWriteRecord(const config::WriteAccount& account);

  private:
    void recordRead(JobEnd end, const EngineerFields& fields, const QString& path);
    void save(const CommissioningRecord& record, const QString& path, const QString& done);

    config::ModuleMenu& menu_;
    RecordWindow window_;
    std::shared_ptr<RecordJob> job_;
};

}  // namespace kt730::record
