// What the tool remembers between runs: the port to preset at start, and the port remembered when
// it opens.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "log/remembered_settings.h"
#include "support/fake_settings_store.h"

namespace kt730::sessionlog {
namespace {

using kt730::testing::FakeSettingsStore;

TEST(PortToPreset, CommandLineThenRememberedPortWhileItExists) {
    struct Case {
        const char* name;
        std::string commandLine;
        std::optional<std::string> remembered;
        std::optional<std::string> expected;
    };
    const std::set<std::string> present{"/dev/ttyUSB0", "ttyACM0", "/dev/pts/4"};
    const auto exists = [&](const std::string& port) { return present.count(port) > 0; };
    const Case cases[] = {
        {"nothing remembered", "", std::nullopt, std::nullopt},
        {"remembered and present", "", "/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"remembered bare name", "", "ttyACM0", "ttyACM0"},
        {"remembered but gone", "", "/dev/ttyUSB1", std::nullopt},
        {"remembered empty", "", "", std::nullopt},
        {"--port wins", "/dev/pts/4", "/dev/ttyUSB0", "/dev/pts/4"},
        // The command line is taken as given: a port that is not there is the engineer's to try.
        {"--port not present", "COM3", "/dev/ttyUSB0", "COM3"},
        {"--port with nothing remembered", "/dev/pts/4", std::nullopt, "/dev/pts/4"},
    };
    for (const Case& c : cases) {
        FakeSettingsStore store;
        if (c.remembered) store.values[std::string(kRememberedPortKey)] = *c.remembered;
        EXPECT_EQ(portToPreset(c.commandLine, store, exists), c.expected) << c.name;
    }
}

TEST(PortExists, PathOrNameUnderDev) {
    EXPECT_TRUE(portExists("/dev/null"));
    EXPECT_TRUE(portExists("null"));  // looked up in /dev
    EXPECT_FALSE(portExists("/dev/no-such-port-kt730"));
    EXPECT_FALSE(portExists("no-such-port-kt730"));
    EXPECT_FALSE(portExists(""));
    EXPECT_FALSE(portExists(std::string(5000, 'x')));  // too long a name is simply not there
}

TEST(PortMemory, RemembersThePortThatOpened) {
    FakeSettingsStore store;
    PortMemory memory(store);
    LinkObserver& link = memory;
    link.portOpenFailed({"/dev/ttyUSB1", 9600, Parity::None}, "Error opening serial port");
    link.portClosed(CloseCause::Button);
    EXPECT_TRUE(store.values.empty());

    link.portOpened({"/dev/ttyUSB0", 19200, Parity::Even}, false, false);
    EXPECT_EQ(store.read(kRememberedPortKey), std::optional<std::string>("/dev/ttyUSB0"));
    link.portOpened({"/dev/pts/4", 9600, Parity::None}, true, true);
    EXPECT_EQ(store.read(kRememberedPortKey), std::optional<std::string>("/dev/pts/4"));
    EXPECT_EQ(store.values.size(), 1U);  // nothing but the port
}

}  // namespace
}  // namespace kt730::sessionlog
