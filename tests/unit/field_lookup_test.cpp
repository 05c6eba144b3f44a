// A reply that held none of the fields its parse looks for: the lookups that the finders note, and
// the engine's notice after a parse that looked and found nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/engine.h"
#include "link/manual_clock.h"
#include "link/reply_fields.h"
#include "support/fake_port.h"

namespace kt730 {
namespace {

using namespace std::chrono_literals;
using testing::FakePort;
using testing::RecordingMessages;

TEST(FieldLookupCount, CountsTheLookupsOfItsOwnLifeOnly) {
    EXPECT_TRUE(findMarker("QX:BA1:30", "BA1:"));  // no count living: nothing kept, no harm
    const FieldLookupCount outer;
    findMarker("QX:BA1:30", "QX");
    {
        const FieldLookupCount inner;
        findMarker("QX:BA1:30", "MD:");
        EXPECT_EQ(inner.looked(), 1);
        EXPECT_TRUE(inner.foundNone());
    }
    findMarker("QX:BA1:30", "ADR:");
    EXPECT_EQ(outer.looked(), 2);
    EXPECT_EQ(outer.found(), 1);
    EXPECT_FALSE(outer.foundNone());
    const FieldLookupCount none;
    EXPECT_FALSE(none.foundNone());  // nothing looked for is not "none found"
}

// The engine with one parsed request whose parse looks for the markers it is given.
class UnparsedReplyTest : public ::testing::Test, public LinkObserver {
  protected:
    static constexpr RequestCode kQuery{202};
    static constexpr RequestCode kShownOnly{302};

    UnparsedReplyTest()
        : engine(clock, port, messages, EngineView{[](auto) {}, [](auto) {}, [](auto) {}}) {
        port.opened = true;
        engine.registerRequest(kQuery, {ShowForm::Text,
                                        [this](const Reply& reply) {
                                            for (const std::string& m : markers) {
                                                findMarker(reply.text, m);
                                            }
                                        },
                                        AfterParse::StaysPending});
        engine.registerRequest(kShownOnly, {ShowForm::Hex, {}, AfterParse::StaysPending});
        engine.observers().add(*this);
    }

    void replyUnparsed(RequestCode code) override { unparsed.push_back(code); }

    void exchange(RequestCode code, std::string_view reply) {
        engine.sendText("QQQ#QX#", code, TimeoutKind::Query);
        port.deliver(reply);
        clock.advance(600ms);
    }

    ManualClock clock;
    FakePort port;
    RecordingMessages messages;
    Engine engine;
    std::vector<std::string> markers{"QX", "BA1:", "MD:"};
    std::vector<RequestCode> unparsed;
};

TEST_F(UnparsedReplyTest, OnlyAParseThatLookedAndFoundNothingIsTold) {
    struct Case {
        const char* name;
        std::vector<std::string> markers;
        const char* reply;
        bool told;
    };
    const Case cases[] = {
        {"all fields", {"QX", "BA1:", "MD:"}, "QX:BA1:30,MD:0", false},
        {"one field of three", {"QX", "BA1:", "MD:"}, "...,MD:0#", false},
        {"the tail of a reply", {"QX", "BA1:", "MD:"}, "JTM:050,AADR:40001", true},
        {"a parse that looks for nothing", {}, "anything", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unparsed.clear();
        markers = c.markers;
        exchange(kQuery, c.reply);
        EXPECT_EQ(unparsed, c.told ? std::vector<RequestCode>{kQuery} : std::vector<RequestCode>{});
    }
    // A request that only shows its reply has no parse to judge it.
    unparsed.clear();
    exchange(kShownOnly, "garbled");
    EXPECT_TRUE(unparsed.empty());
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace kt730
