#include "system/system_tab.h"

#include <QCoreApplication>
#include <QSignalBlocker>
#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "link/command_language.h"
#include "link/command_text.h"
#include "link/guard.h"
#include "link/int_text.h"
#include "link/qt_text.h"
#include "link/reply_fields.h"
#include "link/user_error.h"
#include "system/system_commands.h"
#include "system/system_reply.h"
#include "tabkit/fields.h"
#include "tabkit/set_commands.h"
#include "tabkit/translated_text.h"
#include "ui_system_tab.h"

namespace kt730 {

namespace {

// Set commands of this tab alone (the others are in system_commands.h).
constexpr std::string_view kResetKeyword = "RESET";
constexpr std::string_view kHiddenKeyword = "YB:1";

// The factory command for the board's production data: "KVRTNB#PCBSN:" serial "," inspector "#".
// The serial number has at least eight digits, all of them sent; the inspector three.
constexpr std::string_view kProductionKeyword = "PCBSN:";
constexpr int kSerialWidth = 8;
constexpr int kInspectorWidth = 3;

}  // namespace

namespace {

// Where an RS485 baud rate command sends the module's `port`: the baud rate item and the parity
// item its lists have chosen, as the command's digits carry them.
std::optional<ModuleLineMove> lineMoveOf(char port, const QComboBox& baud,
                                         const QComboBox& parity) {
    constexpr int kParities = 3;  // None, Odd, Even
    bool isNumber = false;
    const int rate =
        baud.currentIndex() < 0 ? 0 : baud.itemText(baud.currentIndex()).toInt(&isNumber);
    if (!isNumber || rate <= 0 || parity.currentIndex() < 0 || parity.currentIndex() >= kParities) {
        return std::nullopt;
    }
    return ModuleLineMove{port, rate, static_cast<Parity>(parity.currentIndex())};
}

// A list's name where both RS485 groups label theirs alike ("RS485A Baud Rate").
std::string inGroup(std::string_view port, const QLabel* label) {
    return toUtf8(
        QCoreApplication::translate("kt730::SystemTab", "%1 %2",
                                    "an RS485 port and its list's label: RS485A Baud Rate")
            .arg(QLatin1String(port.data(), static_cast<qsizetype>(port.size())),
                 QString::fromStdString(fieldName(label))));
}

}  // namespace

SystemTab::SystemTab(Engine& engine, QWidget* parent)
    : QWidget(parent), engine_(engine), ui_(std::make_unique<Ui::SystemTab>()) {
    ui_->setupUi(this);
    // The mode list starts with its first item's text shown but nothing selected, so "Set" before
    // any choice or query sends "no selection".
    ui_->ComboBox7->setCurrentIndex(-1);
    ui_->ComboBox7->setEditText(QCoreApplication::translate("SystemTab", "0_Transparent Mode"));

    connect(ui_->Button1, &QPushButton::clicked, this, &SystemTab::openCloseClicked);
    connect(ui_->Button6, &QPushButton::clicked, this, &SystemTab::Button6Click);
    connect(ui_->Button23, &QPushButton::clicked, this, &SystemTab::Button23Click);
    connect(ui_->Edit14, &QLineEdit::textChanged, this, &SystemTab::slaveAddressChanged);

    // The module switches to new RS485 line settings, so the PC port is closed a little later;
    // the window hears where the port went, to say so then.
    const auto autoClose = [this](char port, const QComboBox* baud, const QComboBox* parity) {
        return [this, port, baud, parity] {
            engine_.armAutoClose();
            emit lineMoveSent(lineMoveOf(port, *baud, *parity));
        };
    };
    connectSetCommands(
        engine_, this,
        {
            {ui_->Button5,
             QT_TRANSLATE_NOOP("kt730::TranslatedText", "Set RS485A baud rate and parity"),
             setText(kBaudAKeyword,
                     listDigits({{ui_->ComboBox2, inGroup("RS485A", ui_->sysLabelBaudA)},
                                 {ui_->ComboBox4, inGroup("RS485A", ui_->sysLabelParityA)}})),
             autoClose('A', ui_->ComboBox2, ui_->ComboBox4)},
            {ui_->Button9,
             QT_TRANSLATE_NOOP("kt730::TranslatedText", "Set RS485B baud rate and parity"),
             setText(kBaudBKeyword,
                     listDigits({{ui_->ComboBox8, inGroup("RS485B", ui_->sysLabelBaudB)},
                                 {ui_->ComboBox9, inGroup("RS485B", ui_->sysLabelParityB)}})),
             autoClose('B', ui_->ComboBox8, ui_->ComboBox9)},
            {ui_->Button29, QT_TRANSLATE_NOOP("kt730::TranslatedText", "Set slave address"),
             setText(kSlaveAddressKeyword, threeDigitsOf(ui_->Edit14, ui_->sysLabelSlave))},
            {ui_->Button24, QT_TRANSLATE_NOOP("kt730::TranslatedText", "Set operating mode"),
             setText(kModeKeyword, listDigits({{ui_->ComboBox7, fieldName(ui_->sysLabelMode)}}))},
            {ui_->Button15, QT_TRANSLATE_NOOP("kt730::TranslatedText", "Set RS485A response time"),
             setText(kDelayAKeyword,
                     listDigits({{ui_->RS485ADY, fieldName(ui_->sysLabelDelayA)}}))},
            {ui_->Button33, QT_TRANSLATE_NOOP("kt730::TranslatedText", "Set RS485B response time"),
             setText(kDelayBKeyword,
                     listDigits({{ui_->RS485BDY, fieldName(ui_->sysLabelDelayB)}}))},
            {ui_->Button27, QT_TRANSLATE_NOOP("kt730::TranslatedText", "Set polling interval"),
             setText(kPollIntervalKeyword, threeDigitsOf(ui_->Edit6, ui_->sysLabelPoll))},
            {ui_->Button30, QT_TRANSLATE_NOOP("kt730::TranslatedText", "Parameter initialization"),
             setText(kResetKeyword)},
            {ui_->Button28, QT_TRANSLATE_NOOP("kt730::TranslatedText", "Set RS485A base address"),
             setText(kBaseAKeyword, fiveDigitsOf(ui_->ABadr, ui_->sysLabelBaseA))},
            {ui_->Button32, QT_TRANSLATE_NOOP("kt730::TranslatedText", "Set RS485B base address"),
             setText(kBaseBKeyword, fiveDigitsOf(ui_->BBadr, ui_->sysLabelBaseB))},
            productionCommand(),
        });

    engine_.registerRequest(
        kConnectionCheck,
        {ShowForm::Text, [this](const Reply& r) { parseConnectionReply(r); }, AfterParse::Ends});
    engine_.registerRequest(kSystemQuery,
                            {ShowForm::Text, [this](const Reply& r) { parseSystemReply(r); },
                             AfterParse::StaysPending});
}

SystemTab::~SystemTab() = default;

PortChoice SystemTab::portChoice() const {
    PortChoice choice;
    choice.settings.baudRate = wholeNumber(ui_->ComboBox11->currentText());
    // A typed text that names an item still counts as that parity.
    int parity = ui_->ComboBox10->currentIndex();
    if (parity < 0) {
        parity = ui_->ComboBox10->findText(ui_->ComboBox10->currentText().trimmed(),
                                           Qt::MatchFixedString);
    }
    if (parity < 0) {
        choice.refusal = toUtf8(tr("Parity must be None, Odd or Even"));
        return choice;
    }
    choice.settings.parity = static_cast<Parity>(parity);
    choice.settings.name = toUtf8(ui_->SPREALCOM->currentText());
    choice.dtr = ui_->CheckBox2->isChecked();
    choice.rts = ui_->CheckBox1->isChecked();
    return choice;
}

void SystemTab::showPortOpen(bool open) {
    ui_->Button1->setText(open ? tr("Close") : tr("Open"));
    ui_->Button6->setEnabled(open);
}

void SystemTab::presetPortName(const QString& name) { ui_->SPREALCOM->setEditText(name); }

bool SystemTab::reopenWhenBack() const { return ui_->reopenWhenBack->isChecked(); }

void SystemTab::setReopenWhenBack(bool on) { ui_->reopenWhenBack->setChecked(on); }

void SystemTab::selectLine(std::int32_t baudRate, Parity parity) {
    const QString baud = QString::number(baudRate);
    const int item = ui_->ComboBox11->findText(baud);
    ui_->ComboBox11->setCurrentIndex(item);
    if (item < 0) ui_->ComboBox11->setEditText(baud);
    // The parity list holds None, Odd and Even, in the order of the enumeration.
    ui_->ComboBox10->setCurrentIndex(static_cast<int>(parity));
}

void SystemTab::setPortLister(PortLister lister) {
    portLister_ = std::move(lister);
    fillPortList();
    ui_->SPREALCOM->setCurrentIndex(ui_->SPREALCOM->count() > 0 ? 0 : -1);
    ui_->SPREALCOM->setBeforePopup([this] { fillPortList(); });
}

// The items again, with their tool tips; the text shown stays as it was, chosen or typed.
void SystemTab::fillPortList() {
    PortComboBox* list = ui_->SPREALCOM;
    const QString shown = list->currentText();
    const std::vector<PortInfo> found = portLister_ ? portLister_() : std::vector<PortInfo>{};
    const QSignalBlocker quiet(list);
    list->clear();
    for (const PortListItem& item : portListItems(found, kHostPortNaming)) {
        list->addItem(QString::fromStdString(item.text));
        // One fact a line, each in the window's language (the adapter's own words stay).
        QStringList tip = QString::fromStdString(item.toolTip).split(QLatin1Char('\n'));
        for (QString& line : tip) line = translatedText(line);
        list->setItemData(list->count() - 1, tip.join(QLatin1Char('\n')), Qt::ToolTipRole);
    }
    const int index = list->findText(shown, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    list->setCurrentIndex(index);
    if (index < 0) list->setEditText(shown);
}

void SystemTab::sendQuery(std::string_view command, RequestCode code, TimeoutKind kind) {
    guarded(engine_.messages(), [&] {
        engine_.clearBuffers();
        engine_.sendText(command, code, kind);
    });
}

void SystemTab::Button6Click() {
    sendQuery(queryText(kConnectionQueryKeyword), kConnectionCheck, TimeoutKind::Connection);
}

void SystemTab::Button23Click() {
    sendQuery(queryText(kSystemQueryKeyword), kSystemQuery, TimeoutKind::Query);
}

void SystemTab::Label8DblClick() {
    sendSetCommand(engine_, {nullptr, QT_TRANSLATE_NOOP("kt730::TranslatedText", "Hidden command"),
                             setText(kHiddenKeyword)});
}

void SystemTab::Button60Click() { sendSetCommand(engine_, productionCommand()); }

SetCommand SystemTab::productionCommand() {
    // The factory command keeps the pending request and the buffers as they are: its reply is
    // handled by whatever was awaited before.
    const auto build = [this] {
        // The serial number goes out with as many digits as it has, but never with a sign.
        const std::int32_t serial =
            numberInRange(toUtf8(ui_->PCBSN->text()), 0, std::numeric_limits<std::int32_t>::max(),
                          fieldName(ui_->sysLabelPcbsn));
        const std::int32_t inspector =
            numberInRange(toUtf8(ui_->JIANZHI->currentText()), 0, largestOfDigits(kInspectorWidth),
                          fieldName(ui_->sysLabelInspector));
        return commandBytes(std::string(kFactoryHead) + std::string(kProductionKeyword) +
                            zeroPadded(serial, kSerialWidth) + kParameterSeparator +
                            zeroPadded(inspector, kInspectorWidth) + std::string(kCommandEnd));
    };
    return {ui_->Button60,  QT_TRANSLATE_NOOP("kt730::TranslatedText", "Set production data"),
            build,          {},
            ShowForm::Text, CommandKind::Factory};
}

void SystemTab::clearParameters() {
    for (QComboBox* list : std::initializer_list<QComboBox*>{
             ui_->ComboBox7, ui_->RS485ADY, ui_->RS485BDY, ui_->ComboBox2, ui_->ComboBox4,
             ui_->ComboBox8, ui_->ComboBox9}) {
        list->setCurrentIndex(-1);
    }
    // The Modbus test's copy of the slave address goes blank too, also when this was blank
    // already and so announces no change of its own.
    const bool slaveAddressWasEmpty = ui_->Edit14->text().isEmpty();
    ui_->Edit14->clear();
    if (slaveAddressWasEmpty) emit slaveAddressChanged(QString());
    ui_->Edit6->clear();
}

void SystemTab::selectOperationMode(int index) { selectItem(ui_->ComboBox7, index); }

void SystemTab::parseConnectionReply(const Reply& reply) {
    if (!isAliveReply(reply.text)) return;
    // The module is there: the query and set buttons are usable. Nothing disables them today, so
    // this shows only if a later change does.
    for (QPushButton* button : {ui_->Button24, ui_->Button29, ui_->Button15, ui_->Button27,
                                ui_->Button5, ui_->Button9, ui_->Button23}) {
        button->setEnabled(true);
    }
}

void SystemTab::parseSystemReply(const Reply& reply) {
    // The fields in the order the module's tool has always shown them; a character that is not a
    // digit ends the reading there, with the fields before it shown, and its message in the box.
    const SystemParameters p = decodeSystemReply(reply.text);
    const auto select = [](QComboBox* list, const std::optional<int>& index) {
        if (index) selectItem(list, *index);
    };
    const auto show = [](QLineEdit* field, const std::optional<std::string>& chars) {
        if (chars) field->setText(bytesToQString(shownText(*chars)));
    };
    select(ui_->ComboBox2, p.baudA);
    select(ui_->ComboBox4, p.parityA);
    select(ui_->ComboBox8, p.baudB);
    select(ui_->ComboBox9, p.parityB);
    if (p.operatingMode) {
        selectItem(ui_->ComboBox7, *p.operatingMode);
        emit operationModeRead(*p.operatingMode);
    }
    show(ui_->Edit14, p.slaveAddress);
    select(ui_->RS485ADY, p.responseTimeA);
    select(ui_->RS485BDY, p.responseTimeB);
    show(ui_->Edit6, p.pollingInterval);
    show(ui_->ABadr, p.baseAddressA);
    show(ui_->BBadr, p.baseAddressB);
    if (!p.error.empty()) throw UserError(p.error);
}

}  // namespace kt730
