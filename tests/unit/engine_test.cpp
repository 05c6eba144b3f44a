// The transaction engine on virtual time with a fake port.
#include "link/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "link/manual_clock.h"
#include "link/user_error.h"
#include "support/fake_port.h"

namespace kt730 {
namespace {

using namespace std::chrono_literals;
using testing::FakePort;
using testing::RecordingMessages;

// Twelve bytes standing for a HART frame; what they are does not matter to the engine.
const std::vector<std::uint8_t> kHartFrame(12, 0xFF);

// Fixture that runs one Engine on a ManualClock and a FakePort; the three view callbacks copy
// whatever the engine displays into edit8, memo10 and label68, so each test reads the screen as
// plain strings.
class EngineTest : public ::testing::Test {
  protected:
    // The engine is built from clock, port, messages and the view strings, which are all declared
    // before it, so they already exist when it is built; moving engine above them would hand it
    // unconstructed members.
    EngineTest()
        : engine(clock, port, messages,
                 EngineView{[this](std::string_view t) { edit8 = std::string(t); },
                            [this](std::string_view t) { memo10 = std::string(t); },
                            [this](std::string_view t) { label68 = std::string(t); }}) {
        // The port starts open so commands land in port.writes; the closed-port test turns this
        // off to see a command shown but never written.
        port.opened = true;
        // The module's codes as the tabs register them; each parse records what it saw.
        struct Registration {
            std::int32_t code;
            ShowForm form;
            bool parsed;
            AfterParse after;
        };
        // A false `parsed` leaves the parse empty, so 104, 106 and 302 only show their replies.
        // Ends clears the request code after the parse, while StaysPending keeps it: 202 and 501
        // parse a second block, but 100 and 201 parse only once.
        const Registration registrations[] = {
            {100, ShowForm::Hex, true, AfterParse::Ends},
            {103, ShowForm::Hex, true, AfterParse::Ends},
            {104, ShowForm::Hex, false, AfterParse::StaysPending},
            {106, ShowForm::Hex, false, AfterParse::StaysPending},
            {201, ShowForm::Text, true, AfterParse::Ends},
            {202, ShowForm::Text, true, AfterParse::StaysPending},
            {203, ShowForm::Text, true, AfterParse::StaysPending},
            {204, ShowForm::Text, true, AfterParse::StaysPending},
            {301, ShowForm::Text, true, AfterParse::StaysPending},
            {302, ShowForm::Hex, false, AfterParse::StaysPending},
            {501, ShowForm::Text, true, AfterParse::StaysPending},
        };
        for (const Registration& r : registrations) {
            std::function<void(const Reply&)> parse;
            if (r.parsed) {
                // The code is captured by value because r is gone once the loop ends; recording
                // "code:text" lets a test check both which parse ran and what reply text it got.
                parse = [this, code = r.code](const Reply& reply) {
                    parsed.push_back(std::to_string(code) + ":" + std::string(reply.text));
                };
            }
            // Registering a code twice, or registering code zero, throws logic_error, so this loop
            // must not repeat a code.
            engine.registerRequest(RequestCode{r.code}, {r.form, parse, r.after});
        }
    }

    // Cast to int so the expectations can compare against plain numbers.
    int code() const { return static_cast<int>(engine.requestCode()); }
    int kind() const { return static_cast<int>(engine.timeoutKind()); }

    // The bytes reach the engine as a block from the port, and the engine handles that block 300
    // ms later, not at once.
    void reply(std::string_view bytes) { port.deliver(bytes); }

