#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kt730 {

inline constexpr std::string_view kOpenErrorHeading = "Error opening serial port";

// What the serial component said when the port would not open.
enum class OpenRefusal {
    NotFound,    // no such file or device
    Permission,  // access refused: by the device's permissions, or by another program's lock
    Other,       // anything else
};

// What the engineer has to do about a port that would not open.
enum class OpenProblem {
    Other,             // only the system's reason is shown
    NoSuchDevice,      // the adapter may be unplugged: say what is present
    PermissionDenied,  // the account is not in the group that owns the device
    Busy,              // another program holds the port
};

// A refusal told apart by what is known of the device: a permission refusal on a device that the
// account may read and write comes from another program's lock or exclusive use.
OpenProblem classifyOpenFailure(OpenRefusal refusal, bool deviceExists, bool readWriteAllowed);

struct OpenFailure {
    std::string portName;  // as typed or chosen
    std::string reason;    // the system's own words, shown as they are
    OpenProblem problem = OpenProblem::Other;
    std::string deviceGroup;            // the group that owns the device, when known
    bool accountListedInGroup = false;  // the group database lists the account: a new login helps
    std::vector<std::string> presentPorts;
};

// Who is told what to do next: the window's engineer presses Open, the command line's runs the
// command again.
enum class OpenAdvice { Window, CommandLine };

// The message box text: "Error opening serial port", the port and the system's reason, then what
// to do about it.
std::string openErrorMessage(const OpenFailure& failure, OpenAdvice advice = OpenAdvice::Window);

// The one message shown when the open port's device goes away (for a network port: its connection
// is lost).
std::string disconnectedMessage(std::string_view portName);

}  // namespace kt730
