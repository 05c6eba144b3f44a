/*
 * Reads network port names and writes the messages for network ports that fail.
 * parseNetworkPortName picks the transport from the scheme, ignoring case, then splits the rest
 * into host and port. The host is either a bracketed IPv6 address or the text before the last
 * colon. It checks each part and fills either the address or an error that begins with the name.
 * The message builders add advice for each problem to the shared openErrorMessage text.
 * serverDeliveryDelay gives how long a device server may hold the line's bytes back.
 */
#include "link/network_address.h"

#include <algorithm>
#include <cctype>

#include "link/port_problem.h"
#include "link/reply_shape.h"

namespace kt730 {

namespace {

constexpr std::string_view kTcpScheme = "tcp://";
constexpr std::string_view kRfc2217Scheme = "rfc2217://";
constexpr std::string_view kForm =
    "tcp://HOST:PORT or rfc2217://HOST:PORT, e.g. tcp://192.168.1.20:4001";
constexpr std::uint32_t kHighestPort = 65535;
constexpr std::size_t kMaxPortDigits = 5;

// The cast to unsigned char keeps bytes above 127 from reaching std::tolower as negative values,
// which it does not accept.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return lower(a) == lower(b); });
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A host name or IPv4 address: letters, digits, '-', '_' and '.' (the resolver judges the rest).
bool plainHost(std::string_view host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == '.';
    });
}

bool ipv6Text(std::string_view host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
    });
}

}  // namespace

bool isNetworkPortName(std::string_view name) {
    return startsWithIgnoringCase(name, kTcpScheme) || startsWithIgnoringCase(name, kRfc2217Scheme);
}

ParsedNetworkName parseNetworkPortName(std::string_view name) {
    ParsedNetworkName result;
    // The error reads "NAME: why" and the result carries no address. openLater cuts this prefix
    // off again by the name's length.
    const auto fail = [&](const std::string& why) {
        result.error = std::string(name) + ": " + why;
        return result;
    };
    NetworkAddress address;
    std::string_view rest;
    if (startsWithIgnoringCase(name, kTcpScheme)) {
        address.transport = NetworkTransport::RawTcp;
        rest = name.substr(kTcpScheme.size());
    } else if (startsWithIgnoringCase(name, kRfc2217Scheme)) {
        address.transport = NetworkTransport::Rfc2217;
        rest = name.substr(kRfc2217Scheme.size());
    } else {
        return fail("a network port is written " + std::string(kForm));
    }
    std::string_view host;
    std::string_view portText;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) return fail("the IPv6 address has no closing ']'");
        host = rest.substr(1, close - 1);
        if (!ipv6Text(host)) return fail("'" + std::string(host) + "' is no IPv6 address");
        rest = rest.substr(close + 1);
        if (rest.empty() || rest.front() != ':') {
            return fail("the server's port number is missing after the address: " +
                        std::string(kForm));
        }
        portText = rest.substr(1);
    } else {
        const std::size_t colon = rest.rfind(':');
        if (colon == std::string_view::npos) {
            return fail("the server's port number is missing: " + std::string(kForm));
        }
        host = rest.substr(0, colon);
        portText = rest.substr(colon + 1);
        if (host.find(':') != std::string_view::npos) {
            return fail("an IPv6 address goes in brackets, e.g. rfc2217://[fe80::1]:4001");
        }
        if (host.empty()) return fail("the server's name or address is missing");
        if (!plainHost(host)) return fail("'" + std::string(host) + "' is no host name or address");
    }
    // Capping the text at five digits keeps the sum below within 32 bits, since at most 99999 is
    // reached. The range check then rejects 0 and 65536 to 99999, so "70000" fails there.
    if (portText.empty() || portText.size() > kMaxPortDigits ||
        !std::all_of(portText.begin(), portText.end(), isDigit)) {
        return fail("'" + std::string(portText) + "' is no port number (1 to 65535)");
    }
    std::uint32_t port = 0;
    for (const char c : portText) port = port * 10 + static_cast<std::uint32_t>(c - '0');
    if (port == 0 || port > kHighestPort) {
        return fail("'" + std::string(portText) + "' is no port number (1 to 65535)");
    }
    address.host = std::string(host);
    address.port = static_cast<std::uint16_t>(port);
    result.address = std::move(address);
    return result;
}

