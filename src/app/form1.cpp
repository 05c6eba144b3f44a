#include "app/form1.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QPointer>
#include <QShortcut>
#include <optional>

#include "app/accessible_names.h"
#include "app/double_click_label.h"
#include "app/job_runner.h"
#include "app/keyboard.h"
#include "app/list_rules.h"
#include "app/screen_fit.h"
#include "config/module_menu_dialog.h"
#include "find/find_module_dialog.h"
#include "find/hart_scan_dialog.h"
#include "hart/hart_tab.h"
#include "link/guard.h"
#include "link/network_address.h"
#include "link/port_problem.h"
#include "link/qt_text.h"
#include "log/log_pane.h"
#include "log/session_split.h"
#include "log/status_line.h"
#include "modbusmap/modbus_tab.h"
#include "monitor/monitor_tab.h"
#include "output/output_tab.h"
#include "record/record_dialog.h"
#include "system/system_tab.h"
#include "trend/loaded_plot.h"
#include "trend/trend_window.h"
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
    installAccessibleNames();  // before the first control, whose tooltip it also describes
    ui_->setupUi(this);
    std::vector<MainQuery> mainQueries = addTabs();
    wireAcrossTabs();
    addSessionViews();
    addJobRunner(clock);
    addModuleMenu(mainQueries, clock);
    addFinding();
    addPortLife(clock);
    addTrend(clock);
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
    // The trend window and the runner, which reach the engine and the gate in their destructors,
    // are members declared after both, so they go first.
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
        pages.addTab(tab, QCoreApplication::translate("kt730::TabInfo", Tab::kTabInfo.caption));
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
    modbusTab_ = pages.add<ModbusTab>(engine_, [this] { return portOpen_; });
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
    // The pages' least height is measured when the pane is shown, with the controls that the
    // blocks after this one add to a page's first group (Find Module and the reopen box under
    // Open), and not at start, where it would lay out every page's texts.
    auto* split = new SessionSplit(tabsAndBuffers, logPane_, ui_->PageControl1,
                                   [this] { return tabsLeastHeight(*ui_->PageControl1); });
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
    jobRunner_ = std::make_unique<JobRunner>(
        clock, gate_, engine_, *ui_->PageControl1, [this] { return portOpen_; },
        [this] { return openBaudRate_; });
    ui_->formLayout->insertWidget(ui_->formLayout->indexOf(statusLine_), jobRunner_.get());
    // Every job's end is said in the status bar.
    jobRunner_->setNoteShower([this](const QString& note) { statusLine_->showNote(note); });
    // The port may have gone while the job ran; the buttons follow the port again.
    connect(jobRunner_.get(), &JobRunner::jobEnded, this,
            [this] { systemTab_->showPortOpen(portOpen_); });
}

JobHost& Form1::jobs() { return *jobRunner_; }

// The Module menu at the tabs' top right corner: a module's whole configuration saved to a file,
// restored from one or compared with one, each as a job on the runner.
void Form1::addModuleMenu(const std::vector<MainQuery>& mainQueries, Clock& clock) {
    const auto line = [this] {
        PortSettings settings;
        try {  // the lists as they are now; the baud rate as the port was opened
            settings = systemTab_->portChoice().settings;
        } catch (const std::exception&) {
        }
        settings.baudRate = openBaudRate_;
        return settings;
    };
    const auto showStatus = [this](const QString& text) { statusLine_->showNote(text); };
    auto* menu = new config::ModuleMenu(config::ModuleWindow{
        *jobRunner_,
        engine_.messages(),
        engine_.observers(),
        line,
        [this] { setClosed(); },
        [this, mainQueries] {
            for (const MainQuery& query : mainQueries) {
                if (query.page == ui_->PageControl1->currentWidget()) pressIfEnabled(query.button);
            }
        },
        showStatus,
        [this](const PortSettings& settings) {
            systemTab_->selectLine(settings.baudRate, settings.parity);
            Button1Click();
            return portOpen_;
        },
    });
    ui_->PageControl1->setCornerWidget(menu, Qt::TopRightCorner);
    // Its "Commissioning Record…", and the offer of a Restore's record.
    new record::RecordMenu(
        *menu, record::RecordWindow{*jobRunner_, engine_.messages(), clock, line, showStatus});
}

