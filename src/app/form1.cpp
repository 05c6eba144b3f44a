#include "app/form1.h"

#include <QCloseEvent>

#include "app/double_click_label.h"
#include "app/job_runner.h"
#include "app/keyboard.h"
#include "app/list_rules.h"
#include "app/screen_fit.h"
#include "config/module_menu_dialog.h"
#include "hart/hart_tab.h"
#include "link/guard.h"
#include "link/port_problem.h"
#include "link/qt_text.h"
#include "log/log_pane.h"
#include "log/session_split.h"
#include "log/status_line.h"
#include "modbusmap/modbus_tab.h"
#include "monitor/monitor_tab.h"
#include "output/output_tab.h"
#include "system/system_tab.h"
#include "ui_form1.h"

namespace kt730 {

Form1::Form1(Clock& clock, SerialPort& port, Messages& messages, QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::Form1>()),
      messages_(messages),
      gate_(port),
      engine_(clock, gate_, messages_,
              EngineView{
                  [this](std::string_view t) { ui_->Edit8->setText(bytesToQString(t)); },
                  [this](std::string_view t) { ui_->Memo10->setPlainText(bytesToQString(t)); },
                  [this](std::string_view t) { emit timeoutCaptionShown(bytesToQString(t)); },
              }) {
    ui_->setupUi(this);
    std::vector<MainQuery> mainQueries = addTabs();
    wireAcrossTabs();
    addSessionViews();
    addJobRunner(clock);
    addModuleMenu(mainQueries);
    connect(ui_->Button26, &QPushButton::clicked, this, &Form1::Button26Click);
    engine_.setAutoCloseHandler([this] { Timer4Timer(); });
    systemTab_->setPortLister([this] { return engine_.port().availablePorts(); });
    engine_.port().setDisconnectHandler(
        [this](const std::string& reason) { portDisconnected(reason); });
    applyListRules(this);
    addShortcuts(*this, *ui_->PageControl1, std::move(mainQueries));
    tabFromTabBarIntoPages(*this, *ui_->PageControl1);
    fitToScreen(*this);
    FormCreate();
}

Form1::~Form1() {
    engine_.port().setDisconnectHandler({});
    engine_.port().setNoticeHandler({});
}

namespace {

// Adds tab pages one after the other, each with the caption its class describes, and keeps the
// main query each names for F5.
struct PageAdder {
    QTabWidget& pages;
    std::vector<MainQuery> mainQueries;

