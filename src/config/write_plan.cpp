/*
 * Turns the differences between a module's current configuration and a target one into an ordered
 * list of set commands, each with a description and the query that reads it back. planWrite walks
 * the sections in a fixed order, and a helper for each compares the two sides and hands every
 * candidate command to one Planner. The Planner keeps a command only when its values differ and
 * the options allow its section kind, so the plan's order is the order of the add calls. The
 * output helper checks the options itself, because channel and calibration share one command.
 * commandName picks a command's name out for messages.
 */
#include "config/write_plan.h"

#include <array>
#include <cstdio>

#include "link/command_language.h"
#include "modbusmap/device_commands.h"
#include "monitor/monitor_commands.h"
#include "output/output_commands.h"
#include "system/system_commands.h"

namespace kt730::config {

namespace {

// Zero-pads to at least `width` digits and never cuts: digits(7, 3) gives "007", digits(1234, 3)
// gives "1234". Sixteen characters hold any int.
std::string digits(int value, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
}

// Collects planned commands in the order add is called. It keeps a reference to the options, so it
// must not outlive them; planWrite makes it as a local.
class Planner {
  public:
    explicit Planner(const WriteOptions& options) : options_(options) {}

    // Production and Header are never allowed. Line needs includeIdentity, and Calibration needs
    // includeCalibration. After that, `only` must be empty or name the kind. For example, with
    // includeIdentity set and only = {Device}, Line is still refused.
    bool allowed(SectionKind kind) const {
        if (kind == SectionKind::Production || kind == SectionKind::Header) return false;
        if (kind == SectionKind::Line && !options_.includeIdentity) return false;
        if (kind == SectionKind::Calibration && !options_.includeCalibration) return false;
        return options_.only.empty() || options_.only.count(kind) > 0;
    }
    // A command that does not differ, or whose section is not allowed, is dropped silently.
    // lineOfPort stays -1 except for the two baud and parity commands.
    void add(bool differs, Section section, std::string command, std::string what,
             std::string readBack, int lineOfPort = -1) {
        if (!differs || !allowed(section.kind)) return;
        plan_.push_back(
            {std::move(command), std::move(what), section, std::move(readBack), lineOfPort});
    }
    // planWrite calls this once, after every add.
    std::vector<PlannedCommand> take() { return std::move(plan_); }

