// A named set or factory command and the module's answer to it: the link's observers pair the
// command's write with the block that follows, or with the set time-out, and say so after the
// block or the time-out itself. Anything written in between, or the port's close, ends the wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/command_text.h"
#include "link/engine.h"
#include "link/link_observer.h"
#include "link/manual_clock.h"
#include "log/set_report.h"
#include "support/fake_port.h"

namespace kt730 {
namespace {

using namespace std::chrono_literals;
using testing::FakePort;
using testing::RecordingMessages;

constexpr RequestCode kSystemQuery{202};

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The notices that matter here, as short lines in order.
class AnswerRecorder : public LinkObserver {
  public:
    void blockReceived(std::span<const std::uint8_t> block) override {
        notices.push_back("block " + std::string(block.begin(), block.end()));
    }
    void timedOut(RequestCode code, TimeoutKind /*kind*/) override {
        notices.push_back("timed out " + std::to_string(static_cast<int>(code)));
    }
    void setCommandAnswered(std::string_view name, std::span<const std::uint8_t> answer) override {
        notices.push_back(sessionlog::setAnsweredText(name, answer));
    }
    void setCommandUnanswered(std::string_view name, Millis waited) override {
        notices.push_back(sessionlog::setUnansweredText(name, waited));
    }
    std::vector<std::string> notices;
};

class SetAnswerTest : public ::testing::Test {
  protected:
    SetAnswerTest()
        : engine(clock, port, messages,
                 EngineView{[](std::string_view) {}, [](std::string_view) {},
                            [](std::string_view) {}}) {
        port.opened = true;
        engine.registerRequest(kSystemQuery,
                               {ShowForm::Text, [](const Reply&) {}, AfterParse::StaysPending});
        engine.observers().add(recorder);
    }

    // As the tabs' set-command path sends: named first, then sent.
    void sendSet(std::string_view name, std::string_view text) {
        engine.observers().setCommandSending(name, bytesOf(text), Engine::kReplyTimeout);
        engine.sendText(text, kSetRequest, TimeoutKind::SetOrHart);
    }
    void sendFactory(std::string_view name, std::string_view text) {
        engine.observers().setCommandSending(name, bytesOf(text), Millis{0});
        engine.showAndWrite(bytesOf(text), ShowForm::Text);
    }

    ManualClock clock;
    FakePort port;
    RecordingMessages messages;
    Engine engine;
    AnswerRecorder recorder;
};

TEST_F(SetAnswerTest, AnswerFollowsItsBlock) {
    sendSet("Set slave address", "QQS#ADR:005#");
    port.deliver("OK ADR");
    EXPECT_EQ(recorder.notices, (std::vector<std::string>{
                                    "block OK ADR",
                                    "Set slave address: the module answered 'OK ADR'",
                                }));
    // Only the first block is the answer.
    port.deliver("OK");
    clock.advance(5000ms);
    EXPECT_EQ(recorder.notices.size(), 3u);
}

TEST_F(SetAnswerTest, NonPrintableBytesAreQuotedAsTheLogShowsThem) {
    sendSet("Set polling interval", "QQS#JTM:050#");
    port.deliver(std::string("OK\r\n\0\x93", 6));
    EXPECT_EQ(recorder.notices.back(), "Set polling interval: the module answered 'OK....'");
}

TEST_F(SetAnswerTest, NoAnswerBeforeTheSetTimeOut) {
    sendSet("Set slave address", "QQS#ADR:005#");
    clock.advance(2999ms);
    EXPECT_TRUE(recorder.notices.empty());
    clock.advance(1ms);
    EXPECT_EQ(recorder.notices, (std::vector<std::string>{
                                    "timed out 200",
                                    "Set slave address: no answer in 3 s",
                                }));
    // A late block is the pending request's, no longer reported as the answer.
    port.deliver("OK ADR");
    EXPECT_EQ(recorder.notices.back(), "block OK ADR");
}

TEST_F(SetAnswerTest, AnotherWriteOrTheCloseEndsTheWait) {
    sendSet("Set slave address", "QQS#ADR:005#");
    engine.sendText("QQQ#QX#", kSystemQuery, TimeoutKind::Query);
    port.deliver("QX:ADR:005");
    clock.advance(3000ms);
    EXPECT_EQ(recorder.notices, (std::vector<std::string>{"block QX:ADR:005"}));

    recorder.notices.clear();
    sendSet("Set slave address", "QQS#ADR:005#");
    engine.observers().portClosed(CloseCause::Button);
    clock.advance(3000ms);
    EXPECT_EQ(recorder.notices, (std::vector<std::string>{"timed out 200"}));
}

TEST_F(SetAnswerTest, NamedBytesThatAreNotWrittenAreNotPaired) {
    // A command named but refused before it went out: the next write is another command's.
    engine.observers().setCommandSending("Set slave address", bytesOf("QQS#ADR:005#"),
                                         Engine::kReplyTimeout);
    engine.sendText("QQQ#QX#", kSystemQuery, TimeoutKind::Query);
    port.deliver("QX:");
    EXPECT_EQ(recorder.notices, (std::vector<std::string>{"block QX:"}));
}

TEST_F(SetAnswerTest, FactoryCommandIsAnsweredByTheNextBlockAndNeverTimesOut) {
    engine.sendText("QQQ#QX#", kSystemQuery, TimeoutKind::Query);
    sendFactory("Set production data", "KVRTNB#PCBSN:00000123,007#");
    clock.advance(3000ms);  // the query's time-out is not the factory command's
    port.deliver("OK PCBSN");
    EXPECT_EQ(recorder.notices, (std::vector<std::string>{
                                    "timed out 202",
                                    "block OK PCBSN",
                                    "Set production data: the module answered 'OK PCBSN'",
                                }));
}

TEST(SetReport, WaitInSecondsOrMilliseconds) {
    EXPECT_EQ(sessionlog::setUnansweredText("Set output A", 3000ms),
              "Set output A: no answer in 3 s");
    EXPECT_EQ(sessionlog::setUnansweredText("Set output A", 1500ms),
              "Set output A: no answer in 1500 ms");
    EXPECT_EQ(sessionlog::setAnsweredText("Set output A", {}),
              "Set output A: the module answered ''");
}

}  // namespace
}  // namespace kt730
