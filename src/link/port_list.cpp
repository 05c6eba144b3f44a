/*
 * Builds the entries of the port chooser, each a name with its tool tip. naturalLess orders names
 * so that runs of digits compare as numbers, and portToolTip joins a port's known details into
 * lines. portListItems drops ports with no location and later ports whose location repeats an
 * earlier one ignoring case. Under Windows naming the fixed names COM1 to kWindowsFixedPorts come
 * first, found or not, each with the details of a matching port, and the remaining ports follow in
 * natural order. Otherwise ports reporting a vendor id come first.
 */
#include "link/port_list.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace kt730 {

namespace {

constexpr std::string_view kWindowsPortPrefix = "COM";
// The tip for a fixed COM name that no found port matches, and for a port with no details at all.
constexpr std::string_view kNothingKnown = "No details known for this port";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

// Four uppercase hex digits padded with zeros, so 0x67B gives "067B"; five chars hold the four
// digits and the terminator.
std::string hex4(std::uint16_t value) {
    char text[5];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

}  // namespace

// "COM2" sorts before "COM10": at the digits the runs "2" and "10" differ in length, and the
// shorter run is the smaller number.
bool naturalLess(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Compare the digit runs as numbers: skip leading zeros, then the longer run is the
            // larger number, and equal lengths compare digit by digit.
            std::size_t ai = i;
            std::size_t bj = j;
            while (ai < a.size() && a[ai] == '0') ++ai;
            while (bj < b.size() && b[bj] == '0') ++bj;
            std::size_t aEnd = ai;
            std::size_t bEnd = bj;
            while (aEnd < a.size() && isDigit(a[aEnd])) ++aEnd;
            while (bEnd < b.size() && isDigit(b[bEnd])) ++bEnd;
            // After skipping leading zeros "007" and "7" are both one digit long and equal, so the
            // comparison goes on after the runs.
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
    // When one side runs out, the one with less left over is smaller, so "COM" sorts before
    // "COMA".
    if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
    return a < b;  // "COM01" and "COM1": still a strict order
}

std::string portToolTip(const PortInfo& port) {
    std::string tip;
    const auto line = [&tip](const std::string& text) {
        if (text.empty()) return;
        if (!tip.empty()) tip += '\n';
        tip += text;
    };
    line(port.description);
    if (!port.manufacturer.empty()) line("Manufacturer: " + port.manufacturer);
    if (!port.serialNumber.empty()) line("Serial number: " + port.serialNumber);
    // A product id is shown only together with a vendor id; a product id alone is left out.
    if (port.vendorId && port.productId) {
        line("VID:PID " + hex4(*port.vendorId) + ":" + hex4(*port.productId));
    } else if (port.vendorId) {
        line("VID " + hex4(*port.vendorId));
    }
    return tip.empty() ? std::string(kNothingKnown) : tip;
}

std::vector<PortListItem> portListItems(std::span<const PortInfo> found, PortNaming naming) {
    std::vector<const PortInfo*> ports;
    for (const PortInfo& port : found) {
        // A port without a location has no name to list; among names that differ only in case, the
        // first one found is kept.
        if (port.location.empty()) continue;
        const bool seen = std::any_of(ports.begin(), ports.end(), [&](const PortInfo* p) {
            return sameNameIgnoringCase(p->location, port.location);
        });
        if (!seen) ports.push_back(&port);
    }

    std::vector<PortListItem> items;
    if (naming == PortNaming::Windows) {
        for (int n = 1; n <= kWindowsFixedPorts; ++n) {
            const std::string name = std::string(kWindowsPortPrefix) + std::to_string(n);
            const auto match = std::find_if(ports.begin(), ports.end(), [&](const PortInfo* p) {
                return sameNameIgnoringCase(p->location, name);
            });
            if (match == ports.end()) {
                items.push_back({name, std::string(kNothingKnown)});
            } else {
                items.push_back({name, portToolTip(**match)});
                // Taken out so that the port is not listed a second time after the fixed names.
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
