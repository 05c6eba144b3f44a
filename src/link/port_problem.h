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

// The message box text: "Error opening serial port", the port and the system's reason, then what
// to do about it.
std::string openErrorMessage(const OpenFailure& failure);

// The one message shown when the open port's device goes away.
std::string disconnectedMessage(std::string_view portName);

namespace port_problem_detail {

// A device that only the superuser's group may use is no group to join.
constexpr std::string_view kSuperuserGroup = "root";

inline std::string permissionAdvice(const OpenFailure& f) {
    if (f.deviceGroup.empty() || f.deviceGroup == kSuperuserGroup) {
        return "Your account may not use this device. Ask the administrator for read and write "
               "access to it.";
    }
    const std::string group = "\"" + f.deviceGroup + "\"";
    if (f.accountListedInGroup) {
        return "Your account is in the group " + group +
               " that owns this device, but this login began before it joined. Log out and log "
               "in again, then press Open.";
    }
    return "Your account is not in the group " + group +
           " that owns this device. Add it with\n\n    sudo usermod -aG " + f.deviceGroup +
           " $USER\n\nthen log out and log in again: the new group counts from the next login.";
}

inline std::string missingDeviceAdvice(const OpenFailure& f) {
    std::string advice =
        "There is no such device: the adapter may be unplugged, or it came back under another "
        "name.\n\n";
    if (f.presentPorts.empty()) return advice + "No serial port is present now.";
    advice += "Ports present now: ";
    for (std::size_t i = 0; i < f.presentPorts.size(); ++i) {
        if (i > 0) advice += ", ";
        advice += f.presentPorts[i];
    }
    return advice + ".";
}

}  // namespace port_problem_detail

inline OpenProblem classifyOpenFailure(OpenRefusal refusal, bool deviceExists,
                                       bool readWriteAllowed) {
    if (refusal == OpenRefusal::NotFound || !deviceExists) return OpenProblem::NoSuchDevice;
    if (refusal == OpenRefusal::Permission) {
        return readWriteAllowed ? OpenProblem::Busy : OpenProblem::PermissionDenied;
    }
    return OpenProblem::Other;
}

inline std::string openErrorMessage(const OpenFailure& failure) {
    std::string text =
        std::string(kOpenErrorHeading) + "\n\n" + failure.portName + ": " + failure.reason;
    switch (failure.problem) {
        case OpenProblem::PermissionDenied:
            return text + "\n\n" + port_problem_detail::permissionAdvice(failure);
        case OpenProblem::Busy:
            return text +
                   "\n\nAnother program is using this port: a terminal program, a modem manager "
                   "or a second copy of this tool. Close it, then press Open again.";
        case OpenProblem::NoSuchDevice:
            return text + "\n\n" + port_problem_detail::missingDeviceAdvice(failure);
        case OpenProblem::Other:
            break;
    }
    return text;
}

inline std::string disconnectedMessage(std::string_view portName) {
    return "The serial port " + std::string(portName) +
           " was disconnected.\n\nThe port is closed. Plug the adapter in again, then press Open.";
}

}  // namespace kt730
