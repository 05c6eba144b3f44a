#include "app/form1.h"

#include "app/double_click_label.h"
#include "app/list_rules.h"
#include "hart/hart_tab.h"
#include "link/guard.h"
#include "link/qt_text.h"
#include "modbusmap/modbus_tab.h"
#include "system/system_tab.h"
#include "ui_form1.h"

namespace kt730 {

Form1::Form1(Clock& clock, SerialPort& port, Messages& messages, QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::Form1>()),
      engine_(clock, port, messages,
              EngineView{
                  [this](std::string_view t) { ui_->Edit8->setText(bytesToQString(t)); },
                  [this](std::string_view t) { ui_->Memo10->setPlainText(bytesToQString(t)); },
                  [this](std::string_view t) { emit timeoutCaptionShown(bytesToQString(t)); },
              }) {
    ui_->setupUi(this);
    addTabs();
    wireAcrossTabs();
    connect(ui_->Button26, &QPushButton::clicked, this, &Form1::Button26Click);
    engine_.setAutoCloseHandler([this] { Timer4Timer(); });
    applyListRules(this);
    FormCreate();
}

Form1::~Form1() = default;

void Form1::addTabs() {
    systemTab_ = new SystemTab(engine_);
    hartTab_ = new HartTab(engine_);
    modbusTab_ = new ModbusTab(engine_);
    auto* monitorPage = new QWidget;
    monitorPage->setObjectName("TabSheet10");
    auto* outputPage = new QWidget;
    outputPage->setObjectName("TabSheet8");
    ui_->PageControl1->addTab(systemTab_, "System Parameter");
    ui_->PageControl1->addTab(hartTab_, "Transparent Mode");
    ui_->PageControl1->addTab(modbusTab_, "MODBUS Parameter Configuration");
    ui_->PageControl1->addTab(monitorPage, "Monitoring command");
    ui_->PageControl1->addTab(outputPage, "Current Output");
    ui_->PageControl1->setCurrentIndex(0);
}

// Everything that crosses tabs, in one place: each tab announces its own changes, and the tab that
// owns the affected controls takes them.
void Form1::wireAcrossTabs() {
    connect(systemTab_, &SystemTab::openCloseClicked, this, &Form1::Button1Click);
    connect(ui_->Label8, &Kt730DoubleClickLabel::doubleClicked, systemTab_,
            &SystemTab::Label8DblClick);

    // The operating mode read on the system tab also shows in the Modbus tab's mode list, and the
    // slave address follows into the Modbus test.
    connect(systemTab_, &SystemTab::operationModeRead, modbusTab_, &ModbusTab::selectOperationMode);
    connect(systemTab_, &SystemTab::slaveAddressChanged, modbusTab_,
            &ModbusTab::setTestSlaveAddress);

    // The HART variables also stand under their headings on the Modbus tab.
    connect(hartTab_, &HartTab::variableShown, modbusTab_, &ModbusTab::showHartVariable);

    connect(this, &Form1::timeoutCaptionShown, modbusTab_, &ModbusTab::showTimeoutCaption);
}

void Form1::FormCreate() {
    // Each tab sets its own controls' start state; the window's part is the engine's timers.
    engine_.stopTimers();
}

void Form1::presetPortName(const QString& name) { systemTab_->presetPortName(name); }

void Form1::Button1Click() {
    guarded(engine_.messages(), [this] {
        SerialPort& port = engine_.port();
        if (engine_.portOpen()) {
            setClosed();
            return;
        }
        port.close();
        const PortChoice choice = systemTab_->portChoice();
        if (!choice.refusal.empty()) {
            engine_.messages().message(choice.refusal);
            return;
        }
        if (const auto error = port.open(choice.settings)) {
            engine_.messages().message(*error);
            return;
        }
        port.setDtr(choice.dtr);
        port.setRts(choice.rts);
        engine_.setPortOpen(true);
        systemTab_->showPortOpen(true);
    });
}

void Form1::Timer4Timer() {
    engine_.stopAutoClose();
    setClosed();
}

void Form1::setClosed() {
    engine_.setPortOpen(false);
    systemTab_->showPortOpen(false);
    engine_.port().close();
}

void Form1::Button26Click() { ui_->Memo10->clear(); }

}  // namespace kt730
