#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include "config/configuration.h"
#include "config/write_plan.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace kt730::config {

// The settings where a configuration file differs from the module, one row each: its section, its
// key, the value on the module and the value in the file. Before a restore, two boxes choose
// whether the identity and line and the calibration go too (both off), and the rows follow them;
// Write to Module accepts. A comparison shows every compared setting and closes only.
class DifferencesDialog : public QDialog {
    Q_OBJECT
  public:
    enum class Purpose { Restore, Compare };

    DifferencesDialog(Purpose purpose, Configuration module, Configuration file,
                      const QString& fileName, const QStringList& warnings,
                      QWidget* parent = nullptr);

    // What a write from here sends, as the boxes are now.
    WriteOptions writeOptions() const;

  private:
    void showRows();

    Purpose purpose_;
    Configuration module_;
    Configuration file_;
    QCheckBox* identity_ = nullptr;
    QCheckBox* calibration_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* write_ = nullptr;
};

}  // namespace kt730::config
