#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "link/engine.h"
#include "tabkit/tab_info.h"

namespace Ui {
class ModbusTab;
}

namespace kt730 {

class ModbusTestGroup;
class Ieee754Group;

namespace modbusmap {
struct ReplyStep;
class DeviceSlotGroup;
class CustomHartGroup;
class Variable1CoefficientGroup;
class OtherCoefficientsGroup;
}  // namespace modbusmap

// The third tab, "MODBUS Parameter Configuration": the module's parameters of one device slot at a
// time (the device slot group with its register columns, the custom HART read commands and parse
// format, the coefficients), the parameter query that reads them back, the module operation mode,
// the Modbus RTU test and the IEEE 754 calculator. The groups own their controls and commands;
// this page owns the query, its reply, and what one group's change does to the others.
class ModbusTab : public QWidget {
    Q_OBJECT
  public:
    // The page's caption; F5 presses "MODBUS Parameter Query".
    static constexpr TabInfo kTabInfo{
        QT_TRANSLATE_NOOP("kt730::TabInfo", "MODBUS Parameter Configuration"), "Button31"};

    // The code of the device parameter query.
    static constexpr RequestCode kDeviceQuery{301};

    // `portOpen` says whether the port stands opened by the window's Open button: a device slot
    // chosen while it does not only moves the list.
    ModbusTab(Engine& engine, std::function<bool()> portOpen, QWidget* parent = nullptr);
    ~ModbusTab() override;

    void Button31Click();  // MODBUS Parameter Query: "QQQ#QQ" + device + "#"

  public slots:
    // The engineer chose a device slot: switch the tab to it and, with the port open, query it.
    void ComboBox41Change(int index);
    // The engineer chose a meter type: the custom group only for the custom meter.
    void ComboBox17Change(int index);
    // The engineer chose a HART polling address on the transparent tab: the same device slot here,
    // with its registers, and nothing else (no query, no clearing).
    void ComboBox30Change(int index);

    // The module operation mode as the system reply gave it (ComboBox14).
    void selectOperationMode(int index);
    // The slave address of the Modbus test follows the system tab's (Edit18).
    void setTestSlaveAddress(const QString& text);
    // The time-out caption shares Label68 with the register map.
    void showTimeoutCaption(const QString& caption);
    // A HART dynamic variable (1..4) as the transparent tab shows it, under its heading.
    void showHartVariable(int variable, const QString& text);

  signals:
    // A device change has cleared this tab, and is about to query the new slot: what the system
    // tab shows belongs to the module as it was read before, and goes blank.
    void deviceSwitched(int index);
    // The device parameter reply of a custom meter carries the module operation mode.
    void operationModeRead(int index);

  private:
    void sendDeviceQuery();
    void parseDeviceReply(const Reply& reply);  // request code 301
    void showReplyStep(const modbusmap::ReplyStep& step);

    Engine& engine_;
    std::function<bool()> portOpen_;
    std::unique_ptr<Ui::ModbusTab> ui_;
    modbusmap::DeviceSlotGroup* deviceSlot_ = nullptr;
    modbusmap::CustomHartGroup* customHart_ = nullptr;
    modbusmap::Variable1CoefficientGroup* variable1Coefficient_ = nullptr;
    modbusmap::OtherCoefficientsGroup* otherCoefficients_ = nullptr;
    ModbusTestGroup* modbusTest_ = nullptr;
    Ieee754Group* ieee754_ = nullptr;
};

}  // namespace kt730
