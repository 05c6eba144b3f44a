#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kt730::modbusmap {

// The controls that the module's device parameter reply ("QQQ#QQn#") fills, named as the window
// names them. OperationMode stands for both module operation mode lists: ComboBox7 of the system
// tab and ComboBox14 of this tab.
enum class DeviceControl {
    ComboBox18,
    Beilv,
    xishu2,
    xishu3,
    xishu4,
    ComboBox6,
    ComboBox16,
    ComboBox17,
    ComboBox34,
    Edit1,
    FAMOUT1,
    FAMOUT3,
    FAMOUT5,
    FAMOUT7,
    FAMOUT9,
    ComboBox15,
    RADCOM1,
    READADR1,
    READLG1,
    RADCOM3,
    READADR3,
    READLG3,
    RADCOM5,
    READADR5,
    READLG5,
    RADCOM7,
    READADR7,
    READLG7,
    OperationMode,
    ComboBox28,
    Edit4,
    ComboBox29,
    Edit5,
};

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
    DeviceControl control = DeviceControl::ComboBox18;
    int index = 0;
    std::string text;
};

// Reads the device parameter reply into the steps that show it: the coefficient sections
// "FMW:" and "FMU:", the device parameters "HART?:", the value formats "DFO?:", then the custom
// meter gate and, behind it, the parse format "ZDY?:", the operation mode "MD:" and the read
// commands "CAMD?1:" and "CAMD?2:" (? is any character). Each section is searched from the start of
// the reply on its own; an absent section, or one cut short by the end of the reply, is skipped.
// A reply without "QQ" gives no steps at all. A character that is not a number where one is read
// ends the steps with an Error step: what came before it stands, nothing after it runs.
std::vector<ReplyStep> readDeviceReply(std::string_view reply);

// The first position where `pattern` stands wholly inside `text`, '?' matching any character.
std::optional<std::size_t> findPattern(std::string_view text, std::string_view pattern);

}  // namespace kt730::modbusmap
