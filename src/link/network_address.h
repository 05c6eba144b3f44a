#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kt730 {

// A port reached over the network instead of a serial device: a serial device server (ser2net, a
// device server's raw TCP or RFC 2217 mode) with the module's line behind it.
enum class NetworkTransport {
    RawTcp,   // "tcp://HOST:PORT": the line's bytes as they are; the server sets the line
    Rfc2217,  // "rfc2217://HOST:PORT": Telnet with Com Port Control; the line is set through it
};

struct NetworkAddress {
    NetworkTransport transport = NetworkTransport::RawTcp;
    std::string host;  // a name, an IPv4 address, or an IPv6 address without its brackets
    std::uint16_t port = 0;
};

// Whether `name` asks for a network port: it begins with "tcp://" or "rfc2217://" (either case).
// Every other name is a serial device.
bool isNetworkPortName(std::string_view name);

// Reads "tcp://HOST:PORT" or "rfc2217://HOST:PORT" (HOST a name, an IPv4 address or a bracketed
// IPv6 address, PORT 1 to 65535). Gives the address, or the message that says what is wrong.
struct ParsedNetworkName {
    std::optional<NetworkAddress> address;
    std::string error;
};
ParsedNetworkName parseNetworkPortName(std::string_view name);

// Whether the line's baud rate, parity, DTR and RTS can be set through a port of this name: on a
// serial device and over RFC 2217, not over raw TCP, where the server's settings stand.
bool lineSettable(std::string_view name);

// The message of a command that must set the line (finding the module's settings), on a port where
// it cannot; nothing where it can.
std::optional<std::string> lineNotSettableMessage(std::string_view name);

// A serial device server sends on what it received from the line in packets: ser2net by default
// when its buffer of kServerPacket bytes is full, or after up to kServerGather without a new byte;
// device servers alike. So a pause inside one reply may be this much longer, at `baudRate`, than
// on the line itself.
inline constexpr std::size_t kServerPacket = 64;
inline constexpr std::chrono::milliseconds kServerGather{20};
std::chrono::milliseconds serverDeliveryDelay(std::int32_t baudRate);

// What went wrong on the way to a server, or with the connection once it stood.
enum class NetworkProblem {
    NameNotFound,     // the host name is not known
    Refused,          // the host answered, but nothing listens on the port
    Unreachable,      // no route to the host, or the network is down
    TimedOut,         // the connection did not stand within the connect limit
    ClosedByServer,   // the server closed the connection
    Reset,            // the connection was reset
    ComPortRefused,   // the server has no Com Port Control (RFC 2217) on that port
    LineNotAccepted,  // the server did not take the line settings
    Other,            // only the system's reason is shown
};

// The one message for a server that could not be reached while opening `portName`: the port's
// name, the system's reason and what to check.
std::string networkOpenErrorMessage(std::string_view portName, const NetworkAddress& address,
                                    NetworkProblem problem, std::string_view reason);

// The one message when the connection of the open port `portName` is lost.
std::string connectionLostMessage(std::string_view portName, std::string_view reason);

// The server's address as a person writes it: "host:4001", "[::1]:4001".
std::string serverText(const NetworkAddress& address);

}  // namespace kt730
