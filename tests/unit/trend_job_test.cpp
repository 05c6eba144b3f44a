// The trend's job on virtual time and a fake module: what it reads at start, one round per
// interval, a gap for a failed read, the difference mark against the HART values read around the
// module's copy, cancel, and the shortest interval.
#include "trend/trend_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "link/manual_clock.h"
#include "link/modbus_crc.h"
#include "link/module_client.h"
#include "support/fake_port.h"
#include "support/hart_frames.h"

namespace kt730::trend {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using kt730::testing::hartFrame;

void appendFloat(Bytes& out, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(bits >> shift));
}

Bytes bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// The module with one instrument at polling address 0 (manufacturer 26, type 06, ID 01 02 03),
// answering as it would: the system and slot queries, HART commands 0 and 3, the Modbus read.
struct FakeModule {
    std::string system =
        "QX:BA1:30,BA2:30,MD:0,ADR:007,XY1:3,XY2:3,JTM:050,AADR:00000,00000,SN:00000000,JZ:001";
    std::string slot =
        "QQ0:FMW:0,0.001;FMU:1.000,1.000,1.000;HART0:1,1,01,5,060;DFO0:00000;"
        "ZDY0:8,0000,0000,0000,0000;MD:0;CAMD01:0<00,;CAMD02:0<00,";
    std::array<float, 5> hart = {12.0F, 12.5F, 21.0F, 1.5F, 50.0F};
    std::array<float, 5> registers = hart;  // in format 0, the high register first
    bool hartSilent = false;
    bool modbusSilent = false;
    int variablesAsked = 0;    // command 3 requests so far
    int silentVariables = -1;  // the command 3 request (counted from 1) left unanswered
    // QV moving steadily by this much a second from 50 %, and the registers holding the value it
    // had `copyLag` before the read (a module that republishes what it polled a while ago).
    double qvRate = 0;
    Millis copyLag{0};
    Millis now{0};

    float qvAt(Millis t) const {
        const double seconds = static_cast<double>(std::max(t, Millis{0}).count()) / 1000.0;
        return static_cast<float>(hart[4] + qvRate * seconds);
    }

    Bytes answer(const Bytes& request) {
        const std::string text(request.begin(), request.end());
        if (text == "QQQ#QX#") return bytesOf(system);
        if (text.rfind("QQQ#QQ", 0) == 0) return bytesOf(slot);
        std::size_t at = 0;
        while (at < request.size() && request[at] == 0xFF) ++at;
        if (at > 0 && at + 4 < request.size()) {
            if (hartSilent) return {};
            if (request[at] == 0x02 && request[at + 2] == 0) {
                return hartFrame({0x06, request[at + 1], 0x00, 14, 0x00, 0x00, 0xFE, 0x26, 0x06,
                                  0x05, 0x05, 0x01, 0x03, 0x08, 0x00, 0x01, 0x02, 0x03});
            }
            if (request[at] == 0x82 && request[at + 6] == 3) {
                if (++variablesAsked == silentVariables) return {};
                Bytes body = {0x86, request[at + 1], 0x06, 0x01, 0x02, 0x03, 0x03, 26, 0x00, 0x00};
                appendFloat(body, hart[0]);
                const std::uint8_t units[] = {19, 32, 7, 57};
                for (std::size_t k = 0; k < 4; ++k) {
                    body.push_back(units[k]);
                    appendFloat(body, k == 3 ? qvAt(now) : hart[k + 1]);
                }
                return hartFrame(body);
            }
            return {};
        }
        if (request.size() == 8 && request[1] == 0x03) {
            if (modbusSilent) return {};
            Bytes reply = {request[0], 0x03, 20};
            for (std::size_t k = 0; k < registers.size(); ++k) {
                appendFloat(reply, k == 4 && qvRate != 0 ? qvAt(now - copyLag) : registers[k]);
            }
            const ModbusCrc crc = modbusCrc16(reply);
            reply.push_back(crc.first);
            reply.push_back(crc.second);
            return reply;
        }
        return {};
    }
};