// "Find Module…" beside Open searches the chosen port for the module's line settings and opens it
// there; "Scan…" beside the HART address lists the instruments behind the module. Each runs as a
// job on the runner with a dialog of its own.
void Form1::addFinding() {
    auto* findModule = new find::FindModuleButton(*jobRunner_);
    find::placeUnder(*findButton(*systemTab_, kOpenCloseButton), *findModule);
    engine_.observers().add(*findModule);
    connect(jobRunner_.get(), &JobRunner::jobEnded, findModule,
            [this, findModule] { findModule->followPort(engine_.port().isOpen()); });
    const find::ModuleSearchWindow search{
        *jobRunner_,
        engine_.messages(),
        [this](const PortSettings& found) {
            systemTab_->selectLine(found.baudRate, found.parity);
            Button1Click();
            return engine_.port().isOpen();
        },
        [this](const QString& text) { statusLine_->showNote(text); },
    };
    connect(findModule, &QPushButton::clicked, this, [this, search] {
        std::optional<PortChoice> choice;
        guarded(engine_.messages(), [&] { choice = systemTab_->portChoice(); });
        if (!choice) return;  // the baud rate is no number: the box has said so
        if (!choice->refusal.empty()) {
            engine_.messages().message(choice->refusal);
            return;
        }
        if (const auto refusal = lineNotSettableMessage(choice->settings.name)) {
            engine_.messages().message(*refusal);
            return;
        }
        auto* dialog =
            find::FindModuleDialog::ask(search, choice->settings, {choice->dtr, choice->rts}, this);
        if (dialog == nullptr) return;
        dialog->open();
    });

    connect(hartTab_, &HartTab::scanClicked, this, [this] {
        std::optional<int> preambles;
        guarded(engine_.messages(), [&] { preambles = hartTab_->preambleCount(); });
        if (!preambles) return;
        auto* dialog = find::HartScanDialog::scan(
            find::HartScanWindow{*jobRunner_, engine_.messages(),
                                 [this](int address) { hartTab_->identifyAt(address); }},
            *preambles, hartTab_->primaryMaster(), this);
        if (dialog == nullptr) return;
        dialog->open();
    });
}