// A server may hold a reply's bytes back until its packet is full, or until it has waited the
// gather time. This is the time a full 64-character packet takes on the line at `baudRate`, plus
// that pause.
std::chrono::milliseconds serverDeliveryDelay(std::int32_t baudRate) {
    return charactersTime(kServerPacket, baudRate) + kServerGather;
}

// Only the raw TCP scheme counts as not settable. Serial device names and rfc2217 names both pass.
bool lineSettable(std::string_view name) { return !startsWithIgnoringCase(name, kTcpScheme); }

std::optional<std::string> lineNotSettableMessage(std::string_view name) {
    if (lineSettable(name)) return std::nullopt;
    return std::string(name) +
           " is a raw TCP port: the device server keeps its own baud rate and parity, so the "
           "module's line settings cannot be searched through it. Use the server's RFC 2217 port "
           "(rfc2217://HOST:PORT), or set the server's line to the module's settings and press "
           "Open.";
}

std::string serverText(const NetworkAddress& address) {
    // Any colon in the host marks it as IPv6, which is put back in brackets so the text reads back
    // through the parser. Host "::1" with port 4001 gives "[::1]:4001".
    const bool ipv6 = address.host.find(':') != std::string::npos;
    return (ipv6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
}

std::string networkOpenErrorMessage(std::string_view portName, const NetworkAddress& address,
                                    NetworkProblem problem, std::string_view reason) {
    const std::string server = serverText(address);
    const std::string port = std::to_string(address.port);
    std::string advice;
    switch (problem) {
        case NetworkProblem::NameNotFound:
            advice = "The name " + address.host +
                     " is not known. Check the server's name, or give its IP address.";
            break;
        case NetworkProblem::Refused:
            advice = "The computer " + address.host + " refused a connection on port " + port +
                     ". Check the port number and that the device server (ser2net) is running "
                     "with that port enabled.";
            break;
        case NetworkProblem::Unreachable:
            advice = "There is no route to " + address.host +
                     ". Check the network connection, the address and any VPN.";
            break;
        case NetworkProblem::TimedOut:
            advice = "The server " + server +
                     " did not answer within 5 s. Check the address, that the server is on, and "
                     "that no firewall blocks port " +
                     port + ".";
            break;
        case NetworkProblem::ClosedByServer:
        case NetworkProblem::Reset:
            advice = "The server " + server +
                     " ended the connection at once. Another client may hold the port, or the "
                     "server may not accept this computer: check the server's settings.";
            break;
        case NetworkProblem::ComPortRefused:
            advice = "The server " + server +
                     " does not offer RFC 2217 com port control on this port. Set the server's "
                     "port to RFC 2217 (ser2net: accepter telnet(rfc2217),tcp,PORT), or use "
                     "tcp:// with the server's line set to the module's settings.";
            break;
        case NetworkProblem::LineNotAccepted:
            advice = "The server " + server +
                     " did not take the line settings. Check that its serial port supports "
                     "them.";
            break;
        // Other adds no advice, so the text is openErrorMessage's alone.
        case NetworkProblem::Other:
            break;
    }
    // The system's reason is shaped the same way as a serial port's open failure. The advice
    // follows after a blank line.
    OpenFailure failure;
    failure.portName = std::string(portName);
    failure.reason = std::string(reason);
    std::string text = openErrorMessage(failure);
    if (!advice.empty()) text += "\n\n" + advice;
    return text;
}

std::string connectionLostMessage(std::string_view portName, std::string_view reason) {
    std::string text = "The connection " + std::string(portName) + " was lost";
    // With an empty reason the text reads "The connection NAME was lost." with nothing before the
    // stop.
    if (!reason.empty()) text += ": " + std::string(reason);
    return text +
           ".\n\nThe port is closed. Check that the device server is on and reachable, then "
           "press Open.";
}

}  // namespace kt730
