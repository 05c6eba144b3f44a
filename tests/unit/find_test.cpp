// Finding a module: the order of line settings to try and their waits, and reading HART
// identities and tags out of replies.
#include <gtest/gtest.h>

#include <vector>

#include "find/hart_scan_job.h"
#include "find/line_scan_job.h"
#include "support/hart_frames.h"

namespace kt730::find {
namespace {

using kt730::testing::hartFrame;
using namespace std::chrono_literals;

TEST(LineTries, LikeliestFirstEachOnce) {
    PortSettings last;
    last.name = "/dev/ttyUSB0";
    last.baudRate = 19200;
    last.parity = Parity::Even;
    const std::vector<PortSettings> tries = lineTries(last);
    ASSERT_EQ(tries.size(), 24u);  // eight baud rates, three parities
    EXPECT_EQ(lineText(tries[0]), "19200 even");
    EXPECT_EQ(lineText(tries[1]), "9600 none");
    EXPECT_EQ(lineText(tries[2]), "115200 none");
    EXPECT_EQ(lineText(tries[23]), "1200 odd");
    for (const PortSettings& t : tries) EXPECT_EQ(t.name, "/dev/ttyUSB0");
    // Settings the module does not have are not tried first.
    last.baudRate = 12345;
    EXPECT_EQ(lineText(lineTries(last)[0]), "9600 none");
}

TEST(LineTries, EachTryWaitsForTheSlowestAnswerAtItsSpeed) {
    // 500 ms response time, 31 characters (at 1200 baud 285 ms) and the module's 100 ms of quiet
    // that ends the reply.
    EXPECT_EQ(tryTimeout(1200), 500ms + 285ms + 100ms);
    EXPECT_EQ(tryTimeout(115200), 500ms + 3ms + 100ms);
}

// A short acknowledge from polling address 5 to command 0, five preambles, data as the
// instrument gives it: FE, manufacturer 26, device type 06, preambles 05, revisions, flags, ID.
std::vector<std::uint8_t> identityReply(std::uint8_t address, std::uint8_t command = 0) {
    std::vector<std::uint8_t> body = {0x06,    static_cast<std::uint8_t>(0x80 | address),
                                      command, 14,
                                      0x00,    0x00,
                                      0xFE,    0x26,
                                      0x06,    0x05,
                                      0x05,    0x01,
                                      0x03,    0x08,
                                      0x00,    0x01,
                                      0x02,    0x08};
    return hartFrame(body);
}

TEST(HartScan, ReadsTheIdentityOnlyFromTheAddressAsked) {
    const auto entry = readIdentity(5, identityReply(5));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->kind, ScanEntry::Kind::Instrument);
    EXPECT_EQ(entry->manufacturer, 0x26);
    EXPECT_EQ(entry->deviceType, 0x06);
    EXPECT_EQ(entry->deviceId, 0x010208u);
    EXPECT_EQ(readIdentity(4, identityReply(5))->kind, ScanEntry::Kind::OtherAddress);
    EXPECT_EQ(readIdentity(5, identityReply(5, 3))->kind, ScanEntry::Kind::OtherAddress);
    EXPECT_FALSE(readIdentity(5, std::vector<std::uint8_t>{0x13, 0x7E}));
}

TEST(HartScan, FramesAsTheTransparentModeTabBuildsThem) {
    // Command 0 to address 3 as primary master: 02 83 00 00, check 02^83 = 81.
    EXPECT_EQ(shortFrame(3, 0, 5, true), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                                    0x02, 0x83, 0x00, 0x00, 0x81}));
    ScanEntry e;
    e.manufacturer = 0x26;
    e.deviceType = 0x06;
    e.deviceId = 0x010203;
    // Command 13 to that instrument: 82 A6 06 01 02 03 0D 00, check 82^A6^06^01^02^03^0D = 2F.
    EXPECT_EQ(longFrame(e, 13, 2, true),
              (std::vector<std::uint8_t>{0xFF, 0xFF, 0x82, 0xA6, 0x06, 0x01, 0x02, 0x03, 0x0D, 0x00,
                                         0x2F}));
}

TEST(HartScan, ReadsAPackedAsciiTag) {
    // "FT-101  " packed: F=06 T=14 -=2D 1=31 | 0=30 1=31 blank=20 blank=20, six bits each:
    // 000110 010100 101101 110001 -> 19 4B 71; 110000 110001 100000 100000 -> C3 18 20.
    std::vector<std::uint8_t> body = {0x86, 0xA6, 0x06, 0x01, 0x02, 0x03, 13,   23,
                                      0x00, 0x00, 0x19, 0x4B, 0x71, 0xC3, 0x18, 0x20};
    body.resize(body.size() + 15, 0x00);  // descriptor and date
    EXPECT_EQ(readTag(hartFrame(body, 2)), "FT-101");
}

}  // namespace
}  // namespace kt730::find
