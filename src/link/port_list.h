#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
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

namespace port_list_detail {

constexpr std::string_view kWindowsPortPrefix = "COM";
constexpr std::string_view kNothingKnown = "No details known for this port";

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

inline char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

inline bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

inline std::string hex4(std::uint16_t value) {
    char text[5];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

}  // namespace port_list_detail

inline bool naturalLess(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (port_list_detail::isDigit(a[i]) && port_list_detail::isDigit(b[j])) {
            // Compare the digit runs as numbers: skip leading zeros, then the longer run is the
            // larger number, and equal lengths compare digit by digit.
            std::size_t ai = i;
            std::size_t bj = j;
            while (ai < a.size() && a[ai] == '0') ++ai;
            while (bj < b.size() && b[bj] == '0') ++bj;
            std::size_t aEnd = ai;
            std::size_t bEnd = bj;
            while (aEnd < a.size() && port_list_detail::isDigit(a[aEnd])) ++aEnd;
            while (bEnd < b.size() && port_list_detail::isDigit(b[bEnd])) ++bEnd;
            if (aEnd - ai != bEnd - bj) return aEnd - ai < bEnd - bj;
            const int order = a.substr(ai, aEnd - ai).compare(b.substr(bj, bEnd - bj));
            if (order != 0) return order < 0;
            i = aEnd;
            j = bEnd;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
    return a < b;  // "COM01" and "COM1": still a strict order
}

inline std::string portToolTip(const PortInfo& port) {
    std::string tip;
    const auto line = [&tip](const std::string& text) {
        if (text.empty()) return;
        if (!tip.empty()) tip += '\n';
        tip += text;
    };
    line(port.description);
    if (!port.manufacturer.empty()) line("Manufacturer: " + port.manufacturer);
    if (!port.serialNumber.empty()) line("Serial number: " + port.serialNumber);
    if (port.vendorId && port.productId) {
        line("VID:PID " + port_list_detail::hex4(*port.vendorId) + ":" +
             port_list_detail::hex4(*port.productId));
    } else if (port.vendorId) {
        line("VID " + port_list_detail::hex4(*port.vendorId));
    }
    return tip.empty() ? std::string(port_list_detail::kNothingKnown) : tip;
}

inline std::vector<PortListItem> portListItems(std::span<const PortInfo> found, PortNaming naming) {
    std::vector<const PortInfo*> ports;
    for (const PortInfo& port : found) {
        if (port.location.empty()) continue;
        const bool seen = std::any_of(ports.begin(), ports.end(), [&](const PortInfo* p) {
            return port_list_detail::sameNameIgnoringCase(p->location, port.location);
        });
        if (!seen) ports.push_back(&port);
    }

    std::vector<PortListItem> items;
    if (naming == PortNaming::Windows) {
        for (int n = 1; n <= kWindowsFixedPorts; ++n) {
            const std::string name =
                std::string(port_list_detail::kWindowsPortPrefix) + std::to_string(n);
            const auto match = std::find_if(ports.begin(), ports.end(), [&](const PortInfo* p) {
                return port_list_detail::sameNameIgnoringCase(p->location, name);
            });
            if (match == ports.end()) {
                items.push_back({name, std::string(port_list_detail::kNothingKnown)});
            } else {
                items.push_back({name, portToolTip(**match)});
                ports.erase(match);
            }
        }
        std::sort(ports.begin(), ports.end(), [](const PortInfo* a, const PortInfo* b) {
            return naturalLess(a->location, b->location);
        });
    } else {
        // The adapter the engineer plugged in is the likely choice, ahead of the board's own
        // UARTs that most PCs report whether or not anything is wired to them.
        std::sort(ports.begin(), ports.end(), [](const PortInfo* a, const PortInfo* b) {
            if (a->vendorId.has_value() != b->vendorId.has_value()) return a->vendorId.has_value();
            return naturalLess(a->location, b->location);
        });
    }
    for (const PortInfo* port : ports) items.push_back({port->location, portToolTip(*port)});
    return items;
}

}  // namespace kt730
