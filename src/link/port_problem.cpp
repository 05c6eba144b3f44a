/*
 * Builds the texts shown when a serial port will not open or goes away. classifyOpenFailure turns
 * the serial component's refusal, plus whether the device exists and may be read and written, into
 * a problem kind. openErrorMessage heads every message with the port name and the system's reason,
 * then appends advice chosen by that kind, using the failure's group and present-port fields.
 * disconnectedMessage hands network port names to the connection-lost message and words the rest
 * as an unplugged adapter.
 */
#include "link/port_problem.h"

#include "link/network_address.h"

namespace kt730 {

namespace {

// A device that only the superuser's group may use is no group to join.
constexpr std::string_view kSuperuserGroup = "root";

// The last words of an advice: what starts the next try.
std::string_view tryAgain(OpenAdvice advice) {
    // The command line's advice is "run the command again"; the window's is "press Open again".
    return advice == OpenAdvice::CommandLine ? "run the command again" : "press Open again";
}

std::string permissionAdvice(const OpenFailure& f, OpenAdvice advice) {
    // An unknown (empty) group or the superuser's group gives no group to join, so only the
    // administrator is named.
    if (f.deviceGroup.empty() || f.deviceGroup == kSuperuserGroup) {
        return "Your account may not use this device. Ask the administrator for read and write "
               "access to it.";
    }
    const std::string group = "\"" + f.deviceGroup + "\"";
    if (f.accountListedInGroup) {
        return "Your account is in the group " + group +
               " that owns this device, but this login began before it joined. Log out and log "
               "in again, then " +
               std::string(advice == OpenAdvice::CommandLine ? "run the command again"
                                                             : "press Open") +
               ".";
    }
    // The usermod line names the device's own group, so it can be copied as it stands.
    return "Your account is not in the group " + group +
           " that owns this device. Add it with\n\n    sudo usermod -aG " + f.deviceGroup +
           " $USER\n\nthen log out and log in again: the new group counts from the next login.";
}

std::string missingDeviceAdvice(const OpenFailure& f) {
    std::string advice =
        "There is no such device: the adapter may be unplugged, or it came back under another "
        "name.\n\n";
    if (f.presentPorts.empty()) return advice + "No serial port is present now.";
    advice += "Ports present now: ";
    // Ports are joined with ", ", e.g. "Ports present now: /dev/ttyS0, /dev/ttyUSB1."
    for (std::size_t i = 0; i < f.presentPorts.size(); ++i) {
        if (i > 0) advice += ", ";
        advice += f.presentPorts[i];
    }
    return advice + ".";
}

}  // namespace

OpenProblem classifyOpenFailure(OpenRefusal refusal, bool deviceExists, bool readWriteAllowed) {
    // A device missing on disk counts as missing whatever the refusal, so a Permission refusal on
    // a vanished path gives NoSuchDevice.
    if (refusal == OpenRefusal::NotFound || !deviceExists) return OpenProblem::NoSuchDevice;
    if (refusal == OpenRefusal::Permission) {
        // Access granted yet refused means a lock or another program's exclusive use; access not
        // granted means the permissions themselves.
        return readWriteAllowed ? OpenProblem::Busy : OpenProblem::PermissionDenied;
    }
    return OpenProblem::Other;
}

std::string openErrorMessage(const OpenFailure& failure, OpenAdvice advice) {
    // e.g. "Error opening serial port", a blank line, then "/dev/ttyUSB0: Permission denied".
    std::string text =
        std::string(kOpenErrorHeading) + "\n\n" + failure.portName + ": " + failure.reason;
    switch (failure.problem) {
        case OpenProblem::PermissionDenied:
            return text + "\n\n" + permissionAdvice(failure, advice);
        case OpenProblem::Busy:
            return text +
                   "\n\nAnother program is using this port: a terminal program, a modem manager "
                   "or a second copy of this tool. Close it, then " +
                   std::string(tryAgain(advice)) + ".";
        case OpenProblem::NoSuchDevice:
            return text + "\n\n" + missingDeviceAdvice(failure);
        case OpenProblem::Other:
            // Other adds no advice: only the heading and the system's reason are shown.
            break;
    }
    return text;
}

std::string disconnectedMessage(std::string_view portName) {
    if (isNetworkPortName(portName)) return connectionLostMessage(portName, {});
    return "The serial port " + std::string(portName) +
           " was disconnected.\n\nThe port is closed. Plug the adapter in again, then press Open.";
}

}  // namespace kt730
