#include "output/output_tab.h"

#include <string>

#include "link/command_language.h"
#include "link/guard.h"
#include "link/qt_text.h"
#include "link/user_error.h"
#include "output/output_commands.h"
#include "output/output_reply.h"
#include "tabkit/fields.h"
#include "tabkit/set_commands.h"
#include "ui_output_tab.h"

namespace kt730 {

namespace {

// The channel lists show this with no item selected until the engineer or a read-back chooses.
const char* const kChannelStartText = QT_TRANSLATE_NOOP("OutputTab", "Close");
// What the calibration refusals give as an example: the values an output starts with.
constexpr std::string_view kFourMilliampExample = "00800";
constexpr std::string_view kTwentyMilliampExample = "04000";

void showField(QLineEdit* field, std::string_view replyChars) {
    field->setText(bytesToQString(shownText(replyChars)));
}

void showOutput(const output::OutputSettings& settings, QComboBox* channel, QLineEdit* fourMilliamp,
                QLineEdit* twentyMilliamp) {
    if (settings.channel) selectItem(channel, *settings.channel);
    showField(fourMilliamp, settings.fourMilliamp);
    showField(twentyMilliamp, settings.twentyMilliamp);
}

}  // namespace

OutputTab::OutputTab(Engine& engine, QWidget* parent)
    : QWidget(parent), engine_(engine), ui_(std::make_unique<Ui::OutputTab>()) {
    ui_->setupUi(this);
    for (QComboBox* list : std::initializer_list<QComboBox*>{ui_->IACH, ui_->IBCH}) {
        list->setCurrentIndex(-1);
        list->setEditText(QCoreApplication::translate("OutputTab", kChannelStartText));
    }

    connect(ui_->Button34, &QPushButton::clicked, this, &OutputTab::Button34Click);
    connect(ui_->Button36, &QPushButton::clicked, this, &OutputTab::Button36Click);
    connect(ui_->Button38, &QPushButton::clicked, this, &OutputTab::Button38Click);
    connect(ui_->Button37, &QPushButton::clicked, this, &OutputTab::Button37Click);

    engine_.registerRequest(kCalibrationQuery,
                            {ShowForm::Text, [this](const Reply& r) { parseCalibrationReply(r); },
                             AfterParse::StaysPending});
    engine_.registerRequest(kPresentValuesQuery,
                            {ShowForm::Text, [this](const Reply& r) { parsePresentValues(r); },
                             AfterParse::StaysPending});
}

OutputTab::~OutputTab() = default;

void OutputTab::Button34Click() {
    sendCalibration(output::Output::A, ui_->IACH, ui_->IA4MA, ui_->IA20MA);
}

void OutputTab::Button36Click() {
    sendCalibration(output::Output::B, ui_->IBCH, ui_->IB4MA, ui_->IB20MA);
}

void OutputTab::sendCalibration(output::Output output, const QComboBox* channel,
                                const QLineEdit* fourMilliamp, const QLineEdit* twentyMilliamp) {
    // A factory command awaits no reply of its own: the pending request and its time-out stay as
    // they are, and the command is shown before the reply field is emptied.
    const auto build = [=, this] {
        // A "," or "#" in a value keeps its own message; then each value must be a number and the
        // channel an item of its list: the start texts ("IA4MA", "Close" with no item) are not.
        const std::string four = toUtf8(fourMilliamp->text());
        const std::string twenty = toUtf8(twentyMilliamp->text());
        if (const output::CalibrationCommand command =
                output::calibrationCommand(output, 0, four, twenty);
            !command.refusal.empty()) {
            return BuiltCommand{{}, command.refusal};
        }
        const std::string row =
            fieldName(output == output::Output::A ? ui_->Label91 : ui_->Label95);
        numberText(fourMilliamp, row + " " + fieldName(ui_->Label93), kFourMilliampExample);
        numberText(twentyMilliamp, row + " " + fieldName(ui_->Label52), kTwentyMilliampExample);
        const int chosen = chosenItem(channel, row + " " + fieldName(ui_->Label92));
        return commandBytes(output::calibrationCommand(output, chosen, four, twenty).text);
    };
    sendSetCommand(
        engine_,
        {nullptr,
         output == output::Output::A
             ? QT_TRANSLATE_NOOP("kt730::TranslatedText", "Set output A channel and calibration")
             : QT_TRANSLATE_NOOP("kt730::TranslatedText", "Set output B channel and calibration"),
         build, [this] { engine_.clearReplyView(); }, ShowForm::Text, CommandKind::Factory});
}

void OutputTab::Button38Click() {
    guarded(engine_.messages(), [this] {
        engine_.clearBuffers();
        engine_.sendText(queryText(output::kCalibrationQueryKeyword), kCalibrationQuery,
                         TimeoutKind::Query);
    });
}

void OutputTab::Button37Click() {
    guarded(engine_.messages(), [this] {
        engine_.clearBuffers();
        engine_.sendText(queryText(output::kPresentValuesQueryKeyword), kPresentValuesQuery,
                         TimeoutKind::Query);
    });
}

void OutputTab::parseCalibrationReply(const Reply& replyBlock) {
    // Output A is filled before output B; a channel that is not a digit stops the parse there.
    const output::CalibrationReply reply = output::parseCalibrationReply(replyBlock.text);
    if (reply.a) showOutput(*reply.a, ui_->IACH, ui_->IA4MA, ui_->IA20MA);
    if (reply.b) showOutput(*reply.b, ui_->IBCH, ui_->IB4MA, ui_->IB20MA);
    if (!reply.channelError.empty()) throw UserError(reply.channelError);
}

void OutputTab::parsePresentValues(const Reply& reply) {
    const output::PresentValues values = output::parsePresentValues(reply.text);
    if (values.a) showField(ui_->Edit2, *values.a);
    if (values.b) showField(ui_->Edit3, *values.b);
}

}  // namespace kt730