class TrendJobTest : public ::testing::Test {
  protected:
    TrendJobTest() { port.opened = true; }

    // Lets `span` of virtual time pass; the module answers each request as it is written.
    void pump(Millis span) {
        for (Millis t{0}; t < span; t += 1ms) {
            clock.advance(1ms);
            while (answered < port.writes.size()) {
                writtenAt.push_back(clock.now());
                module.now = clock.now() - startedAt;
                const Bytes reply = module.answer(port.writes[answered++]);
                if (!reply.empty()) port.deliver(std::span<const std::uint8_t>(reply));
            }
        }
    }

    // Lets time pass until `count` requests have gone out (at most ten seconds).
    void pumpUntilWritten(std::size_t count) {
        for (int ms = 0; ms < 10000 && port.writes.size() < count; ++ms) pump(1ms);
        ASSERT_EQ(port.writes.size(), count);
    }

    void start(TrendJob& job) {
        job.setRoundHandler([this](const Round& r) { rounds.push_back(r); });
        job.setSeriesHandler([this](const std::vector<SeriesInfo>& s) { series = s; });
        job.setNoteHandler([this](const std::string& n) { notes.push_back(n); });
        startedAt = clock.now();
        job.start(client, {}, [this](JobEnd how, const std::string& message) {
            ++ends;
            end = how;
            endMessage = message;
        });
    }

    // The HART request frames as the transparent-mode tab sends them: seven preamble bytes.
    static Bytes tabFrame(const Bytes& body) { return hartFrame(body, 7); }

    ManualClock clock;
    testing::FakePort port;
    ModuleClient client{clock, port, nullptr, 9600};
    FakeModule module;
    std::size_t answered = 0;
    std::vector<Millis> writtenAt;
    Millis startedAt{0};
    std::vector<Round> rounds;
    std::vector<SeriesInfo> series;
    std::vector<std::string> notes;
    int ends = 0;
    JobEnd end = JobEnd::Done;
    std::string endMessage;
};

const Bytes kIdentify = {0x02, 0x80, 0x00, 0x00};
const Bytes kVariables = {0x82, 0xA6, 0x06, 0x01, 0x02, 0x03, 0x03, 0x00};
// Slave 7 (from the system reply), registers 0..9 of slot 0.
const Bytes kModbusRead = {0x07, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xAB};

TEST_F(TrendJobTest, ReadsWhatItNeedsThenOneRoundEachInterval) {
    TrendJob job({}, clock);
    job.setRoundLimit(3);
    start(job);
    pump(5000ms);
    ASSERT_EQ(ends, 1);
    EXPECT_EQ(end, JobEnd::Done) << endMessage;
    ASSERT_EQ(port.writes.size(), 4u + 2 * 3);
    EXPECT_EQ(port.writes[0], bytesOf("QQQ#QX#"));
    EXPECT_EQ(port.writes[1], bytesOf("QQQ#QQ0#"));
    EXPECT_EQ(port.writes[2], tabFrame(kIdentify));
    EXPECT_EQ(port.writes[3], tabFrame(kVariables));  // the units
    for (std::size_t r = 0; r < 3; ++r) {
        // The Modbus read first, so that the HART read after it brackets the module's copy.
        EXPECT_EQ(port.writes[4 + 2 * r], kModbusRead) << r;
        EXPECT_EQ(port.writes[5 + 2 * r], tabFrame(kVariables)) << r;
        // Each round starts one interval after the one before (the first goes out as the
        // client hands its last start reply over, within the millisecond the test steps by).
        if (r > 0) {
            const Millis gap = writtenAt[4 + 2 * r] - writtenAt[2 + 2 * r];
            EXPECT_GE(gap, 999ms);
            EXPECT_LE(gap, 1000ms);
        }
    }
    ASSERT_EQ(series.size(), 10u);
    EXPECT_EQ(series[0].unit, "mA");
    EXPECT_EQ(series[3].unit, "m3/h");
    EXPECT_EQ(series[3].source, Source::Modbus);
    EXPECT_EQ(series[5].unit, "°C");
    EXPECT_EQ(series[9].unit, "%");
    ASSERT_EQ(rounds.size(), 3u);
    for (const Round& r : rounds) {
        ASSERT_EQ(r.values.size(), 10u);
        for (std::size_t k = 0; k < 10; ++k) EXPECT_EQ(r.values[k], module.hart[k / 2]) << k;
        EXPECT_EQ(r.differs, std::vector<bool>(5, false));
    }
    EXPECT_TRUE(notes.empty());
}

