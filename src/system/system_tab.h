#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/engine.h"
#include "link/link_observer.h"
#include "link/port_list.h"
#include "link/serial_port.h"
#include "tabkit/set_commands.h"
#include "tabkit/tab_info.h"

namespace Ui {
class SystemTab;
}

namespace kt730 {

// The PC port as the engineer has set it up on this tab.
struct PortChoice {
    PortSettings settings;
    bool dtr = false;
    bool rts = false;
    std::string refusal;  // when not empty, the port must not be opened and this is shown
};

// The first tab, "System Parameter": the serial settings, the connection check, the system
// parameter query and the system parameter commands.
class SystemTab : public QWidget {
    Q_OBJECT
  public:
    // The page's caption; F5 presses "System Parameters".
    static constexpr TabInfo kTabInfo{QT_TRANSLATE_NOOP("kt730::TabInfo", "System Parameter"),
                                      "Button23"};

    // The codes of this tab's queries.
    static constexpr RequestCode kConnectionCheck{201};
    static constexpr RequestCode kSystemQuery{202};

    SystemTab(Engine& engine, QWidget* parent = nullptr);
    ~SystemTab() override;

    // The port to open, read from the port controls; a baud rate that is not an integer throws the
    // conversion error.
    PortChoice portChoice() const;
    // Open/Close caption and the connection check button follow the port.
    void showPortOpen(bool open);
    void presetPortName(const QString& name);
    // "Reopen when the adapter returns": whether the window opens the port again by itself once
    // a pulled adapter is back.
    bool reopenWhenBack() const;
    void setReopenWhenBack(bool on);
    // Selects `baudRate` in "Baud Rate" and `parity` in "Parity" (a search found the module there).
    void selectLine(std::int32_t baudRate, Parity parity);
    // The serial devices present now, for SPREALCOM.
    using PortLister = std::function<std::vector<PortInfo>()>;
    // Fills SPREALCOM from `lister` and chooses its first item (an empty text when there is
    // none); the list is read again each time it drops down, keeping what was typed.
    void setPortLister(PortLister lister);

    void Button6Click();    // connection check "QQQ#QV#"
    void Button23Click();   // system parameter query "QQQ#QX#"
    void Label8DblClick();  // hidden command
    void Button60Click();   // factory command: board serial number and inspector

  public slots:
    // Another device slot was chosen on the Modbus tab: the module's parameters shown here go
    // blank until they are read again (the slave address, and with it the Modbus test's, too).
    void clearParameters();
    // The module operation mode as the Modbus tab's device reply gave it (ComboBox7).
    void selectOperationMode(int index);

  signals:
    void openCloseClicked();                        // Button1
    void operationModeRead(int index);              // the system reply's operating mode
    void slaveAddressChanged(const QString& text);  // Edit14, as typed or read
    // An RS485 baud rate command went out: where it moves the module's port, when its lists name
    // a baud rate and a parity (nothing when one of them had no item chosen).
    void lineMoveSent(const std::optional<kt730::ModuleLineMove>& move);

  private:
    void parseConnectionReply(const Reply& reply);  // request code 201
    void parseSystemReply(const Reply& reply);      // request code 202
    void sendQuery(std::string_view command, RequestCode code, TimeoutKind kind);
    void fillPortList();
    SetCommand productionCommand();  // Button60's factory command

    PortLister portLister_;

    Engine& engine_;
    std::unique_ptr<Ui::SystemTab> ui_;
};

}  // namespace kt730
