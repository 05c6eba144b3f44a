// The "Serial port:" list: which ports it shows, in which order, with which tool tips.
#include "link/port_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kt730 {
namespace {

// Builds a port known only by its location, with every other field left empty. Such ports are
// listed after adapters, and their tip is "No details known for this port".
PortInfo device(std::string location) { return PortInfo{std::move(location), {}, {}, {}, {}, {}}; }

// Builds a port with a description, a maker and both IDs. Ports made this way are expected before
// plain devices in the list.
PortInfo adapter(std::string location, std::uint16_t vid, std::uint16_t pid) {
    return PortInfo{std::move(location), "USB Serial", "maker", "", vid, pid};
}

std::vector<std::string> texts(const std::vector<PortListItem>& items) {
    std::vector<std::string> out;
    for (const PortListItem& item : items) out.push_back(item.text);
    return out;
}

struct NaturalCase {
    const char* a;
    const char* b;
    bool less;
};

// Expected behaviour: runs of digits compare as numbers and other text compares character by
// character, so "COM2" comes before "COM10" because 2 is less than 10. Equal numbers with
// different zero padding still get a strict order ("COM01" before "COM1"), digit runs too long for
// any integer type still compare correctly, and an empty name comes first.
TEST(PortList, NaturalOrderTakesDigitRunsAsNumbers) {
    const NaturalCase cases[] = {
        {"COM2", "COM10", true},
        {"COM10", "COM2", false},
        {"/dev/ttyS9", "/dev/ttyS10", true},
        {"/dev/ttyUSB1", "/dev/ttyUSB1", false},
        {"/dev/ttyACM0", "/dev/ttyS0", true},  // letters before the digits decide first
        {"/dev/ttyS0", "/dev/ttyUSB0", true},
        {"COM1", "COM1A", true},  // a prefix comes first
        {"COM01", "COM1", true},  // same number: still a strict order
        {"COM1", "COM01", false},
        {"tty99999999999999999999", "tty100000000000000000000", true},  // beyond any integer
        {"", "COM1", true},
        {"COM1", "", false},
    };
    for (const NaturalCase& c : cases) {
        EXPECT_EQ(naturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;
    }
}

struct ListCase {
    const char* name;
    std::vector<PortInfo> found;
    PortNaming naming;
    std::vector<std::string> expected;
};

// Ports are expected to be listed once per location, nameless ones dropped, adapters first and
// then board ports, each group in natural order. With Windows naming, COM1 to COM12 are always
// present, and other found ports follow them in natural order. The lower-case "com5" adds no entry
// of its own.
TEST(PortList, ItemsInOrder) {
    const ListCase cases[] = {
        {"nothing present", {}, PortNaming::DevicePaths, {}},
        {"one board port", {device("/dev/ttyS0")}, PortNaming::DevicePaths, {"/dev/ttyS0"}},
        {"adapters first, each group in natural order",
         {device("/dev/ttyS10"), adapter("/dev/ttyUSB10", 0x0403, 0x6001), device("/dev/ttyS2"),
          adapter("/dev/ttyUSB2", 0x1A86, 0x7523), adapter("/dev/ttyACM0", 0x2341, 0x0043)},
         PortNaming::DevicePaths,
         {"/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyS2", "/dev/ttyS10"}},
        {"a port reported twice is listed once, nameless ones not at all",
         {device("/dev/ttyS0"), device(""), device("/dev/ttyS0")},
         PortNaming::DevicePaths,
         {"/dev/ttyS0"}},
        {"Windows keeps COM1 to COM12 when nothing is found",
         {},
         PortNaming::Windows,
         {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9", "COM10", "COM11",
          "COM12"}},
        {"Windows adds the other ports found, in natural order, after COM12",
         {device("COM3"), device("COM21"), device("COM13"), device("com5")},
         PortNaming::Windows,
         {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9", "COM10", "COM11",
          "COM12", "COM13", "COM21"}},
    };
    for (const ListCase& c : cases) {
        EXPECT_EQ(texts(portListItems(c.found, c.naming)), c.expected) << c.name;
    }
}

// The tip has one line per known detail: the description, "Manufacturer:", "Serial number:", then
// "VID:PID" as four upper-case hex digits each, or "VID" alone when only the vendor ID is known. A
// port with nothing known gets a fixed sentence instead.
TEST(PortList, ToolTipsSayWhatIsKnownOfTheAdapter) {
    struct TipCase {
        PortInfo port;
        std::string expected;
    };
    const TipCase cases[] = {
        {{"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "A10K1234", 0x0403, 0x6001},
         "FT232R USB UART\nManufacturer: FTDI\nSerial number: A10K1234\nVID:PID 0403:6001"},
        {{"/dev/ttyACM0", "", "", "", 0x2341, 0x0043}, "VID:PID 2341:0043"},
        {{"/dev/ttyUSB1", "USB Serial", "", "", 0x1A86, {}}, "USB Serial\nVID 1A86"},
        {{"/dev/ttyS0", "", "", "", {}, {}}, "No details known for this port"},
    };
    for (const TipCase& c : cases) EXPECT_EQ(portToolTip(c.port), c.expected) << c.port.location;
}

TEST(PortList, ItemsCarryTheirPortsToolTips) {
    const std::vector<PortInfo> found{
        {"/dev/ttyS0", "", "", "", {}, {}},
        {"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "", 0x0403, 0x6001}};
    // The adapter sorts before the board port, so items[0] is /dev/ttyUSB0 even though it was
    // found second.
    const auto items = portListItems(found, PortNaming::DevicePaths);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].toolTip, "FT232R USB UART\nManufacturer: FTDI\nVID:PID 0403:6001");
    EXPECT_EQ(items[1].toolTip, "No details known for this port");

    // On Windows a found port lends its details to its fixed name.
    const std::vector<PortInfo> windows{{"COM3", "USB-SERIAL CH340", "wch.cn", "", 0x1A86, 0x7523}};
    const auto fixed = portListItems(windows, PortNaming::Windows);
    // One found port still gives the twelve fixed names. COM3 is among them, so its details go to
    // the entry at index 2 and no thirteenth entry is added.
    ASSERT_EQ(fixed.size(), 12u);
    EXPECT_EQ(fixed[2].text, "COM3");
    EXPECT_EQ(fixed[2].toolTip, "USB-SERIAL CH340\nManufacturer: wch.cn\nVID:PID 1A86:7523");
    EXPECT_EQ(fixed[0].toolTip, "No details known for this port");
}

}  // namespace
}  // namespace kt730
