#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "link/engine.h"

namespace Ui {
class ModbusTab;
}

namespace kt730 {

// The third tab, "MODBUS Parameter Configuration".
class ModbusTab : public QWidget {
    Q_OBJECT
  public:
    ModbusTab(Engine& engine, QWidget* parent = nullptr);
    ~ModbusTab() override;

    // The module operation mode as the system reply gave it (ComboBox14).
    void selectOperationMode(int index);
    // The slave address of the Modbus test follows the system tab's (Edit18).
    void setTestSlaveAddress(const QString& text);
    // The time-out caption shares Label68 with the register map.
    void showTimeoutCaption(const QString& caption);
    // A HART dynamic variable (1..4) as the transparent tab shows it, under its heading.
    void showHartVariable(int variable, const QString& text);

  private:
    Engine& engine_;
    std::unique_ptr<Ui::ModbusTab> ui_;
};

}  // namespace kt730