// The module may put the base addresses ("AADR:") before the slave address: the trend polls the
// slave address's own field, 7, not the start of the base address.
TEST_F(TrendJobTest, TheSlaveAddressIsItsOwnFieldWhereverItStands) {
    module.system = "QX:AADR:12345,00000,BA1:30,BA2:30,MD:0,ADR:007,XY1:3,XY2:3,JTM:050";
    TrendJob job({}, clock);
    job.setRoundLimit(1);
    start(job);
    pump(3000ms);
    ASSERT_EQ(ends, 1);
    EXPECT_EQ(end, JobEnd::Done) << endMessage;
    ASSERT_GE(port.writes.size(), 5u);
    EXPECT_EQ(port.writes[4], kModbusRead);
}

TEST_F(TrendJobTest, AFailedReadIsAGapAndTheTrendGoesOn) {
    module.silentVariables = 3;  // the second round's command 3 (the first read the units)
    TrendSettings settings;
    settings.slaveAddress = 7;  // given: the system query for the polling interval alone
    TrendJob job(settings, clock);
    job.setRoundLimit(3);
    start(job);
    pump(8000ms);
    ASSERT_EQ(ends, 1);
    EXPECT_EQ(end, JobEnd::Done) << endMessage;
    EXPECT_EQ(port.writes[0], bytesOf("QQQ#QX#"));
    EXPECT_EQ(port.writes[1], bytesOf("QQQ#QQ0#"));
    ASSERT_EQ(rounds.size(), 3u);
    for (std::size_t k = 0; k < 10; k += 2) {
        EXPECT_FALSE(rounds[1].values[k]) << k;     // HART: a gap
        EXPECT_TRUE(rounds[1].values[k + 1]) << k;  // Modbus read all the same
        EXPECT_TRUE(rounds[2].values[k]) << k;      // and the next round is whole again
    }
    EXPECT_EQ(rounds[1].differs, std::vector<bool>(5, false));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("round 2: no HART values"), std::string::npos) << notes[0];
}

TEST_F(TrendJobTest, MarksWhatDiffersAfterTheModulesScaling) {
    // Variable 2 scaled × 2 by the module; variable 1 published 10 % off.
    module.slot =
        "QQ0:FMW:0,0.001;FMU:2.000,1.000,1.000;HART0:1,1,01,5,060;DFO0:00000;"
        "ZDY0:8,0000,0000,0000,0000;MD:0;CAMD01:0<00,;CAMD02:0<00,";
    module.registers[1] = module.hart[1] * 1.1F;
    module.registers[2] = module.hart[2] * 2.0F;
    TrendJob job({}, clock);
    job.setRoundLimit(1);
    start(job);
    pump(3000ms);
    ASSERT_EQ(rounds.size(), 1u);
    EXPECT_EQ(rounds[0].differs, (std::vector<bool>{false, true, false, false, false}));
    EXPECT_EQ(job.slotValues().scaling.coefficients[1], 2.0);
    // The Modbus series of a scaled variable names the factor with its unit.
    EXPECT_EQ(series[4].unit, "°C");
    EXPECT_EQ(series[5].unit, "°C*2");
}