// The Trend window: a window of its own, made when it is first opened, so that the main window
// starts as it always has. "Trend…" beside the HART variables' query and beside the Modbus test,
// and Ctrl+T, open it; the HART address chosen on the transparent-mode tab is its instrument, and
// a port opened again after an adapter came back lets a trend that its loss paused go on.
void Form1::addTrend(Clock& clock) {
    const auto open = [this, &clock] {
        if (trendWindow_ == nullptr) {
            // The plot's library is loaded now, not at start; where it cannot be, the message
            // says what is missing and the window does not open.
            if (const QString missing = trend::loadTrendPlot(); !missing.isEmpty()) {
                engine_.messages().message(missing.toStdString());
                return;
            }
            trendWindow_ = std::make_unique<trend::TrendWindow>(
                trend::TrendContext{
                    *jobRunner_,
                    engine_.messages(),
                    engine_.observers(),
                    [this] { return portOpen(); },
                    [this] { return openBaudRate_; },
                    [this](trend::TrendSettings& settings) {
                        settings.primaryMaster = hartTab_->primaryMaster();
                        try {  // a preamble setting that is no number leaves the default
                            settings.preambles = hartTab_->preambleCount();
                        } catch (const std::exception&) {
                        }
                    },
                    trend::modulePoller(clock),
                },
                this);
            if (auto* address = hartTab_->findChild<QComboBox*>(QStringLiteral("ComboBox30"))) {
                trendWindow_->setHartAddress(address->currentIndex());
            }
            connect(hartTab_, &HartTab::hartAddressChosen, trendWindow_.get(),
                    &trend::TrendWindow::setHartAddress);
            connect(this, &Form1::portReopened, trendWindow_.get(),
                    &trend::TrendWindow::portReopened);
        }
        trendWindow_->show();
        trendWindow_->raise();
        trendWindow_->activateWindow();
    };
    const std::pair<QWidget*, const char*> places[] = {{hartTab_, "Button16"},
                                                       {modbusTab_, "Button4"}};
    for (const auto& [tab, beside] : places) {
        auto* anchor = tab->findChild<QPushButton*>(QString::fromLatin1(beside));
        if (anchor == nullptr) continue;
        auto* button = new QPushButton(tr("Trend…"));
        button->setObjectName(tab == hartTab_ ? QStringLiteral("hartTrendButton")
                                              : QStringLiteral("modbusTrendButton"));
        button->setToolTip(
            tr("Open the Trend window (Ctrl+T): the instrument's values polled at an interval and "
               "plotted, HART and Modbus side by side, while the tabs stay usable"));
        find::placeBeside(*anchor, *button);
        connect(button, &QPushButton::clicked, this, open);
    }
    auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_T), this);
    connect(key, &QShortcut::activated, this, open);
}

void Form1::closeEvent(QCloseEvent* event) {
    // The program ends with this window: the Trend window closes with it (which pauses its
    // polling), and a job still running is cancelled first.
    if (trendWindow_ != nullptr) trendWindow_->close();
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
        if (portOpen_) {
            setClosed();
            return;
        }
        if (openingByButton_ && port.opening()) {
            // A device server still connecting: a second press gives the opening up.
            openingByButton_ = false;
            port.close();
            engine_.observers().portClosed(CloseCause::Button);
            return;
        }
        stopWatchingForReturn();  // the engineer opens it himself
        port.close();
        const PortChoice choice = systemTab_->portChoice();
        if (!choice.refusal.empty()) {
            engine_.messages().message(choice.refusal);
            return;
        }
        // A serial device opens at once; a device server's connection is told later, and the
        // window goes on meanwhile.
        openingByButton_ = true;
        port.openLater(choice.settings,
                       [self = QPointer<Form1>(this), choice](std::optional<std::string> error) {
                           if (self) self->openedByButton(choice, std::move(error));
                       });
        if (openingByButton_ && port.opening()) {
            engine_.observers().portOpening(choice.settings);
        }
    });
}

void Form1::openedByButton(const PortChoice& choice, std::optional<std::string> error) {
    openingByButton_ = false;
    guarded(engine_.messages(), [&] {
        if (error) {
            engine_.observers().portOpenFailed(choice.settings, *error);
            engine_.messages().message(*error);
            return;
        }
        markOpen(choice.settings, choice.dtr, choice.rts);
    });
}

void Form1::markOpen(const PortSettings& settings, bool dtr, bool rts) {
    SerialPort& port = engine_.port();
    port.setDtr(dtr);
    port.setRts(rts);
    openPortName_ = settings.name;
    openBaudRate_ = settings.baudRate;
    portOpen_ = true;
    opened_ = {settings, dtr, rts, port.stableName(), {}};
    systemTab_->showPortOpen(true);
    engine_.observers().portOpened(settings, dtr, rts);
}

void Form1::Timer4Timer() {
    engine_.stopAutoClose();
    const bool wasOpen = portOpen_;
    setClosed(CloseCause::AutoClose);
    // Why, and at which settings the module now answers, when the command's lists named them.
    if (wasOpen && lineMove_) engine_.observers().moduleLineMoved(*lineMove_);
    lineMove_.reset();
}

