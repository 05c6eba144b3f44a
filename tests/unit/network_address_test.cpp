// Network port names and the messages about servers that cannot be reached.
#include "link/network_address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/port_problem.h"

namespace {

using kt730::NetworkTransport;

struct NameCase {
    const char* name;
    bool network;
    bool valid;
    NetworkTransport transport;
    const char* host;
    int port;
    // Empty for valid and non-network rows; an empty part is found in any text, so it checks
    // nothing there.
    const char* errorPart;  // a part of the message when invalid
};

// The scheme matches in any letter case, an IPv6 host needs brackets that are stripped from the
// parsed host, and the port must be plain digits from 1 to 65535, so 0, 65536, +80, an empty port
// and 4001/x are refused.
TEST(NetworkPortName, ReadsTheTwoFormsAndRefusesTheRest) {
    const std::vector<NameCase> cases = {
        {"tcp://192.168.1.20:4001", true, true, NetworkTransport::RawTcp, "192.168.1.20", 4001, ""},
        {"rfc2217://cabinet-3.plant.local:2217", true, true, NetworkTransport::Rfc2217,
         "cabinet-3.plant.local", 2217, ""},
        {"RFC2217://Host_1:1", true, true, NetworkTransport::Rfc2217, "Host_1", 1, ""},
        {"tcp://[::1]:65535", true, true, NetworkTransport::RawTcp, "::1", 65535, ""},
        {"rfc2217://[fe80::1:2]:4001", true, true, NetworkTransport::Rfc2217, "fe80::1:2", 4001,
         ""},
        {"tcp://host", true, false, NetworkTransport::RawTcp, "", 0, "port number is missing"},
        {"tcp://:4001", true, false, NetworkTransport::RawTcp, "", 0, "name or address is missing"},
        {"tcp://host:0", true, false, NetworkTransport::RawTcp, "", 0, "'0' is no port number"},
        {"tcp://host:65536", true, false, NetworkTransport::RawTcp, "", 0, "'65536' is no port"},
        {"tcp://host:+80", true, false, NetworkTransport::RawTcp, "", 0, "'+80' is no port"},
        {"tcp://host:", true, false, NetworkTransport::RawTcp, "", 0, "'' is no port"},
        {"tcp://::1:4001", true, false, NetworkTransport::RawTcp, "", 0, "in brackets"},
        {"tcp://[::1:4001", true, false, NetworkTransport::RawTcp, "", 0, "no closing ']'"},
        {"tcp://[::1]4001", true, false, NetworkTransport::RawTcp, "", 0, "port number is missing"},
        {"tcp://[host]:4001", true, false, NetworkTransport::RawTcp, "", 0, "no IPv6 address"},
        {"tcp://ho st:4001", true, false, NetworkTransport::RawTcp, "", 0, "no host name"},
        {"tcp://host:4001/x", true, false, NetworkTransport::RawTcp, "", 0, "'4001/x' is no port"},
        {"/dev/ttyUSB0", false, false, NetworkTransport::RawTcp, "", 0, ""},
        {"COM3", false, false, NetworkTransport::RawTcp, "", 0, ""},
        {"telnet://host:23", false, false, NetworkTransport::RawTcp, "", 0, ""},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(kt730::isNetworkPortName(c.name), c.network) << c.name;
        if (!c.network) continue;
        const auto parsed = kt730::parseNetworkPortName(c.name);
        EXPECT_EQ(parsed.address.has_value(), c.valid) << c.name;
        // A valid case whose parse failed falls to the else branch, after the has_value check has
        // already reported it.
        if (c.valid && parsed.address) {
            EXPECT_EQ(parsed.address->transport, c.transport) << c.name;
            EXPECT_EQ(parsed.address->host, c.host) << c.name;
            EXPECT_EQ(parsed.address->port, c.port) << c.name;
        } else {
            EXPECT_NE(parsed.error.find(c.errorPart), std::string::npos)
                << c.name << ": " << parsed.error;
            // rfind at position 0 matches only at the start, so the error text must begin with the
            // whole port name.
            EXPECT_EQ(parsed.error.rfind(c.name, 0), 0u) << "the message names the port";
        }
    }
}

TEST(NetworkPortName, OnlyRawTcpCannotSetTheLine) {
    EXPECT_TRUE(kt730::lineSettable("/dev/ttyUSB0"));
    EXPECT_TRUE(kt730::lineSettable("rfc2217://h:1"));
    EXPECT_FALSE(kt730::lineSettable("TCP://h:1"));
    EXPECT_FALSE(kt730::lineNotSettableMessage("rfc2217://h:1"));
    const auto message = kt730::lineNotSettableMessage("tcp://h:1");
    ASSERT_TRUE(message);
    EXPECT_NE(message->find("tcp://h:1 is a raw TCP port"), std::string::npos);
    EXPECT_NE(message->find("rfc2217://"), std::string::npos);
}

TEST(NetworkMessages, NameTheServerAndWhatToCheck) {
    const kt730::NetworkAddress v4{NetworkTransport::RawTcp, "10.0.0.5", 4001};
    const kt730::NetworkAddress v6{NetworkTransport::Rfc2217, "fe80::1", 2217};
    // IPv6 hosts get brackets so the port colon stays apart from the address colons.
    EXPECT_EQ(kt730::serverText(v4), "10.0.0.5:4001");
    EXPECT_EQ(kt730::serverText(v6), "[fe80::1]:2217");
    struct Case {
        kt730::NetworkProblem problem;
        const char* part;
    };
    const Case cases[] = {
        {kt730::NetworkProblem::NameNotFound, "The name 10.0.0.5 is not known"},
        {kt730::NetworkProblem::Refused, "refused a connection on port 4001"},
        {kt730::NetworkProblem::Unreachable, "no route to 10.0.0.5"},
        {kt730::NetworkProblem::TimedOut, "did not answer within 5 s"},
        {kt730::NetworkProblem::ClosedByServer, "ended the connection"},
        {kt730::NetworkProblem::ComPortRefused, "does not offer RFC 2217"},
    };
    for (const Case& c : cases) {
        // Every text opens with the same heading and the name as typed with the reason, then adds
        // a hint chosen by the problem.
        const std::string text =
            kt730::networkOpenErrorMessage("tcp://10.0.0.5:4001", v4, c.problem, "Some reason");
        EXPECT_EQ(
            text.rfind("Error opening serial port\n\ntcp://10.0.0.5:4001: Some reason\n\n", 0), 0u)
            << text;
        EXPECT_NE(text.find(c.part), std::string::npos) << text;
    }
    // Network and serial names get different texts: a server to check, or an adapter to plug in
    // again.
    EXPECT_EQ(kt730::disconnectedMessage("rfc2217://h:7"),
              "The connection rfc2217://h:7 was lost.\n\nThe port is closed. Check that the device "
              "server is on and reachable, then press Open.");
    EXPECT_EQ(kt730::disconnectedMessage("/dev/ttyUSB0"),
              "The serial port /dev/ttyUSB0 was disconnected.\n\nThe port is closed. Plug the "
              "adapter in again, then press Open.");
}

}  // namespace