// QV rises by 1 % a second and the module's registers hold what it was a while before the read.
// The HART reads back to the copy's greatest age (the polling interval of the system reply's
// "JTM:", and the module's own poll of about a second) bracket it, so no round is marked; a copy
// older than that is. The tolerance alone (0.06 at 50 %) would mark every lagging round.
TEST_F(TrendJobTest, AModbusCopyIsComparedWithTheHartValuesAroundIt) {
    struct Case {
        const char* polling;
        Millis lag;
        bool lastMarked;
    };
    const Case cases[] = {
        {"050", 0ms, false},    {"050", 500ms, false},  {"050", 1500ms, false},
        {"050", 4000ms, true},  {"250", 4000ms, false},  // a module polling each 5 s
        {"JTM", 1500ms, false},  // no polling interval in the reply: taken as 1 s, with a note
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.polling) + " " + std::to_string(c.lag.count()));
        module = FakeModule{};
        module.system = "QX:BA1:30,BA2:30,MD:0,ADR:007,XY1:3,XY2:3,JTM:" + std::string(c.polling) +
                        ",AADR:00000,00000,SN:00000000,JZ:001";
        module.qvRate = 1.0;
        module.copyLag = c.lag;
        rounds.clear();
        notes.clear();
        ends = 0;
        TrendJob job({}, clock);
        job.setRoundLimit(10);
        start(job);
        pump(12000ms);
        ASSERT_EQ(ends, 1);
        ASSERT_EQ(rounds.size(), 10u);
        for (std::size_t r = 0; r + 1 < rounds.size(); ++r) {
            EXPECT_EQ(rounds[r].differs[1], false) << r;  // PV stands still
            if (!c.lastMarked) {
                EXPECT_EQ(rounds[r].differs[4], false) << r;
            }
        }
        EXPECT_EQ(rounds.back().differs,
                  (std::vector<bool>{false, false, false, false, c.lastMarked}));
        EXPECT_EQ(notes.size(), c.polling == std::string("JTM") ? 1u : 0u);
    }
}

TEST_F(TrendJobTest, CancelBetweenRoundsEndsAtOnce) {
    TrendJob job({}, clock);
    start(job);
    pump(1500ms);
    ASSERT_EQ(rounds.size(), 2u);
    const std::size_t written = port.writes.size();
    job.cancel();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(end, JobEnd::Cancelled);
    pump(3000ms);
    EXPECT_EQ(port.writes.size(), written);
    EXPECT_EQ(ends, 1);
}

TEST_F(TrendJobTest, CancelInARoundEndsAfterTheExchangeInFlight) {
    TrendJob job({}, clock);
    start(job);
    pump(500ms);
    ASSERT_EQ(rounds.size(), 1u);
    module.hartSilent = true;
    // Up to the next round's command 3 (after its Modbus read), then cancel while it waits for
    // its reply.
    pumpUntilWritten(8);
    job.cancel();
    EXPECT_EQ(ends, 0);  // the request in flight is not cut
    pump(5000ms);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(end, JobEnd::Cancelled);
    EXPECT_EQ(port.writes.size(), 8u);  // nothing after it
    EXPECT_EQ(rounds.size(), 1u);
}

TEST_F(TrendJobTest, TheClientCancellingARoundEndsTheJob) {
    TrendJob job({}, clock);
    start(job);
    pump(500ms);
    module.hartSilent = true;
    pumpUntilWritten(8);
    client.cancel();  // as the window's runner does
    pump(5000ms);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(end, JobEnd::Cancelled);
    EXPECT_EQ(port.writes.size(), 8u);
}

TEST_F(TrendJobTest, NoInstrumentFailsTheStartWithAHint) {
    module.hartSilent = true;
    TrendJob job({}, clock);
    start(job);
    pump(20000ms);
    ASSERT_EQ(ends, 1);
    EXPECT_EQ(end, JobEnd::Failed);
    EXPECT_NE(endMessage.find("transparent mode"), std::string::npos) << endMessage;
    EXPECT_TRUE(rounds.empty());
}

TEST_F(TrendJobTest, ModbusAloneRecordsWithoutAnInstrument) {
    module.hartSilent = true;
    TrendSettings settings;
    settings.sources = Sources::Modbus;
    settings.interval = 500ms;
    TrendJob job(settings, clock);
    job.setRoundLimit(2);
    start(job);
    pump(20000ms);
    ASSERT_EQ(ends, 1);
    EXPECT_EQ(end, JobEnd::Done) << endMessage;
    ASSERT_EQ(series.size(), 5u);
    EXPECT_EQ(series[1].unit, "");  // no instrument named it
    ASSERT_EQ(rounds.size(), 2u);
    EXPECT_EQ(rounds[1].values[1], 12.5);
    ASSERT_FALSE(notes.empty());
}

