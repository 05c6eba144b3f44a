#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kt730 {

// The connection check's reply holds "QV:" anywhere.
bool isAliveReply(std::string_view reply);

// What the system parameter reply ("QQQ#QX#") says, field by field, in the order the window
// shows them. Each field stands at a fixed distance from its own marker, searched over the whole
// reply; a marker that is absent leaves its fields absent, and a reply that ends inside a field
// gives what it has (a digit field then none, a text field fewer characters).
struct SystemParameters {
    bool isSystemReply = false;         // the reply holds "QX"; without it nothing else is read
    std::optional<int> baudA, parityA;  // "BA1:" digits at 4 and 5
    std::optional<int> baudB, parityB;  // "BA2:"
    std::optional<int> operatingMode;   // "MD:" digit at 3
    std::optional<std::string> slaveAddress;     // "ADR:" three characters at 4
    std::optional<int> responseTimeA;            // "XY1:" digit at 4
    std::optional<int> responseTimeB;            // "XY2:"
    std::optional<std::string> pollingInterval;  // "JTM:" three characters at 4
    std::optional<std::string> baseAddressA;     // "AADR" five characters at 5
    std::optional<std::string> baseAddressB;     // and at 11
    // A digit field held another character: the conversion message. The fields before it in the
    // order above stand; it and every field after it are absent.
    std::string error;
};

SystemParameters decodeSystemReply(std::string_view reply);

// The slave address as a job reads it: the three characters after the slave address's own "ADR:",
// wherever the module puts it. The window's parse takes the first "ADR:", which is the end of
// "AADR:" when the base addresses stand first; this one passes over that. Nothing when the reply
// holds no "ADR:" of its own.
std::optional<std::string> ownSlaveAddress(std::string_view reply);

}  // namespace kt730