void Form1::setClosed(CloseCause cause) {
    stopWatchingForReturn();  // closed on purpose: it stays closed
    const bool wasOpen = portOpen_;
    portOpen_ = false;
    systemTab_->showPortOpen(false);
    engine_.port().close();
    if (wasOpen) engine_.observers().portClosed(cause);
}

void Form1::announceDisconnect(std::string_view reason) {
    engine_.observers().portDisconnected(reason);
}

// The open port's device went away (an adapter pulled out): one message, the closed state as after
// Close, and the waiting request gives no time-out message of its own.
// With "Reopen when the adapter returns" ticked the window then waits for the adapter, unless the
// automatic close was due: the module has moved to other settings, which the old ones do not reach.
void Form1::portDisconnected(const std::string& reason) {
    if (!portOpen_) return;
    const bool autoCloseDue = engine_.timer4().isEnabled();
    announceDisconnect(reason);
    jobRunner_->portGone();
    engine_.abandonRequest();
    portOpen_ = false;  // the loss closed it; no Close to report
    setClosed();
    opened_.lostName = openPortName_;
    engine_.messages().message(disconnectedMessage(openPortName_));
    // After the box: a port opened while it was up would meet the Open it asks for as a Close.
    if (!portOpen_ && !autoCloseDue && reopenWhenBack()) watchForReturn();
}

void Form1::addPortLife(Clock& clock) {
    connect(systemTab_, &SystemTab::lineMoveSent, this,
            [this](const std::optional<ModuleLineMove>& move) { lineMove_ = move; });
    connect(statusLine_, &StatusLine::reopenRequested, this,
            [this](std::int32_t baudRate, Parity parity) {
                systemTab_->selectLine(baudRate, parity);
                if (!portOpen_) Button1Click();
            });
    returnTimer_ = clock.createTimer([this] { returnCheck(); });
}

bool Form1::reopenWhenBack() const { return systemTab_->reopenWhenBack(); }

void Form1::setReopenWhenBack(bool on) { systemTab_->setReopenWhenBack(on); }

void Form1::watchForReturn() { returnTimer_->start(kReturnCheck); }

void Form1::stopWatchingForReturn() {
    if (returnTimer_) returnTimer_->stop();
}

// The adapter is back when the name it was opened by (or its stable name, which follows it to
// another number) leads to a device again. It opens as it was opened, and nothing is sent. A device
// that is there but does not open yet (its permissions come a moment after the node) is tried again
// on the next check, without a message.
void Form1::returnCheck() {
    if (portOpen_ || !reopenWhenBack()) {
        stopWatchingForReturn();
        return;
    }
    SerialPort& port = engine_.port();
    if (port.opening()) return;  // the last try is still connecting
    PortSettings settings = opened_.settings;
    if (opened_.adapter) {
        const std::optional<std::string> adapter = port.deviceAt(*opened_.adapter);
        if (!adapter) return;
        if (port.deviceAt(settings.name) != adapter) settings.name = *opened_.adapter;
    } else if (!port.deviceAt(settings.name)) {
        return;
    }
    // A device server is connected to in the background; the next check waits for that try.
    port.openLater(settings,
                   [self = QPointer<Form1>(this), settings](std::optional<std::string> error) {
                       if (self && !error) self->returned(settings);
                   });
}

// The lost port opened again by itself, as it was opened.
void Form1::returned(const PortSettings& settings) {
    if (portOpen_) return;
    stopWatchingForReturn();
    const std::string lost = opened_.lostName;
    markOpen(settings, opened_.dtr, opened_.rts);
    // The box that called the port closed is no longer true; the status bar says it is back.
    if (!lost.empty()) engine_.messages().withdraw(disconnectedMessage(lost));
    engine_.observers().portReopened(settings);
    emit portReopened();
}

void Form1::Button26Click() { ui_->Memo10->clear(); }

}  // namespace kt730
