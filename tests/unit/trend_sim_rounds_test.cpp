// The trend's job against the simulator's module on virtual time: hundreds of rounds in which the
// instrument's values move (sine waves, or a steady ramp) and the module republishes them once
// each polling interval, with its HART replies as late as the 1200 baud loop makes them. No round
// marks a variable that nobody changed; a register published 1 % off marks that variable in
// every round and nothing else.
#ifdef KT730_WITH_SIM

#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "link/manual_clock.h"
#include "link/module_client.h"
#include "module.hpp"
#include "support/fake_port.h"
#include "trend/trend_job.h"

namespace kt730::trend {
namespace {

using namespace std::chrono_literals;

// What a reply takes to come: a HART frame crosses the module's HART loop both ways at 1200
// baud, the rest only the PC's line.
constexpr Millis kHartReplyDelay{500};
constexpr Millis kReplyDelay{40};

struct Case {
    const char* name;
    kt730sim::Motion motion;
    kt730sim::Skew skew;
    std::vector<bool> marked;  // per variable in every round
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SimRounds : public ::testing::TestWithParam<Case> {
  protected:
    SimRounds() { port.opened = true; }

    // Lets `span` pass in steps of a millisecond: the module takes each request as it is
    // written, at that moment, and its reply comes after its delay.
    void pump(Millis span) {
        for (Millis t{0}; t < span; t += 1ms) {
            clock.advance(1ms);
            while (answered < port.writes.size()) {
                const auto& request = port.writes[answered++];
                const double seconds = static_cast<double>(clock.now().count()) / 1000.0;
                const kt730sim::Exchange ex = module.handle(request, seconds);
                if (!ex.reply) continue;
                const Millis delay =
                    ex.kind == kt730sim::RequestKind::Hart ? kHartReplyDelay : kReplyDelay;
                replies.push_back({clock.now() + delay, *ex.reply});
            }
            while (!replies.empty() && replies.front().at <= clock.now()) {
                const kt730sim::Bytes reply = std::move(replies.front().bytes);
                replies.pop_front();
                port.deliver(std::span<const std::uint8_t>(reply));
            }
        }
    }

    struct Reply {
        Millis at;
        kt730sim::Bytes bytes;
    };
    ManualClock clock;
    testing::FakePort port;
    ModuleClient client{clock, port, nullptr, 9600};
    kt730sim::Module module;
    std::size_t answered = 0;
    std::deque<Reply> replies;
};

TEST_P(SimRounds, FourHundredRoundsMarkOnlyWhatDiffers) {
    const Case& c = GetParam();
    module.setMotion(c.motion);
    module.setSkew(c.skew);
    module.setRepublishing(true);  // at the default polling interval, 050: each second
    TrendSettings settings;
    settings.interval = minimumInterval(Sources::Both, settings.preambles, 9600);
    ASSERT_EQ(settings.interval, 700ms);
    TrendJob job(settings, clock);
    constexpr int kRounds = 400;
    job.setRoundLimit(kRounds);
    std::vector<Round> rounds;
    std::vector<std::string> notes;
    job.setRoundHandler([&](const Round& r) { rounds.push_back(r); });
    job.setNoteHandler([&](const std::string& n) { notes.push_back(n); });
    int ends = 0;
    std::string message;
    job.start(client, {}, [&](JobEnd how, const std::string& text) {
        ++ends;
        message = text;
        EXPECT_EQ(how, JobEnd::Done) << text;
    });
    pump(kRounds * 700ms + 5000ms);
    ASSERT_EQ(ends, 1) << message;
    ASSERT_EQ(rounds.size(), static_cast<std::size_t>(kRounds));
    EXPECT_TRUE(notes.empty()) << notes.front();
    int wrong = 0;
    for (std::size_t r = 0; r < rounds.size(); ++r) {
        for (const auto& v : rounds[r].values) ASSERT_TRUE(v) << "round " << r << ": a gap";
        if (rounds[r].differs != c.marked && ++wrong <= 5) {
            ADD_FAILURE() << "round " << r << " marks other variables";
        }
    }
    EXPECT_EQ(wrong, 0);
}

const std::vector<bool> kNone(kVariableCount, false);
const std::vector<bool> kPvOnly = {false, true, false, false, false};

INSTANTIATE_TEST_SUITE_P(
    Trend, SimRounds,
    ::testing::Values(
        Case{"MovingWaves", {}, kt730sim::kNoSkew, kNone},
        // QV rising by 1 % a second: 0.7 % between rounds, far beyond the tolerance.
        Case{"SteadyRamp", {true, {0, 0, 0, 1.0}}, kt730sim::kNoSkew, kNone},
        Case{"PvSkewedOnePercent", {true, {0, 0, 0, 1.0}}, {1.0, 1.01, 1.0, 1.0, 1.0}, kPvOnly}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace kt730::trend

#endif  // KT730_WITH_SIM