    ManualClock clock;
    FakePort port;
    RecordingMessages messages;
    // The starting texts are not what the engine writes, so a test can tell a view that was
    // updated from one that was left alone; a kind 3 time-out replaces label68 with "Set Timeout",
    // and kind 2 clears it.
    std::string edit8 = "old send", memo10 = "old reply", label68 = "Current(RTU_ADR)";
    std::vector<std::string> parsed;
    Engine engine;
};

// sendText shows the command, writes it, records code and kind, and arms timer3 for 3000 ms. In
// Hex form each byte shows as two digits and a space, so six bytes give the 18 characters "FF 02
// 80 00 00 82 ", and memo10 is empty after clearBuffers.
TEST_F(EngineTest, SendCommandShowsWritesAndArmsTheTimeout) {
    engine.sendText("QQQ#QX#", RequestCode{202}, TimeoutKind{2});
    EXPECT_EQ(edit8, "QQQ#QX#");
    EXPECT_EQ(port.lastWriteText(), "QQQ#QX#");
    EXPECT_EQ(code(), 202);
    EXPECT_EQ(kind(), 2);
    EXPECT_TRUE(engine.timer3().isEnabled());
    EXPECT_EQ(engine.timer3().interval(), 3000ms);

    const std::uint8_t frame[] = {0xFF, 0x02, 0x80, 0x00, 0x00, 0x82};
    engine.clearBuffers();
    engine.showAndWrite(frame, ShowForm::Hex);
    EXPECT_EQ(edit8, "FF 02 80 00 00 82 ");
    EXPECT_EQ(memo10, "");
}

// Both send paths cut at 504 bytes: a size of 1 writes 1 byte, while 505 and 2000 write 504. edit8
// holds three characters per byte sent, so both paths show the command in hex.
TEST_F(EngineTest, ACommandIsCutToTheSendAreaWhereItStays) {
    // The module's send area holds 504 bytes: a longer command goes out cut to them.
    for (const std::size_t size :
         {std::size_t{1}, std::size_t{504}, std::size_t{505}, std::size_t{2000}}) {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> command(size);
        // The pattern i * 7 + 1, wrapped to a byte, differs between neighbouring bytes, so a
        // shifted or truncated copy fails the comparison.
        for (std::size_t i = 0; i < size; ++i) command[i] = static_cast<std::uint8_t>(i * 7 + 1);
        const std::size_t sent = std::min<std::size_t>(size, 504);
        for (const bool hart : {false, true}) {
            if (hart) {
                engine.sendHartFrame(command, RequestCode{100});
            } else {
                engine.send(command, ShowForm::Hex, RequestCode{202}, TimeoutKind::Query);
            }
            ASSERT_EQ(port.writes.back().size(), sent);
            EXPECT_TRUE(std::equal(command.begin(), command.begin() + static_cast<long>(sent),
                                   port.writes.back().begin()));
            EXPECT_TRUE(std::equal(command.begin(), command.begin() + static_cast<long>(sent),
                                   engine.sendArea().begin()));
            EXPECT_EQ(edit8.size(), sent * 3);
        }
    }
}

// Timeline: the reply arrives at 0 and is shown at 300, when timer3 stops. It is parsed at 600 by
// timer2, which then stops. Code 202 stays pending after its parse.
TEST_F(EngineTest, ReplyIsHandled300msAfterItCameAndParsed300msLater) {
    engine.sendText("QQQ#QX#", RequestCode{202}, TimeoutKind{2});
    reply("QX BA1:31");
    clock.advance(299ms);
    EXPECT_EQ(memo10, "old reply");
    clock.advance(1ms);
    EXPECT_EQ(memo10, "QX BA1:31");
    EXPECT_FALSE(engine.timer3().isEnabled());
    EXPECT_TRUE(parsed.empty());
    clock.advance(300ms);
    EXPECT_EQ(parsed, std::vector<std::string>{"202:QX BA1:31"});
    EXPECT_FALSE(engine.timer2().isEnabled());
    EXPECT_EQ(code(), 202);
}

// Only the block that is current when timer2 fires gets parsed: "first" is shown at 300, "second"
// replaces it at 600, and a single parse sees "second".
TEST_F(EngineTest, TwoBlocksBeforeTheParseAreParsedOnceOnTheSecond) {
    engine.sendText("QQQ#QX#", RequestCode{202}, TimeoutKind{2});
    reply("first");  // handled at 300, Timer2 due at 600
    clock.advance(100ms);
    reply("second");  // waits from 300 to 600; Timer2's expiry falls inside and comes after it
    clock.advance(1000ms);
    EXPECT_EQ(parsed, std::vector<std::string>{"202:second"});
    EXPECT_EQ(memo10, "second");
}

// "one" is shown at 300 and parsed at 600; "two" arrives at 700, is shown at 1000 and is parsed at
// 1300 only if the code is still pending after its first parse.
TEST_F(EngineTest, ABlockAfterTheParseIsParsedAgainOnlyForCodesThatStayPending) {
    struct Case {
        std::int32_t code;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {202, {"202:one", "202:two"}},
        {501, {"501:one", "501:two"}},
        {201, {"201:one"}},
        {100, {"100:one"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        parsed.clear();
        engine.sendText("Q", RequestCode{c.code}, TimeoutKind{2});
        reply("one");
        clock.advance(700ms);
        reply("two");
        clock.advance(700ms);
        EXPECT_EQ(parsed, c.expected);
        EXPECT_EQ(memo10, "two");  // after 100 or 201 nothing is pending: shown as text
    }
}

// Neither 0 nor 200 is registered, so the reply is shown as text and the code drops to 0, with no
// parse and no message.
TEST_F(EngineTest, ReplyWithNothingOrASetPendingIsShownAndClearsTheRequest) {
    for (std::int32_t pending : {0, 200}) {
        SCOPED_TRACE(pending);
        engine.sendText("QQS#RESET#", RequestCode{pending}, TimeoutKind{3});
        reply("OK");
        clock.advance(1000ms);
        EXPECT_EQ(memo10, "OK");
        EXPECT_EQ(code(), 0);
        EXPECT_TRUE(parsed.empty());
        EXPECT_TRUE(messages.shown.empty());
    }
}

// The second send does not restart timer3: the time-out fires at 3000 ms after the first send, not
// at 5000. It fires only once over the next 10 s, and the request code survives the time-out.
TEST_F(EngineTest, TwoCommandsTwoSecondsApartTimeOutOnce3000msAfterTheFirst) {
    engine.sendText("QQS#RESET#", RequestCode{200}, TimeoutKind{3});
    clock.advance(2000ms);
    engine.sendText("QQS#RESET#", RequestCode{200}, TimeoutKind{3});
    clock.advance(999ms);
    EXPECT_TRUE(messages.shown.empty());
    clock.advance(1ms);
    EXPECT_EQ(messages.shown, std::vector<std::string>{"!"});
    EXPECT_EQ(label68, "Set Timeout");
    clock.advance(10000ms);
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(code(), 200);  // a late reply is still handled as the set's reply
}

// Trace: the time-out fires at 1000. The text query goes out at 1000, its reply is shown at 1300
// and parsed at 1600, and the HART frame is sent at 2000. That frame times out at 5000, not at
// 3000.
TEST_F(EngineTest, TheFirstHartRequestTimesOutAfter1000ms) {
    engine.sendHartFrame(kHartFrame, RequestCode{100});
    EXPECT_EQ(kind(), 3);
    clock.advance(999ms);
    EXPECT_TRUE(messages.shown.empty());
    clock.advance(1ms);
    EXPECT_EQ(messages.shown, std::vector<std::string>{"!"});

    // Once a sender has set 3000 ms it stays.
    messages.shown.clear();
    engine.sendText("QQQ#QV#", RequestCode{201}, TimeoutKind{1});
    reply("QV:1");
    clock.advance(1000ms);
    engine.sendHartFrame(kHartFrame, RequestCode{100});
    clock.advance(2999ms);
    EXPECT_TRUE(messages.shown.empty());
    clock.advance(1ms);
    EXPECT_EQ(messages.shown, std::vector<std::string>{"!"});
}

// label68 is reset before each case so the caption change shows: kind 1 leaves it unchanged, kind
// 2 clears it, and kind 3 writes "Set Timeout". After firing, timer3 is off and the code is kept.
TEST_F(EngineTest, TimeoutMessagesByKind) {
    struct Case {
        std::int32_t code, kind;
        std::string message, caption;
    };
    const Case cases[] = {
        {201, 1, "Connection Timeout!", "Current(RTU_ADR)"},
        {202, 2, "Parameter Query Timeout!", ""},
        {200, 3, "!", "Set Timeout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        messages.shown.clear();
        label68 = "Current(RTU_ADR)";
        engine.sendText("Q", RequestCode{c.code}, TimeoutKind{c.kind});
        clock.advance(3000ms);
        EXPECT_EQ(messages.shown, std::vector<std::string>{c.message});
        EXPECT_EQ(label68, c.caption);
        EXPECT_FALSE(engine.timer3().isEnabled());
        EXPECT_EQ(code(), c.code);
    }
}

// Advancing 2000 ms carries the clock past both 3000 and 3100. The test expects no message and a
// parse, so the block arriving at 2800 must stop timer3 before its expiry is run.
TEST_F(EngineTest, AReplyWhoseWaitSpansTheTimeoutStopsItBeforeItFires) {
    engine.sendText("QQQ#QV#", RequestCode{201}, TimeoutKind{1});
    clock.advance(2800ms);
    reply("QV:1");  // handled at 3100; the expiry at 3000 falls inside the wait
    clock.advance(2000ms);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(parsed, std::vector<std::string>{"201:QV:1"});
}

// Two blocks delivered together queue up: "a" is shown at 300 and "b" at 600. Code 104 is Hex
// form, so they appear as "61 " and "62 ". With no parse registered, the code stays 104.
TEST_F(EngineTest, BlocksQueueAndAreHandledInArrivalOrder300msApart) {
    engine.sendText("Q", RequestCode{104}, TimeoutKind{3});
    reply("a");
    reply("b");
    clock.advance(300ms);
    EXPECT_EQ(memo10, "61 ");
    clock.advance(299ms);
    EXPECT_EQ(memo10, "61 ");
    clock.advance(1ms);
    EXPECT_EQ(memo10, "62 ");
    EXPECT_EQ(code(), 104);
}

// Bytes of the second block beyond `stored` must keep the 0x11 filler. The reply text stops at 255
// bytes even when more were stored, while length() reports what was stored. The last 300 ms lets
// the pending parse run before the next round.
TEST_F(EngineTest, LongBlocksAreCutToTheReceiveAreaAndTheReplyText) {
    for (std::size_t size : {300u, 2048u}) {
        SCOPED_TRACE(size);
        // A first block fills the receive area with 0x11, to see what the second leaves.
        engine.sendText("Q", RequestCode{100}, TimeoutKind{3});
        port.deliver(std::vector<std::uint8_t>(Engine::kReceiveAreaSize, 0x11));
        clock.advance(300ms);
        std::vector<std::uint8_t> block(size);
        for (std::size_t i = 0; i < size; ++i) block[i] = static_cast<std::uint8_t>(i);
        engine.sendText("Q", RequestCode{100}, TimeoutKind{3});
        port.deliver(block);
        clock.advance(300ms);
        const auto area = engine.lastReply().area;
        const std::size_t stored = std::min<std::size_t>(size, Engine::kReceiveAreaSize);
        for (std::size_t i = 0; i < stored; ++i) ASSERT_EQ(area[i], block[i]) << i;
        for (std::size_t i = stored; i < area.size(); ++i) ASSERT_EQ(area[i], 0x11) << i;
        EXPECT_EQ(engine.lastReply().text.size(), 255u);
        EXPECT_EQ(engine.lastReply().length(), stored);
        EXPECT_EQ(memo10.size(), 255u * 3);
        EXPECT_EQ(memo10.substr(0, 9), "00 01 02 ");
        EXPECT_EQ(memo10.substr(254 * 3), "FE ");
        // The send area before the receive area stays untouched.
        EXPECT_EQ(engine.workBuffer()[Engine::kSendAreaOffset], 'Q');
        clock.advance(300ms);
    }
}

TEST_F(EngineTest, AZeroByteInATextReplyIsKeptForTheParseButEndsTheDisplay) {
    engine.sendText("QQQ#QX#", RequestCode{202}, TimeoutKind{2});
    // The length 7 keeps the embedded zero, which a plain literal would end the view at.
    reply(std::string_view("QX\0MD:2", 7));
    clock.advance(600ms);
    EXPECT_EQ(memo10, "QX");
    EXPECT_EQ(engine.lastReply().text, std::string_view("QX\0MD:2", 7));
    // The parse gets all seven bytes, so "202:" plus the text is 11 characters.
    EXPECT_EQ(parsed, std::vector<std::string>{std::string("202:QX\0MD:2", 11)});
}

// The throw comes before `after = true`, so the rest of the parse never runs. The engine shows the
// error text with a full stop added, and code 999 stays pending.
TEST_F(EngineTest, AConversionErrorInAParseIsShownWithAFullStopAndStopsIt) {
    bool after = false;
    engine.registerRequest(RequestCode{999},
                           {ShowForm::Text,
                            [&](const Reply&) {
                                throw UserError("'x' is not a valid integer value");
                                after = true;
                            },
                            AfterParse::StaysPending});
    engine.sendText("QQQ#QQ0#", RequestCode{999}, TimeoutKind{2});
    reply("x");
    clock.advance(600ms);
    EXPECT_EQ(messages.shown, std::vector<std::string>{"'x' is not a valid integer value."});
    EXPECT_FALSE(after);
    EXPECT_EQ(code(), 999);
}

// With the port closed, the command is still shown and timer3 is still armed, so the kind 1
// time-out arrives at 3000.
TEST_F(EngineTest, ClosedPortShowsTheCommandWritesNothingAndTimesOut) {
    port.opened = false;
    engine.sendText("QQQ#QV#", RequestCode{201}, TimeoutKind{1});
    EXPECT_EQ(edit8, "QQQ#QV#");
    EXPECT_TRUE(port.writes.empty());
    clock.advance(3000ms);
    EXPECT_EQ(messages.shown, std::vector<std::string>{"Connection Timeout!"});
}

// The handler calls stopAutoClose itself. Re-arming at 1500 does not push the close past 2000, and
// the handler runs once in 7 s.
TEST_F(EngineTest, Timer4RunsTheAutoCloseOnce) {
    int closes = 0;
    engine.setAutoCloseHandler([&] {
        engine.stopAutoClose();
        ++closes;
    });
    engine.armAutoClose();
    clock.advance(1500ms);
    engine.armAutoClose();  // a second baud command does not postpone it
    clock.advance(500ms);
    EXPECT_EQ(closes, 1);
    clock.advance(5000ms);
    EXPECT_EQ(closes, 1);
}

// abandonRequest runs at 100 ms, between the block's arrival and its handling at 300. It zeroes
// code and kind and disarms the parse, the time-out and the automatic close armed earlier.
TEST_F(EngineTest, AnAbandonedRequestEndsWithoutATimeoutOrAParse) {
    // The adapter is pulled out while a query waits and its reply is half handled: the block
    // that came is still shown, but nothing parses it, no time-out and no automatic close follow.
    int closes = 0;
    engine.setAutoCloseHandler([&] { ++closes; });
    engine.armAutoClose();
    engine.sendText("QQQ#QX#", RequestCode{202}, TimeoutKind{2});
    reply("QX BA1:31");
    clock.advance(100ms);
    engine.abandonRequest();
    EXPECT_EQ(code(), 0);
    EXPECT_EQ(kind(), 0);
    clock.advance(10000ms);
    EXPECT_EQ(memo10, "QX BA1:31");
    EXPECT_TRUE(parsed.empty());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(closes, 0);
}

// Both registrations throw, and the empty registration they carry must not replace the existing
// one for 202.
TEST_F(EngineTest, ACodeIsRegisteredOnceAndZeroNever) {
    EXPECT_THROW(engine.registerRequest(RequestCode{202}, {}), std::logic_error);
    EXPECT_THROW(engine.registerRequest(RequestCode::None, {}), std::logic_error);
    // The first registration still holds.
    engine.sendText("QQQ#QX#", RequestCode{202}, TimeoutKind::Query);
    reply("QX");
    clock.advance(600ms);
    EXPECT_EQ(parsed, std::vector<std::string>{"202:QX"});
}

// Trace: the reply is shown at 300, and the second frame re-arms timer3 at that same moment. Code
// 100 ends after its parse at 600, which clears code and kind and turns timer3 off, so no message
// comes in the next 5 s.
TEST_F(EngineTest, AParseThatEndsTheRequestStopsATimeoutArmedBeforeIt) {
    // A second identification sent between the reply and its parse: the parse ends the request,
    // so no time-out follows for it.
    engine.sendHartFrame(kHartFrame, RequestCode{100});
    reply("x");
    clock.advance(300ms);
    engine.sendHartFrame(kHartFrame, RequestCode{100});
    clock.advance(300ms);
    EXPECT_EQ(parsed, std::vector<std::string>{"100:x"});
    EXPECT_EQ(code(), 0);
    EXPECT_EQ(kind(), 0);
    EXPECT_FALSE(engine.timer3().isEnabled());
    clock.advance(5000ms);
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace kt730
