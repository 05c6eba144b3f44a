// Why a port would not open, and what the message box tells the engineer to do about it.
#include "link/port_problem.h"

#include <gtest/gtest.h>

#include <string>

namespace kt730 {
namespace {

// The function takes the component's refusal, whether the device path exists, and whether the
// account may read and write it. Expected results: a missing path is always NoSuchDevice, and so
// is a NotFound refusal. Permission without read-write access is PermissionDenied, and with that
// access it is Busy. Other stays Other when the device exists.
TEST(PortProblem, RefusalsToldApartByWhatIsKnownOfTheDevice) {
    struct Case {
        OpenRefusal refusal;
        bool exists;
        bool readWrite;
        OpenProblem expected;
    };
    const Case cases[] = {
        {OpenRefusal::NotFound, false, false, OpenProblem::NoSuchDevice},
        {OpenRefusal::NotFound, true, true, OpenProblem::NoSuchDevice},
        // A dangling /dev/serial/by-id link: whatever the component says, nothing is there.
        {OpenRefusal::Permission, false, false, OpenProblem::NoSuchDevice},
        {OpenRefusal::Other, false, false, OpenProblem::NoSuchDevice},
        {OpenRefusal::Permission, true, false, OpenProblem::PermissionDenied},
        // Allowed to read and write, and still refused: a lock or exclusive use by another program.
        {OpenRefusal::Permission, true, true, OpenProblem::Busy},
        {OpenRefusal::Other, true, true, OpenProblem::Other},
        {OpenRefusal::Other, true, false, OpenProblem::Other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classifyOpenFailure(c.refusal, c.exists, c.readWrite), c.expected)
            << static_cast<int>(c.refusal) << c.exists << c.readWrite;
    }
}

// Each message starts with "Error opening serial port", a blank line, and "<port>: <system
// reason>". A further blank line and advice follow, depending on the problem. The OpenFailure
// fields here are: port, reason, problem, owning group, whether the account has joined that group,
// and the ports present now.
TEST(PortProblem, EachProblemHasItsMessage) {
    struct Case {
        const char* name;
        OpenFailure failure;
        std::string expected;
    };
    // A named group gives the usermod command for it, or, if the account has already joined, the
    // advice to log in again. No group, or "root", gives the general advice to ask the
    // administrator. For NoSuchDevice, the ports present are joined by ", " and end with ".", or
    // the message says none is present. Other has no advice.
    const Case cases[] = {
        {"permission, not in the group",
         {"/dev/ttyUSB0", "Permission denied", OpenProblem::PermissionDenied, "dialout", false, {}},
         "Error opening serial port\n\n/dev/ttyUSB0: Permission denied\n\n"
         "Your account is not in the group \"dialout\" that owns this device. Add it with\n\n"
         "    sudo usermod -aG dialout $USER\n\n"
         "then log out and log in again: the new group counts from the next login."},
        {"permission, joined but not logged in again",
         {"/dev/ttyACM0", "Permission denied", OpenProblem::PermissionDenied, "uucp", true, {}},
         "Error opening serial port\n\n/dev/ttyACM0: Permission denied\n\n"
         "Your account is in the group \"uucp\" that owns this device, but this login began "
         "before it joined. Log out and log in again, then press Open."},
        {"permission, group unknown",
         {"/dev/ttyS4", "Permission denied", OpenProblem::PermissionDenied, "", false, {}},
         "Error opening serial port\n\n/dev/ttyS4: Permission denied\n\n"
         "Your account may not use this device. Ask the administrator for read and write access "
         "to it."},
        {"permission, a device only root's group may use",
         {"/dev/ttyS4", "Permission denied", OpenProblem::PermissionDenied, "root", false, {}},
         "Error opening serial port\n\n/dev/ttyS4: Permission denied\n\n"
         "Your account may not use this device. Ask the administrator for read and write access "
         "to it."},
        {"busy",
         {"/dev/ttyUSB0",
          "Permission error while locking the device",
          OpenProblem::Busy,
          "",
          false,
          {}},
         "Error opening serial port\n\n/dev/ttyUSB0: Permission error while locking the device\n\n"
         "Another program is using this port: a terminal program, a modem manager or a second "
         "copy of this tool. Close it, then press Open again."},
        {"no such device, others present",
         {"/dev/ttyUSB0",
          "No such file or directory",
          OpenProblem::NoSuchDevice,
          "",
          false,
          {"/dev/ttyUSB1", "/dev/ttyS0"}},
         "Error opening serial port\n\n/dev/ttyUSB0: No such file or directory\n\n"
         "There is no such device: the adapter may be unplugged, or it came back under another "
         "name.\n\nPorts present now: /dev/ttyUSB1, /dev/ttyS0."},
        {"no such device, none present",
         {"COM1", "No such file or directory", OpenProblem::NoSuchDevice, "", false, {}},
         "Error opening serial port\n\nCOM1: No such file or directory\n\n"
         "There is no such device: the adapter may be unplugged, or it came back under another "
         "name.\n\nNo serial port is present now."},
        {"anything else: the system's reason alone",
         {"/dev/ttyS0", "Input/output error", OpenProblem::Other, "", false, {}},
         "Error opening serial port\n\n/dev/ttyS0: Input/output error"},
    };
    for (const Case& c : cases) EXPECT_EQ(openErrorMessage(c.failure), c.expected) << c.name;
}

// On the command line there is no Open to press: the advice says to run the command again.
TEST(PortProblem, TheCommandLinesAdviceRunsTheCommandAgain) {
    // OpenAdvice::CommandLine changes only the last step: "run the command again" replaces "press
    // Open again" and "press Open". The cases above use the default, the window's wording.
    const OpenFailure busy{
        "/dev/ttyUSB0", "Device or resource busy", OpenProblem::Busy, "", false, {}};
    EXPECT_EQ(openErrorMessage(busy, OpenAdvice::CommandLine),
              "Error opening serial port\n\n/dev/ttyUSB0: Device or resource busy\n\n"
              "Another program is using this port: a terminal program, a modem manager or a "
              "second copy of this tool. Close it, then run the command again.");
    const OpenFailure newLogin{
        "/dev/ttyACM0", "Permission denied", OpenProblem::PermissionDenied, "uucp", true, {}};
    EXPECT_EQ(openErrorMessage(newLogin, OpenAdvice::CommandLine),
              "Error opening serial port\n\n/dev/ttyACM0: Permission denied\n\n"
              "Your account is in the group \"uucp\" that owns this device, but this login began "
              "before it joined. Log out and log in again, then run the command again.");
}

// Unlike the open errors, this message carries no system reason: it names the port, says it is
// closed, and asks for the adapter to be plugged in before pressing Open.
TEST(PortProblem, DisconnectMessageNamesThePort) {
    EXPECT_EQ(disconnectedMessage("/dev/ttyUSB0"),
              "The serial port /dev/ttyUSB0 was disconnected.\n\n"
              "The port is closed. Plug the adapter in again, then press Open.");
}

}  // namespace
}  // namespace kt730
