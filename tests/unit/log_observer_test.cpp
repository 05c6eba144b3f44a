// What the engine tells the link's observers, and when: the bytes it writes (and whether they went
// out), each block as it arrives, each request that starts to wait, each time-out before its
// message. Observers change nothing the engine does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/engine.h"
#include "link/link_observer.h"
#include "link/manual_clock.h"
#include "support/fake_port.h"

namespace kt730 {
namespace {

using namespace std::chrono_literals;
using testing::FakePort;
using testing::RecordingMessages;

constexpr RequestCode kConnectionCheck{201};
constexpr RequestCode kSystemQuery{202};

// Each notice as a short line, in order, with the messages shown so far interleaved.
class NoticeRecorder : public LinkObserver {
  public:
    explicit NoticeRecorder(const RecordingMessages& messages) : messages_(messages) {}
    void bytesWritten(std::span<const std::uint8_t> bytes, bool written) override {
        add((written ? "written " : "not written ") + std::string(bytes.begin(), bytes.end()));
    }
    void blockReceived(std::span<const std::uint8_t> block) override {
        add("block " + std::string(block.begin(), block.end()));
    }
    void requestPending(RequestCode code, TimeoutKind kind) override {
        add("pending " + std::to_string(static_cast<int>(code)) + "/" +
            std::to_string(static_cast<int>(kind)));
    }
    void timedOut(RequestCode code, TimeoutKind kind) override {
        add("timed out " + std::to_string(static_cast<int>(code)) + "/" +
            std::to_string(static_cast<int>(kind)));
    }
    std::vector<std::string> notices;

  private:
    void add(std::string notice) {
        notices.push_back(std::move(notice) + " (messages " +
                          std::to_string(messages_.shown.size()) + ")");
    }
    const RecordingMessages& messages_;
};

class LinkObserverTest : public ::testing::Test {
  protected:
    LinkObserverTest()
        : engine(clock, port, messages,
                 EngineView{[this](std::string_view t) { edit8 = std::string(t); },
                            [this](std::string_view t) { memo10 = std::string(t); },
                            [](std::string_view) {}}) {
        port.opened = true;
        engine.registerRequest(
            kConnectionCheck,
            {ShowForm::Text, [this](const Reply&) { ++parses; }, AfterParse::Ends});
        engine.registerRequest(kSystemQuery, {ShowForm::Text, [this](const Reply&) { ++parses; },
                                              AfterParse::StaysPending});
        engine.observers().add(recorder);
    }

    ManualClock clock;
    FakePort port;
    RecordingMessages messages;
    Engine engine;
    NoticeRecorder recorder{messages};
    std::string edit8;
    std::string memo10;
    int parses = 0;
};

TEST_F(LinkObserverTest, QueryReplyAndTimeOutInOrder) {
    engine.clearBuffers();
    engine.sendText("QQQ#QV#", kConnectionCheck, TimeoutKind::Connection);
    port.deliver("QV:KT730");
    // The block is reported as it arrives, before the receive step's 300 ms wait.
    EXPECT_EQ(recorder.notices.back(), "block QV:KT730 (messages 0)");
    clock.advance(600ms);
    EXPECT_EQ(parses, 1);

    engine.clearBuffers();
    engine.sendText("QQQ#QX#", kSystemQuery, TimeoutKind::Query);
    clock.advance(3000ms);

    // The time-out comes before its message.
    const std::vector<std::string> expected{
        "written QQQ#QV# (messages 0)", "pending 201/1 (messages 0)",
        "block QV:KT730 (messages 0)",  "written QQQ#QX# (messages 0)",
        "pending 202/2 (messages 0)",   "timed out 202/2 (messages 0)",
    };
    EXPECT_EQ(recorder.notices, expected);
    EXPECT_EQ(messages.shown, std::vector<std::string>{"Parameter Query Timeout!"});
    // The engine did what it does without observers: the bytes written, the fields shown.
    ASSERT_EQ(port.writes.size(), 2U);
    EXPECT_EQ(port.lastWriteText(), "QQQ#QX#");
    EXPECT_EQ(edit8, "QQQ#QX#");
    EXPECT_EQ(engine.requestCode(), kSystemQuery);
}

TEST_F(LinkObserverTest, WriteOnAClosedPortIsReportedAsNotWritten) {
    port.opened = false;
    const std::uint8_t factory[] = {'K', 'V', 'R', 'T', 'N', 'B', '#'};
    engine.showAndWrite(factory, ShowForm::Text);
    EXPECT_EQ(recorder.notices, std::vector<std::string>{"not written KVRTNB# (messages 0)"});
    EXPECT_TRUE(port.writes.empty());
    EXPECT_EQ(edit8, "KVRTNB#");
}

TEST_F(LinkObserverTest, HartFrameWaitsAndBlocksQueuedInAWaitAreEachReported) {
    const std::uint8_t frame[] = {'H', 'F'};
    engine.sendHartFrame(frame, RequestCode{100});
    port.deliver("A");
    port.deliver("B");  // arrives during the first block's wait
    EXPECT_EQ(recorder.notices,
              (std::vector<std::string>{"written HF (messages 0)", "pending 100/3 (messages 0)",
                                        "block A (messages 0)", "block B (messages 0)"}));
    clock.advance(600ms);
    EXPECT_EQ(memo10, "B");  // both handled, one after the other
}

TEST_F(LinkObserverTest, RemovedObserverHearsNoMore) {
    engine.observers().remove(recorder);
    engine.clearBuffers();
    engine.sendText("QQQ#QV#", kConnectionCheck, TimeoutKind::Connection);
    EXPECT_TRUE(recorder.notices.empty());
}

}  // namespace
}  // namespace kt730