TEST_F(TrendJobTest, ABadSlotReplyFailsTheStart) {
    module.slot = "QQ0:FMW:0,0.001;FMU:1.000,1.000,1.000;HART0:1,1,01,5,060;DFO0:90000";
    TrendJob job({}, clock);
    start(job);
    pump(5000ms);
    ASSERT_EQ(ends, 1);
    EXPECT_EQ(end, JobEnd::Failed);
    EXPECT_NE(endMessage.find("device slot 0"), std::string::npos) << endMessage;
}

// The Modbus tab takes a slot reply that holds "QQ" anywhere; so does the trend, whatever
// follows it.
TEST_F(TrendJobTest, ASlotReplyWithQqAnywhereIsTaken) {
    module.slot =
        "FMW:0,0.001;FMU:1.000,1.000,1.000;HART0:1,1,01,5,060;DFO0:00000;"
        "ZDY0:8,0000,0000,0000,0000;MD:0;CAMD01:0<00,;CAMD02:0<00,;QQ";
    TrendSettings settings;
    settings.interval = 1000ms;
    TrendJob job(settings, clock);
    job.setRoundLimit(1);
    start(job);
    pump(20000ms);
    ASSERT_EQ(ends, 1);
    EXPECT_EQ(end, JobEnd::Done) << endMessage;
    ASSERT_EQ(rounds.size(), 1u);
}

TEST(TrendInterval, OneRoundsTimeOnTheLines) {
    // Command 3 with 7 preambles: 16 bytes out, 40 back; the Modbus read 8 out, 25 back; 11 bits
    // a character. At 9600 baud 56 characters take 65 ms and 33 take 38 ms; at 1200 baud the 56
    // take 514 ms on the HART loop.
    const RoundTime at9600 = roundTime(Sources::Both, 7, 9600);
    EXPECT_EQ(at9600.portLine, 65ms + 38ms);
    EXPECT_EQ(at9600.hartLoop, 514ms);
    EXPECT_EQ(minimumInterval(Sources::Both, 7, 9600), 700ms);
    EXPECT_EQ(minimumInterval(Sources::Both, 7, 115200), 600ms);  // 6 + 4 + 514 ms
    EXPECT_EQ(roundTime(Sources::Modbus, 7, 9600).hartLoop, 0ms);
    EXPECT_EQ(minimumInterval(Sources::Modbus, 7, 9600), 100ms);
}

TEST(TrendInterval, SettingsAreCheckedBeforeAnythingIsSent) {
    TrendSettings s;
    EXPECT_EQ(checkSettings(s, 9600), "");
    s.interval = 200ms;
    EXPECT_EQ(checkSettings(s, 9600),
              "the interval 0.2 s is shorter than one round takes at 9600 baud: give 0.7 s or "
              "more");
    s.interval = 1000ms;
    s.slot = 5;
    EXPECT_NE(checkSettings(s, 9600).find("device slot 5"), std::string::npos);
    s.slot = 0;
    s.slaveAddress = 0;
    EXPECT_NE(checkSettings(s, 9600).find("slave address 0"), std::string::npos);
    s.slaveAddress.reset();
    s.tolerance.absolute = -1;
    EXPECT_NE(checkSettings(s, 9600).find("tolerance"), std::string::npos);
    s.tolerance = {0.01, -0.001};
    EXPECT_NE(checkSettings(s, 9600).find("relative tolerance"), std::string::npos);
}

TEST_F(TrendJobTest, AnIntervalTooShortSendsNothing) {
    TrendSettings settings;
    settings.interval = 100ms;
    TrendJob job(settings, clock);
    start(job);
    pump(100ms);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(end, JobEnd::Failed);
    EXPECT_TRUE(port.writes.empty());
}

}  // namespace
}  // namespace kt730::trend