    template <class Tab, class... Args>
    Tab* add(Args&&... args) {
        auto* tab = new Tab(std::forward<Args>(args)...);
        pages.addTab(tab, QString::fromUtf8(Tab::kTabInfo.caption));
        mainQueries.push_back(mainQueryOf(*tab, Tab::kTabInfo));
        return tab;
    }
};

}  // namespace

// The window's pages, in the order of their tabs: a new tab is one line here (and its lines in
// wireAcrossTabs when it takes part in them).
std::vector<MainQuery> Form1::addTabs() {
    PageAdder pages{*ui_->PageControl1, {}};
    systemTab_ = pages.add<SystemTab>(engine_);
    hartTab_ = pages.add<HartTab>(engine_);
    modbusTab_ = pages.add<ModbusTab>(engine_);
    pages.add<MonitorTab>(engine_);  // the last two take part in no cross-tab wiring
    pages.add<OutputTab>(engine_);
    ui_->PageControl1->setCurrentIndex(0);
    // A page that does not fit the window scrolls; the window never grows for it.
    scrollEachPage(*ui_->PageControl1);
    return std::move(pages.mainQueries);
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

    // A HART polling address chooses the same device slot on the Modbus tab. A device slot chosen
    // there empties what the system tab showed (and, through the slave address, the Modbus test's
    // address); its reply shows a custom meter's operating mode on the system tab too.
    connect(hartTab_, &HartTab::hartAddressChosen, modbusTab_, &ModbusTab::ComboBox30Change);
    connect(modbusTab_, &ModbusTab::deviceSwitched, systemTab_, &SystemTab::clearParameters);
    connect(modbusTab_, &ModbusTab::operationModeRead, systemTab_, &SystemTab::selectOperationMode);

    connect(this, &Form1::timeoutCaptionShown, modbusTab_, &ModbusTab::showTimeoutCaption);
}

// The session log's pane (hidden until asked for, so the window starts as it always has) and the
// status bar under everything; both watch the link, the tabs know nothing of them.
void Form1::addSessionViews() {
    messages_.setObserver(&engine_.observers());
    engine_.observers().add(recorder_);
    // What the port notices without it changing anything (another program reading it) is noted.
    engine_.port().setNoticeHandler(
        [this](const std::string& text) { engine_.observers().eventNoted(text); });
    logPane_ = new LogPane(sessionLog_, engine_.messages());
    logPane_->hide();
    statusLine_ = new StatusLine;
    engine_.observers().add(*statusLine_);
    // The tabs with the buffers under them share the height with the pane through a splitter;
    // while the pane shows, the tabs keep the room of their tallest first group.
    const int at = ui_->formLayout->indexOf(ui_->PageControl1);
    auto* tabsAndBuffers = new QWidget;
    auto* column = new QVBoxLayout(tabsAndBuffers);
    column->setContentsMargins(0, 0, 0, 0);
    ui_->formLayout->removeWidget(ui_->PageControl1);
    column->addWidget(ui_->PageControl1, 1);
    ui_->formLayout->removeItem(ui_->bufferGrid);
    column->addLayout(ui_->bufferGrid);
    auto* split = new SessionSplit(tabsAndBuffers, logPane_, ui_->PageControl1,
                                   tabsLeastHeight(*ui_->PageControl1));
    ui_->formLayout->insertWidget(at, split, 1);
    ui_->formLayout->addWidget(statusLine_);
    connect(statusLine_->logToggle(), &QAbstractButton::toggled, split, &SessionSplit::showPane);

    // A waiting request is named in the status bar by the caption of the button that sent it:
    // taken when the button goes down, used by the request its click starts, and forgotten after
    // the click (or, for a press that ends without a click, once the release has been handled).
    for (QPushButton* button : ui_->PageControl1->findChildren<QPushButton*>()) {
        connect(button, &QAbstractButton::pressed, statusLine_,
                [this, button] { statusLine_->setCommandCaption(button->text()); });
        connect(button, &QAbstractButton::clicked, statusLine_, &StatusLine::forgetCommandCaption);
        connect(button, &QAbstractButton::released, statusLine_, &StatusLine::forgetCommandCaption,
                Qt::QueuedConnection);
    }
}

// Jobs hold the line through the runner; its bar sits above the status line while one runs.
void Form1::addJobRunner(Clock& clock) {
    jobRunner_ = new JobRunner(
        clock, gate_, engine_, *ui_->PageControl1, [this] { return engine_.portOpen(); },
        [this] { return openBaudRate_; });
    ui_->formLayout->insertWidget(ui_->formLayout->indexOf(statusLine_), jobRunner_);
    // The port may have gone while the job ran; the buttons follow the port again.
    connect(jobRunner_, &JobRunner::jobEnded, this,
            [this] { systemTab_->showPortOpen(engine_.portOpen()); });
}

JobHost& Form1::jobs() { return *jobRunner_; }

// The Module menu at the tabs' top right corner: a module's whole configuration saved to a file,
// restored from one or compared with one, each as a job on the runner.
void Form1::addModuleMenu(const std::vector<MainQuery>& mainQueries) {
    auto* menu = new config::ModuleMenu(config::ModuleWindow{
        *jobRunner_,
        engine_.messages(),
        engine_.observers(),
        [this] {
            PortSettings line;
            try {  // the lists as they are now; the baud rate as the port was opened
                line = systemTab_->portChoice().settings;
            } catch (const std::exception&) {
            }
            line.baudRate = openBaudRate_;
            return line;
        },
        [this] { setClosed(); },
        [this, mainQueries] {
            for (const MainQuery& query : mainQueries) {
                if (query.page == ui_->PageControl1->currentWidget()) pressIfEnabled(query.button);
            }
        },
    });
    ui_->PageControl1->setCornerWidget(menu, Qt::TopRightCorner);
    connect(jobRunner_, &JobRunner::jobEnded, menu, &config::ModuleMenu::jobEnded);
}

void Form1::closeEvent(QCloseEvent* event) {
    if (!jobRunner_->jobRunning()) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    jobRunner_->cancel();
    jobRunner_->whenIdle([this] { close(); });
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
            engine_.observers().portOpenFailed(choice.settings, *error);
            engine_.messages().message(*error);
            return;
        }
        port.setDtr(choice.dtr);
        port.setRts(choice.rts);
        openPortName_ = choice.settings.name;
        openBaudRate_ = choice.settings.baudRate;
        engine_.setPortOpen(true);
        systemTab_->showPortOpen(true);
        engine_.observers().portOpened(choice.settings, choice.dtr, choice.rts);
    });
}

void Form1::Timer4Timer() {
    engine_.stopAutoClose();
    setClosed(CloseCause::AutoClose);
}

void Form1::setClosed(CloseCause cause) {
    const bool wasOpen = engine_.portOpen();
    engine_.setPortOpen(false);
    systemTab_->showPortOpen(false);
    engine_.port().close();
    if (wasOpen) engine_.observers().portClosed(cause);
}

void Form1::announceDisconnect(std::string_view reason) {
    engine_.observers().portDisconnected(reason);
}

// The open port's device went away (an adapter pulled out): one message, the closed state as after
// Close, and the waiting request gives no time-out message of its own.
void Form1::portDisconnected(const std::string& reason) {
    if (!engine_.portOpen()) return;
    announceDisconnect(reason);
    jobRunner_->portGone();
    engine_.abandonRequest();
    engine_.setPortOpen(false);  // the loss closed it; no Close to report
    setClosed();
    engine_.messages().message(disconnectedMessage(openPortName_));
}

void Form1::Button26Click() { ui_->Memo10->clear(); }

}  // namespace kt730
