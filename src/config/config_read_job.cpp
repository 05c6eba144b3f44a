#include "config/config_read_job.h"

#include <utility>
#include <vector>

#include "config/config_replies.h"
#include "link/command_language.h"
#include "modbusmap/device_commands.h"
#include "monitor/monitor_commands.h"
#include "output/output_commands.h"
#include "system/system_commands.h"

namespace kt730::config {

namespace {

using Reader = std::function<std::string(std::string_view, Configuration&)>;

struct Section {
    std::string command;
    std::string marker;  // where the reply starts; noise before it is skipped
    std::string what;
    Reader read;
};

std::vector<Section> sections() {
    std::vector<Section> s;
    s.push_back({queryText(kConnectionQueryKeyword), "QV:", "Reading the identification",
                 readIdentification});
    s.push_back({queryText(kSystemQueryKeyword), "QX", "Reading the system parameters",
                 readSystemSettings});
    for (int slot = 0; slot < kDeviceSlots; ++slot) {
        const std::string n = std::to_string(slot);
        s.push_back({modbusmap::deviceQuery(slot), "QQ" + n + ":", "Reading device slot " + n,
                     [slot](std::string_view reply, Configuration& c) {
                         return readDeviceSlot(slot, reply, c);
                     }});
    }
    for (int row = 1; row <= kMonitorRows; ++row) {
        const std::string r = std::to_string(row);
        s.push_back({monitor::queryCommand(row), "RCAD" + r + ":", "Reading command string " + r,
                     [row](std::string_view reply, Configuration& c) {
                         return readCommandString(row, reply, c);
                     }});
    }
    s.push_back({queryText(output::kCalibrationQueryKeyword), "QX2", "Reading the current outputs",
                 readOutputs});
    return s;
}

}  // namespace

ReadConfigurationJob::ReadConfigurationJob(std::string toolVersion,
                                           std::function<std::string()> readAt)
    : toolVersion_(std::move(toolVersion)), readAt_(std::move(readAt)) {}

int ReadConfigurationJob::requestCount() { return static_cast<int>(sections().size()); }

void ReadConfigurationJob::start(ModuleClient& client, ProgressHandler progress, EndHandler ended) {
    configuration_ = Configuration{};
    configuration_.toolVersion = toolVersion_;
    configuration_.readAt = readAt_ ? readAt_() : std::string();
    std::vector<RequestSequenceJob::Step> steps;
    for (Section& section : sections()) {
        RequestSequenceJob::Step step;
        step.request = ModuleRequest::text(section.command, RequestKind::TextQuery, section.marker);
        step.what = section.what;
        step.answered = [this, read = std::move(section.read)](const ExchangeResult& result) {
            return read(result.text(), configuration_);
        };
        steps.push_back(std::move(step));
    }
    sequence_ = std::make_unique<RequestSequenceJob>(title(), std::move(steps));
    sequence_->start(client, std::move(progress), std::move(ended));
}

}  // namespace kt730::config
