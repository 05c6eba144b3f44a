#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kt730::modbusmap {

// The settings that the module's device parameter reply ("QQQ#QQn#") carries, each shown in one
// control (controlName gives the window's name for it). OperationMode stands for both module
// operation mode lists: ComboBox7 of the system tab and ComboBox14 of this tab.
enum class DeviceControl {
    Variable1Mode,
    Variable1Coefficient,
    Variable2Coefficient,
    Variable3Coefficient,
    Variable4Coefficient,
    SlotEnable,
    MasterRole,
    MeterType,
    PreambleLength,
    BufferClearTime,
    LoopCurrentFormat,
    Variable1Format,
    Variable2Format,
    Variable3Format,
    Variable4Format,
    AddressBits,
    Variable1ReadCommand,
    Variable1StartAddress,
    Variable1Length,
    Variable2ReadCommand,
    Variable2StartAddress,
    Variable2Length,
    Variable3ReadCommand,
    Variable3StartAddress,
    Variable3Length,
    Variable4ReadCommand,
    Variable4StartAddress,
    Variable4Length,
    OperationMode,
    ReadCommand1Enable,
    ReadCommand1Bytes,
    ReadCommand2Enable,
    ReadCommand2Bytes,
};

// The object name of the control that shows `control`.
std::string_view controlName(DeviceControl control);

// One thing the reply does to the window, in the order the module's parse does it.
struct ReplyStep {
    enum class Kind {
        Select,      // select item `index` of `control`; an index outside its items selects none
        Text,        // set the text of `control` to `text`, the reply's bytes as they stand
        CustomGate,  // if the meter type list (ComboBox17) is not at item 0 now, hide the custom
                     // group and stop here; otherwise show it and go on
        Error,       // a reply character was not a number: show `text` and stop here
    };
    Kind kind = Kind::Select;
    DeviceControl control = DeviceControl::Variable1Mode;
    int index = 0;
    std::string text;
};

// The device parameter reply as one value: each setting it carries, by the control that shows it,
// as the item index of a list (items) or the reply's characters as they stand (texts). A setting
// whose section is absent or cut short, or that comes after a character that is not a number, has
// neither.
struct DeviceParameters {
    static constexpr std::size_t kSettings =
        static_cast<std::size_t>(DeviceControl::ReadCommand2Bytes) + 1;
    // The settings from here on (the parse format, the operation mode, the read commands) stand
    // behind the custom meter gate: the window shows them only for meter type item 0.
    static constexpr DeviceControl kFirstCustomSetting = DeviceControl::AddressBits;

    bool isDeviceReply = false;  // the reply holds "QQ"; without it nothing is read
    std::array<std::optional<int>, kSettings> items{};
    std::array<std::optional<std::string>, kSettings> texts{};
    // What a character that is not a number where one is read says; nothing after it is read.
    std::string error;        // before the gate
    std::string customError;  // behind it

    const std::optional<int>& item(DeviceControl control) const {
        return items[static_cast<std::size_t>(control)];
    }
    const std::optional<std::string>& text(DeviceControl control) const {
        return texts[static_cast<std::size_t>(control)];
    }
    // The error that ended the reading, before the gate or behind it ("" when none did).
    const std::string& firstError() const { return error.empty() ? customError : error; }
};

// Reads the device parameter reply: the coefficient sections "FMW:" and "FMU:", the device
// parameters "HART?:", the value formats "DFO?:", then behind the custom meter gate the parse
// format "ZDY?:", the operation mode "MD:" and the read commands "CAMD?1:" and "CAMD?2:" (? is any
// character). Each section is searched from the start of the reply on its own; an absent section,
// or one cut short by the end of the reply, is skipped. A reply without "QQ" gives nothing at all.
// A character that is not a number where one is read ends the reading there.
DeviceParameters decodeDeviceParameters(std::string_view reply);

// The steps that show `parameters` in the window, in the order the module's parse does them: the
// settings in DeviceControl order with the gate before the first custom setting, and an error
// last. An error before the gate ends the steps before it.
std::vector<ReplyStep> replySteps(const DeviceParameters& parameters);

// The steps of the device parameter reply: replySteps(decodeDeviceParameters(reply)). A reply
// without "QQ" gives no steps at all; an Error step ends them: what came before it stands, nothing
// after it runs.
std::vector<ReplyStep> readDeviceReply(std::string_view reply);

// The first position where `pattern` stands wholly inside `text`, '?' matching any character.
std::optional<std::size_t> findPattern(std::string_view text, std::string_view pattern);

}  // namespace kt730::modbusmap
