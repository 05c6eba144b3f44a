// A reply through a serial device server, which sends on the line's bytes in packets: the module
// client waits out the server's gathering inside a text reply instead of cutting the reply at the
// first packet's end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/manual_clock.h"
#include "link/module_client.h"
#include "link/network_address.h"
#include "link/reply_shape.h"
#include "support/fake_port.h"

namespace {

using namespace std::chrono_literals;

// A port that holds bytes back as a device server does.
class ServerPort : public kt730::testing::FakePort {
  public:
    std::chrono::milliseconds deliveryDelay(std::int32_t baudRate) const override {
        return kt730::serverDeliveryDelay(baudRate);
    }
};

TEST(ServerDelivery, APacketOfTheServerAndItsGatheringAtTheLinesRate) {
    // 64 characters of 11 bits: 73.3 ms at 9600 baud, 6.1 ms at 115200, 586.7 ms at 1200; and
    // the server's 20 ms of gathering.
    EXPECT_EQ(kt730::serverDeliveryDelay(9600), 94ms);
    EXPECT_EQ(kt730::serverDeliveryDelay(115200), 27ms);
    EXPECT_EQ(kt730::serverDeliveryDelay(1200), 607ms);
}

TEST(ServerDelivery, ATextReplyInTwoPacketsIsOneReply) {
    kt730::ManualClock clock;
    ServerPort port;
    port.opened = true;
    kt730::ModuleClient client(clock, port, nullptr, 9600);
    EXPECT_EQ(client.quietTime(), 100ms + 94ms);
    std::vector<std::string> replies;
    client.submit(kt730::ModuleRequest::text("QQQ#QX#"), [&](const kt730::ExchangeResult& r) {
        replies.emplace_back(r.reply.begin(), r.reply.end());
    });
    port.deliver("QX:BA1:30,BA2:30");  // the server's first packet
    clock.advance(190ms);              // longer than the module's own 100 ms of quiet
    EXPECT_TRUE(replies.empty());
    port.deliver(",SN:00000001");  // the rest
    clock.advance(193ms);
    EXPECT_TRUE(replies.empty());
    clock.advance(1ms);
    EXPECT_EQ(replies, std::vector<std::string>{"QX:BA1:30,BA2:30,SN:00000001"});

    // A local port keeps the line's quiet time.
    kt730::testing::FakePort local;
    local.opened = true;
    kt730::ModuleClient direct(clock, local, nullptr, 9600);
    EXPECT_EQ(direct.quietTime(), 100ms);
}

}  // namespace
