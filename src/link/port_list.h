#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kt730 {

// A serial device that the system reports as present.
struct PortInfo {
    std::string location;     // what opens it: "/dev/ttyUSB0" on Linux and macOS, "COM3" on Windows
    std::string description;  // "FT232R USB UART"
    std::string manufacturer;  // "FTDI"
    std::string serialNumber;  // "A10K1234"
    std::optional<std::uint16_t> vendorId;
    std::optional<std::uint16_t> productId;
};

// How the port list names ports: Windows keeps its fixed names COM1 to COM12 whether or not they
// exist; elsewhere only the devices that exist are listed, by their full paths.
enum class PortNaming { Windows, DevicePaths };

inline constexpr PortNaming kHostPortNaming =
#ifdef _WIN32
    PortNaming::Windows;
#else
    PortNaming::DevicePaths;
#endif

inline constexpr int kWindowsFixedPorts = 12;  // COM1 to COM12

struct PortListItem {
    std::string text;     // the port name shown and opened
    std::string toolTip;  // what is known of the adapter, one fact a line
};

// The items of the "Serial port:" list, in order; the first is the one chosen at start.
// DevicePaths: every port found, once, USB adapters (those with a vendor id) first, each group in
// natural order ("/dev/ttyS2" before "/dev/ttyS10"). Windows: "COM1" to "COM12", then the other
// ports found in natural order; a found port among the fixed names lends it its tool tip.
std::vector<PortListItem> portListItems(std::span<const PortInfo> found, PortNaming naming);

// The tool tip of one port: description, manufacturer, serial number and VID:PID where known.
std::string portToolTip(const PortInfo& port);

// Compares names with their digit runs taken as numbers: "COM2" < "COM10".
bool naturalLess(std::string_view a, std::string_view b);

}  // namespace kt730
