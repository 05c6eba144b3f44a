/*
 * Builds the monitoring tab: sets up the form, makes one MonitorRow per row of controls and
 * registers a single handler for request code 501. Every row's query shares that code, so
 * parseCommandReply parses each reply and hands it to the row the reply names, whichever row
 * asked.
 */
#include "monitor/monitor_tab.h"

#include "monitor/monitor_reply.h"
#include "monitor/monitor_row.h"
#include "ui_monitor_tab.h"

namespace kt730 {

MonitorTab::MonitorTab(Engine& engine, QWidget* parent)
    : QWidget(parent), engine_(engine), ui_(std::make_unique<Ui::MonitorTab>()) {
    ui_->setupUi(this);

    // Maps each row digit to its check box, text field, Set button and Query button. Rows 5 and 6
    // use the cyclic read controls.
    const MonitorRowControls rows[] = {
        {1, ui_->ONECHECK01, ui_->ONECMAD01, ui_->Button3, ui_->Button8},
        {2, ui_->ONECHECK02, ui_->ONECMAD02, ui_->Button25, ui_->Button11},
        {3, ui_->ONECHECK03, ui_->ONECMAD03, ui_->Button35, ui_->Button41},
        {4, ui_->ONECHECK04, ui_->ONECMAD04, ui_->Button42, ui_->Button43},
        {5, ui_->RUNCHEAK1, ui_->RUNCAMD1, ui_->Button68, ui_->Button69},
        {6, ui_->RUNCHEAK2, ui_->RUNCAMD2, ui_->Button72, ui_->Button73},
    };
    for (const MonitorRowControls& controls : rows) {
        // Each row is parented to this tab, so Qt deletes it with the tab; rows_ only points at
        // them.
        rows_.push_back(new MonitorRow(engine_, controls, this));
    }

    engine_.registerRequest(kCommandQuery,
                            {ShowForm::Text, [this](const Reply& r) { parseCommandReply(r); },
                             AfterParse::StaysPending});
}

MonitorTab::~MonitorTab() = default;

void MonitorTab::parseCommandReply(const Reply& reply) {
    const auto row = monitor::parseRowReply(reply.text);
    // A reply without a marker, or with a row digit outside 1..6, changes no row.
    if (!row) return;
    for (MonitorRow* shown : rows_) {
        if (shown->row() == row->row) shown->showReply(*row);
    }
}

}  // namespace kt730