  private:
    const WriteOptions& options_;
    std::vector<PlannedCommand> plan_;
};

std::string slotName(int slot) { return "device slot " + std::to_string(slot); }

// The read-back queries shared by every system and line command (kSystemQuery) and by both
// outputs' commands (kOutputsQuery).
const std::string kSystemQuery = queryText(kSystemQueryKeyword);
const std::string kOutputsQuery = queryText(output::kCalibrationQueryKeyword);

// Variable 1's mode and value travel in one command, so a change in either resends both. Variables
// 2 to 4 go as one command of three values. Both commands are read back through slot 0's device
// query.
void planCoefficients(Planner& p, const Coefficients& now, const Coefficients& want) {
    const Section s{SectionKind::Coefficients, 0};
    p.add(now.variable1Mode != want.variable1Mode || now.variable1 != want.variable1, s,
          modbusmap::variable1CoefficientSet(want.variable1Mode, want.variable1),
          "coefficients: variable 1's scaling and coefficient", modbusmap::deviceQuery(0));
    p.add(now.variables2to4 != want.variables2to4, s,
          modbusmap::otherCoefficientsSet(
              {want.variables2to4[0], want.variables2to4[1], want.variables2to4[2]}),
          "coefficients: variables 2 to 4", modbusmap::deviceQuery(0));
}

// Any of the five HART fields differing resends all five. Preambles go as their count minus 4, so
// 5 preambles sends 1. The buffer clear time goes as three digits, so 20 sends "020".
void planDevice(Planner& p, int slot, const DeviceSlot& now, const DeviceSlot& want) {
    const Section s{SectionKind::Device, slot};
    const std::string clearTime = digits(want.bufferClearTime, 3);
    const bool hartDiffers = now.enabled != want.enabled || now.masterRole != want.masterRole ||
                             now.meterType != want.meterType || now.preambles != want.preambles ||
                             now.bufferClearTime != want.bufferClearTime;
    p.add(hartDiffers, s,
          modbusmap::deviceParameterSet({slot, want.enabled ? 1 : 0, want.masterRole,
                                         want.meterType, want.preambles - 4, clearTime}),
          slotName(slot) + ": HART parameters", modbusmap::deviceQuery(slot));
    p.add(now.formats != want.formats, s, modbusmap::valueFormatSet(slot, want.formats),
          slotName(slot) + ": value formats", modbusmap::deviceQuery(slot));
    // A custom meter's settings unknown in the file are nothing to send. Unknown in the module
    // (its reply gave none, as it need not for another meter type) they cannot be compared: they
    // are sent only where the slot is to be a custom meter, whose reply then gives them.
    if (!want.customKnown || (!now.customKnown && want.meterType != 0)) return;
    // When compare is false, the module's custom settings are unknown and the slot is to become
    // meter type 0. In that case both read commands and the parse format are sent whatever their
    // values.
    const bool compare = now.customKnown;
    // The two read commands are numbered 1 and 2 in the command, from k + 1.
    for (int k = 0; k < 2; ++k) {
        const RawCommand& a = now.readCommands[static_cast<std::size_t>(k)];
        const RawCommand& b = want.readCommands[static_cast<std::size_t>(k)];
        p.add(!compare || a != b, s,
              modbusmap::readCommandSet(slot, k + 1, b.enabled ? 1 : 0, b.bytes),
              slotName(slot) + ": read command " + std::to_string(k + 1),
              modbusmap::deviceQuery(slot));
    }
    // Each of the four parse rows carries its start address as two digits, so 3 becomes "03".
    std::array<std::string, 4> starts;
    std::array<modbusmap::ParseFormatRow, 4> rows;
    for (std::size_t k = 0; k < 4; ++k) {
        starts[k] = digits(want.parse[k].startAddress, 2);
        rows[k] = {want.parse[k].readCommand, starts[k], want.parse[k].length};
    }
    // Address bits and the parse rows share one command, so a change in either resends both.
    // Address bits go as the count minus 3, so 8 sends 5.
    p.add(!compare || now.addressBits != want.addressBits || now.parse != want.parse, s,
          modbusmap::parseFormatSet(slot, want.addressBits - 3, rows),
          slotName(slot) + ": parse format", modbusmap::deviceQuery(slot));
}

// The row is 1-based, and each row has its own query. The command bytes are copied byte for byte
// into the command string.
void planMonitoring(Planner& p, int row, const RawCommand& now, const RawCommand& want) {
    const std::vector<std::uint8_t> command = monitor::setCommandOf(row, want.enabled, want.bytes);
    p.add(now != want, {SectionKind::Monitoring, 0}, std::string(command.begin(), command.end()),
          "command string " + std::to_string(row), monitor::queryCommand(row));
}

void planOutput(Planner& p, const WriteOptions& o, output::Output which, const CurrentOutput& now,
                const CurrentOutput& want) {
    // Channel and calibration go in one command; an output whose calibration is left alone keeps
    // the module's own values.
    const bool calibrationDiffers =
        now.calibration4mA != want.calibration4mA || now.calibration20mA != want.calibration20mA;
    const bool channelDiffers = now.channel != want.channel;
    // This repeats allowed() for Calibration, because the one command is filed under a single
    // section kind and the channel part must not depend on it.
    const bool calibration = o.includeCalibration && calibrationDiffers &&
                             (o.only.empty() || o.only.count(SectionKind::Calibration) > 0);
    // The channel part needs Outputs in `only`, or `only` empty. It does not depend on
    // includeCalibration.
    const bool channel = channelDiffers && (o.only.empty() || o.only.count(SectionKind::Outputs));
    if (!calibration && !channel) return;
    // A part that is not being written is filled from the module's current values. For example,
    // with a new channel but includeCalibration off, the command carries want.channel and now's
    // calibration, is filed under Outputs and is labelled ": channel".
    const CurrentOutput& values = calibration ? want : now;
    const output::CalibrationCommand command = output::calibrationCommand(
        which, channel ? want.channel : now.channel, digits(values.calibration4mA, 5),
        digits(values.calibration20mA, 5));
    const std::string name = which == output::Output::A ? "output A" : "output B";
    // A non-empty refusal from calibrationCommand drops the command. When calibration is part of
    // it the section is Calibration, which allowed() passes under the same conditions checked
    // above.
    p.add(command.refusal.empty(),
          {calibration ? SectionKind::Calibration : SectionKind::Outputs, 0}, command.text,
          name + (channel && calibration ? ": channel and calibration"
                  : channel              ? ": channel"
                                         : ": calibration"),
          kOutputsQuery);
}

}  // namespace

// The calls below run in the order the plan must keep: devices by slot from 0, and monitoring rows
// from 1, stored at index row - 1.
std::vector<PlannedCommand> planWrite(const Configuration& current, const Configuration& target,
                                      const WriteOptions& options) {
    Planner p(options);
    planCoefficients(p, current.coefficients, target.coefficients);
    for (int slot = 0; slot < kDeviceSlots; ++slot) {
        const auto n = static_cast<std::size_t>(slot);
        planDevice(p, slot, current.devices[n], target.devices[n]);
    }
    for (int row = 1; row <= kMonitorRows; ++row) {
        const auto n = static_cast<std::size_t>(row - 1);
        planMonitoring(p, row, current.monitoring[n], target.monitoring[n]);
    }
    planOutput(p, options, output::Output::A, current.outputs[0], target.outputs[0]);
    planOutput(p, options, output::Output::B, current.outputs[1], target.outputs[1]);

    const SystemSettings& now = current.system;
    const SystemSettings& want = target.system;
    const Section system{SectionKind::System, 0};
    // The response time codes and operating mode go as one digit each, the base addresses as five
    // digits, and the polling interval as three digits.
    p.add(now.rs485a.responseTimeCode != want.rs485a.responseTimeCode, system,
          setCommandText(kDelayAKeyword, digits(want.rs485a.responseTimeCode, 1)),
          "RS485 A response time", kSystemQuery);
    p.add(now.rs485b.responseTimeCode != want.rs485b.responseTimeCode, system,
          setCommandText(kDelayBKeyword, digits(want.rs485b.responseTimeCode, 1)),
          "RS485 B response time", kSystemQuery);
    p.add(now.rs485a.baseAddress != want.rs485a.baseAddress, system,
          setCommandText(kBaseAKeyword, digits(want.rs485a.baseAddress, 5)), "RS485 A base address",
          kSystemQuery);
    p.add(now.rs485b.baseAddress != want.rs485b.baseAddress, system,
          setCommandText(kBaseBKeyword, digits(want.rs485b.baseAddress, 5)), "RS485 B base address",
          kSystemQuery);
    p.add(now.pollingInterval != want.pollingInterval, system,
          setCommandText(kPollIntervalKeyword, digits(want.pollingInterval, 3)),
          "meter polling interval", kSystemQuery);
    p.add(now.operatingMode != want.operatingMode, system,
          setCommandText(kModeKeyword, digits(want.operatingMode, 1)), "operating mode",
          kSystemQuery);

    // The Line section comes last. The slave address comes first, since it carries no lineOfPort,
    // then RS485 B (port 1), then RS485 A (port 0).
    const Section line{SectionKind::Line, 0};
    p.add(now.slaveAddress != want.slaveAddress, line,
          setCommandText(kSlaveAddressKeyword, digits(want.slaveAddress, 3)),
          "Modbus slave address", kSystemQuery);
    // Only baud and parity make up a line command; each port's response time and base address were
    // planned above as System settings.
    const auto lineDiffers = [](const SerialLine& a, const SerialLine& b) {
        return a.baudCode != b.baudCode || a.parityCode != b.parityCode;
    };
    // Baud and parity are sent together as two single digits, so baud code 5 with parity code 2
    // sends "52".
    p.add(lineDiffers(now.rs485b, want.rs485b), line,
          setCommandText(kBaudBKeyword,
                         digits(want.rs485b.baudCode, 1) + digits(want.rs485b.parityCode, 1)),
          "RS485 B baud rate and parity", kSystemQuery, 1);
    p.add(lineDiffers(now.rs485a, want.rs485a), line,
          setCommandText(kBaudAKeyword,
                         digits(want.rs485a.baudCode, 1) + digits(want.rs485a.parityCode, 1)),
          "RS485 A baud rate and parity", kSystemQuery, 0);
    return p.take();
}

// The name starts after the first '#', or at the text's start if there is none. It runs to the
// next ':' or '#', or to the end. For example, "AB#CD1:5" gives "CD1", "XYZ" gives "XYZ", and an
// empty text gives "".
std::string commandName(std::string_view command) {
    std::size_t start = command.find('#');
    start = start == std::string_view::npos ? 0 : start + 1;
    std::size_t end = start;
    while (end < command.size() && command[end] != ':' && command[end] != '#') ++end;
    return std::string(command.substr(start, end - start));
}

}  // namespace kt730::config
