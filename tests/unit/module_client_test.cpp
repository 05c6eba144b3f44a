// The module client that jobs run on, on a fake port and virtual time: where a reply ends for each
// shape, time-outs with their retries, the port going away and cancel.
#include "link/module_client.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "link/hex_text.h"
#include "link/manual_clock.h"
#include "link/reply_shape.h"
#include "support/fake_port.h"

namespace kt730 {
namespace {

using namespace std::chrono_literals;
using testing::FakePort;

// Reads two-digit hex pairs and skips blanks. The loop needs two characters left, so a lone
// trailing digit is dropped; std::stoi throws on a pair that is not hex.
std::string fromHex(std::string_view pairs) {
    std::string out;
    for (std::size_t i = 0; i + 1 < pairs.size();) {
        if (pairs[i] == ' ') {
            ++i;
            continue;
        }
        out += static_cast<char>(std::stoi(std::string(pairs.substr(i, 2)), nullptr, 16));
        i += 2;
    }
    return out;
}

// Copies each character as one byte, so zero bytes inside a std::string come through.
std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// A short HART reply to command 0 with two data bytes: 06 ^ 80 ^ 00 ^ 02 ^ 00 ^ 00 = 84.
const std::string kHartReply = fromHex("FF FF 06 80 00 02 00 00 84");
const std::string kHartRequest = fromHex("FF FF FF FF FF 02 80 00 00 82");
// A Modbus read of one register from slave 1, and its reply holding 0x002A.
const std::string kModbusRequest = fromHex("01 03 00 00 00 01 84 0A");
const std::string kModbusReply = fromHex("01 03 02 00 2A 39 9B");

// Records what the client tells its observer.
struct Watcher : LinkObserver {
    // The bool argument is ignored; each write is kept as one entry.
    void bytesWritten(std::span<const std::uint8_t> bytes, bool) override {
        written.emplace_back(bytes.begin(), bytes.end());
    }
    // Each block the client hands to its observer is kept whole, so a test can check that a reply
    // that came in pieces reaches the log joined.
    void blockReceived(std::span<const std::uint8_t> block) override {
        received.emplace_back(block.begin(), block.end());
    }
    void eventNoted(std::string_view text) override { notes.emplace_back(text); }
    std::vector<std::string> written, received, notes;
};

// One scripted event at an absolute virtual time in milliseconds. bytes is used only by Deliver.
struct Step {
    int atMs;
    enum class Do { Deliver, PullOut, Cancel } what;
    std::string bytes;
};

// One row of the exchange table: the outcome, the reply text, the number of tries, and the virtual
// time of the result in milliseconds after the submit at time zero.
struct Case {
    const char* name;
    ModuleRequest request;
    std::vector<Step> steps;
    ExchangeOutcome outcome;
    std::string reply;
    int attempts;
    int resultAtMs;
    const char* noteHolds = "";  // a note of the observer holds this, when not empty
    const char* problem = "";    // the result's problem (a text reply that could not be taken)
    // How the exchange on the line ended, where the row says (a cancelled one keeps it).
    std::optional<ExchangeOutcome> exchanged = std::nullopt;
};

// A text query. The marker, when given, is where a reply starts: in the rows, noise in an earlier
// burst is skipped, while a burst that completes the marker is kept whole.
ModuleRequest text(std::string_view command, std::string_view marker = {}) {
    return ModuleRequest::text(command, RequestKind::TextQuery, marker);
}
ModuleRequest hart() {
    return ModuleRequest::frame(bytesOf(kHartRequest), RequestKind::HartPassThrough);
}
ModuleRequest modbus() {
    return ModuleRequest::frame(bytesOf(kModbusRequest), RequestKind::ModbusRead);
}
// Set commands built here have no retry, so a cancelled or unanswered one is tried once.
ModuleRequest set(std::string_view command) {
    ModuleRequest r = ModuleRequest::text(command, RequestKind::SetCommand);
    r.retries = 0;
    return r;
}
// Takes the request by value and returns the copy with its retries cleared.
ModuleRequest noRetry(ModuleRequest r) {
    r.retries = 0;
    return r;
}
// A text query whose reader holds all once the reply holds "END", and cannot take it before.
ModuleRequest ending(std::string_view marker = "QX") {
    // The marker goes to the query. With "QQ", a reply that never holds "QQ" ends garbled at the
    // 1500 ms text time-out, not timed out.
    ModuleRequest r = text("QQQ#QX#", marker);
    r.reader = [](std::string_view reply) {
        TextReading reading;
        // whole tells the client that the reply is complete at once. When it stays false on every
        // try, problem becomes the result's problem.
        reading.whole = reply.find("END") != std::string_view::npos;
        if (!reading.whole) reading.problem = "cut short before END";
        return reading;
    };
    return r;
}

using Do = Step::Do;

// Text replies with no reader, or whose reader cannot tell their end yet, end after the module's
// 100 ms of quiet; time-outs: text 1500 ms, HART 3000 ms, Modbus 1000 ms.
const Case kCases[] = {
    {"text reply in one block ends at the quiet time",
     text("QQQ#QV#"),
     {{30, Do::Deliver, "QV:KT730"}},
     ExchangeOutcome::Replied,
     "QV:KT730",
     1,
     130},
    {"text reply in two pieces is joined",
     text("QQQ#QX#"),
     {{30, Do::Deliver, "QX:BA1"}, {45, Do::Deliver, ":30"}},
     ExchangeOutcome::Replied,
     "QX:BA1:30",
     1,
     145},
    {"a pause of 99 ms inside a reply does not cut it",
     text("QQQ#QV#", "QV:"),
     {{30, Do::Deliver, "QV:KT730-T"}, {129, Do::Deliver, "-B-2,V1.00"}},
     ExchangeOutcome::Replied,
     "QV:KT730-T-B-2,V1.00",
     1,
     229},
    {"noise before a text reply's marker, then quiet, is skipped",
     text("QQQ#QX#", "QX"),
     {{10, Do::Deliver, "\x13\x7e"}, {160, Do::Deliver, "QX:BA1:30"}},
     ExchangeOutcome::Replied,
     "QX:BA1:30",
     1,
     260,
     "skipped 2 bytes before the reply"},
    {"a marker split across pieces starts the reply with its whole burst",
     text("QQQ#QX#", "QX:"),
     {{10, Do::Deliver, "zzQ"}, {12, Do::Deliver, "X:1"}},
     ExchangeOutcome::Replied,
     "zzQX:1",
     1,
     112},
    {"a reply whose reader holds all ends at once, with no quiet",
     ending(),
     {{30, Do::Deliver, "QX:1 "}, {60, Do::Deliver, "2 END"}},
     ExchangeOutcome::Replied,
     "QX:1 2 END",
     1,
     60},
    {"a reply its reader cannot take is cut short: tried again, and the whole one taken",
     ending(),
     {{30, Do::Deliver, "QX:1 "}, {150, Do::Deliver, "QX:1 2 END"}},
     ExchangeOutcome::Replied,
     "QX:1 2 END",
     2,
     150,
     "garbled reply to QQQ#QX#: cut short before END (text query, try 1 of 2); trying again"},
    {"a reply cut short on every try is garbled, never taken",
     ending(),
     {{30, Do::Deliver, "QX:1 "}, {250, Do::Deliver, "QX:1 2"}},
     ExchangeOutcome::Garbled,
     "QX:1 2",
     2,
     350,
     "",
     "cut short before END"},
    {"bytes that never hold the marker are a reply that could not be read, not a time-out",
     noRetry(ending("QQ")),
     {{30, Do::Deliver, "Q Q3:HART"}},
     ExchangeOutcome::Garbled,
     "Q Q3:HART",
     1,
     1500,
     "",
     "it holds no \"QQ\""},
    {"HART frame in one block ends at its check byte, with no wait",
     hart(),
     {{200, Do::Deliver, kHartReply}},
     ExchangeOutcome::Replied,
     kHartReply,
     1,
     200},
    {"HART frame in two blocks ends at the second",
     hart(),
     {{200, Do::Deliver, kHartReply.substr(0, 4)}, {230, Do::Deliver, kHartReply.substr(4)}},
     ExchangeOutcome::Replied,
     kHartReply,
     1,
     230},
    {"garbage before a HART frame is skipped",
     hart(),
     {{100, Do::Deliver, "\x11\x22" + kHartReply}},
     ExchangeOutcome::Replied,
     kHartReply,
     1,
     100,
     "skipped 2 bytes"},
    {"Modbus frame ends at its CRC",
     modbus(),
     {{15, Do::Deliver, kModbusReply}},
     ExchangeOutcome::Replied,
     kModbusReply,
     1,
     15},
    {"garbage holding the slave address before a Modbus frame",
     modbus(),
     {{15, Do::Deliver, fromHex("01 07 01") + kModbusReply}},
     ExchangeOutcome::Replied,
     kModbusReply,
     1,
     15},
    {"a Modbus exception is a complete reply",
     modbus(),
     {{15, Do::Deliver, fromHex("01 83 02 C0 F1")}},
     ExchangeOutcome::Replied,
     fromHex("01 83 02 C0 F1"),
     1,
     15},
    {"a frame that never completes times out on each try",
     hart(),
     {{100, Do::Deliver, kHartReply.substr(0, 6)}},
     ExchangeOutcome::TimedOut,
     "",
     2,
     6000,
     "time-out: no reply to HART pass-through (HART pass-through, try 1 of 2); trying again"},
    {"a time-out is retried, then answered",
     modbus(),
     {{1200, Do::Deliver, kModbusReply}},
     ExchangeOutcome::Replied,
     kModbusReply,
     2,
     1200},
    {"a time-out retried and failing", modbus(), {}, ExchangeOutcome::TimedOut, "", 2, 2000},
    {"no retry when none is asked for",
     noRetry(modbus()),
     {},
     ExchangeOutcome::TimedOut,
     "",
     1,
     1000},
    {"a bad check byte is garbled after the retries",
     noRetry(hart()),
     {{100, Do::Deliver, fromHex("FF FF 06 80 00 02 00 00 85")}},
     ExchangeOutcome::Garbled,
     fromHex("FF FF 06 80 00 02 00 00 85"),
     1,
     100},
    {"a bad CRC is tried again and the second answer counts",
     modbus(),
     {{15, Do::Deliver, fromHex("01 03 02 00 2A 39 9C")}, {40, Do::Deliver, kModbusReply}},
     ExchangeOutcome::Replied,
     kModbusReply,
     2,
     40},
    {"the port going away mid-request",
     hart(),
     {{100, Do::PullOut, ""}},
     ExchangeOutcome::PortGone,
     "",
     1,
     100},
    {"cancel in flight waits for the reply, then ends cancelled with no retry",
     modbus(),
     {{5, Do::Cancel, ""}, {15, Do::Deliver, kModbusReply}},
     ExchangeOutcome::Cancelled,
     kModbusReply,
     1,
     15,
     "",
     "",
     ExchangeOutcome::Replied},
    {"cancel in flight with no reply ends at the time-out, with no retry",
     modbus(),
     {{5, Do::Cancel, ""}},
     ExchangeOutcome::Cancelled,
     "",
     1,
     1000,
     "",
     "",
     ExchangeOutcome::TimedOut},
    {"a set command cancelled on the line keeps its answer, whole after the quiet",
     set("QQS#MD:1#"),
     {{5, Do::Cancel, ""}, {30, Do::Deliver, "OK"}, {90, Do::Deliver, " MD"}},
     ExchangeOutcome::Cancelled,
     "OK MD",
     1,
     190,
     "",
     "",
     ExchangeOutcome::Replied},
    {"a set command cancelled on the line and refused keeps the refusal",
     set("QQS#MD:9#"),
     {{5, Do::Cancel, ""}, {30, Do::Deliver, "ERR"}},
     ExchangeOutcome::Cancelled,
     "ERR",
     1,
     130,
     "",
     "",
     ExchangeOutcome::Replied},
    {"a set command cancelled on the line and never answered waits out its time-out",
     set("QQS#MD:1#"),
     {{5, Do::Cancel, ""}},
     ExchangeOutcome::Cancelled,
     "",
     1,
     3000,
     "",
     "",
     ExchangeOutcome::TimedOut},
};

class ModuleClientCases : public ::testing::TestWithParam<Case> {};

// Worked from the table: a quiet-ended reply finishes 100 ms after its last byte, 30 + 100 = 130.
// A Modbus read with no answer ends at 2000, two tries of 1000 ms. A HART frame that never
// completes ends at 6000, two tries of 3000 ms. A reply its reader never takes ends garbled at 250
// + 100 = 350.
TEST_P(ModuleClientCases, EndsAsTheReplyAndTheClockSay) {
    const Case& c = GetParam();
    ManualClock clock;
    FakePort port;
    port.opened = true;
    Watcher watcher;
    // The client runs at 9600 baud with the Watcher as its observer, and it takes the port into
    // raw reading at once.
    ModuleClient client(clock, port, &watcher, 9600);
    ASSERT_TRUE(port.rawReading());

    std::optional<ExchangeResult> result;
    Millis resultAt{-1};
    // The callback stamps the clock, so resultAt records when the result was given; the test
    // compares it with the result's own elapsed time.
    client.submit(c.request, [&](const ExchangeResult& r) {
        result = r;
        resultAt = clock.now();
    });
    // The first try is written inside submit(), with no clock turn.
    ASSERT_EQ(port.writes.size(), 1u) << "the request goes out at once";
    EXPECT_EQ(port.writes[0], c.request.bytes);
    for (const Step& step : c.steps) {
        // Steps are at absolute times, so the advance is the gap from now; a row must list its
        // steps in rising time.
        clock.advance(Millis{step.atMs} - clock.now());
        switch (step.what) {
            case Do::Deliver:
                port.deliver(step.bytes);
                break;
            case Do::PullOut:
                // Marks the fake port closed and then tells the client; the row expects PortGone
                // at that instant, with no further try.
                port.opened = false;
                client.portGone();
                break;
            case Do::Cancel:
                client.cancel();
                break;
        }
    }
    // Ten virtual seconds is past the longest ending in the table, two HART tries of 3000 ms, so
    // every pending time-out and quiet wait has fired before the checks.
    clock.advance(10s);

    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->outcome, c.outcome) << outcomeName(result->outcome);
    // A timed-out result's text is not compared.
    if (c.outcome != ExchangeOutcome::TimedOut) {
        EXPECT_EQ(std::string(result->text()), c.reply);
    }
    EXPECT_EQ(result->attempts, c.attempts);
    EXPECT_EQ(resultAt, Millis{c.resultAtMs});
    EXPECT_EQ(result->elapsed, Millis{c.resultAtMs});
    // Each try writes the request again, so the number of writes must equal attempts.
    EXPECT_EQ(port.writes.size(), static_cast<std::size_t>(c.attempts));
    EXPECT_FALSE(client.busy());
    // Notes are matched by substring, and any note may hold the text.
    if (*c.noteHolds != '\0') {
        bool found = false;
        for (const std::string& n : watcher.notes) found = found || n.find(c.noteHolds) != n.npos;
        EXPECT_TRUE(found) << "no note holds '" << c.noteHolds << "'";
    }
    EXPECT_EQ(result->problem, c.problem);
    if (c.exchanged) {
        EXPECT_EQ(result->exchanged, *c.exchanged) << outcomeName(result->exchanged);
    }
    // The observer's last block must be the joined reply, such as "QX:BA1:30" from two pieces, not
    // the last piece alone.
    if (c.outcome == ExchangeOutcome::Replied) {
        ASSERT_FALSE(watcher.received.empty());
        EXPECT_EQ(watcher.received.back(), c.reply) << "the log gets the joined reply";
    }
}

// Test parameter names may hold only letters, digits and underscores, so every other character of
// the row's name becomes '_'.
std::string caseName(const ::testing::TestParamInfo<Case>& row) {
    std::string name;
    for (const char ch : std::string(row.param.name)) {
        name += std::isalnum(static_cast<unsigned char>(ch)) != 0 ? ch : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Exchanges, ModuleClientCases, ::testing::ValuesIn(kCases), caseName);

// client is declared after clock and port, so it is built after them. The constructor body opens
// the fake port after the client exists, but before any test submits.
class ModuleClientQueue : public ::testing::Test {
  protected:
    ModuleClientQueue() { port.opened = true; }
    ManualClock clock;
    FakePort port;
    std::vector<std::string> order;
    ModuleClient client{clock, port, nullptr, 9600};

    // Each result appends "name:outcome" to order, so a test checks both which requests ended and
    // in what order.
    ModuleClient::Done record(std::string name) {
        return [this, name](const ExchangeResult& r) {
            order.push_back(name + ":" + std::string(outcomeName(r.outcome)));
        };
    }
};

// One request at a time: the second goes out when the first reply is complete, not before.
TEST_F(ModuleClientQueue, SendsTheNextRequestWhenTheReplyIsComplete) {
    // Timeline: the Modbus reply at 12 ms ends on its CRC and the text query goes out at once.
    // "QV:1", also at 12 ms, is whole only after 100 ms of quiet, at 112, so at 111 only "a" has
    // ended.
    client.submit(modbus(), record("a"));
    client.submit(text("QQQ#QV#"), record("b"));
    ASSERT_EQ(port.writes.size(), 1u);
    clock.advance(12ms);
    port.deliver(kModbusReply);
    ASSERT_EQ(port.writes.size(), 2u) << "no wait after a frame's last byte";
    EXPECT_EQ(port.lastWriteText(), "QQQ#QV#");
    port.deliver("QV:1");
    clock.advance(99ms);
    EXPECT_EQ(order, std::vector<std::string>{"a:replied"});
    clock.advance(1ms);
    EXPECT_EQ(order, (std::vector<std::string>{"a:replied", "b:replied"}));
}

// A set command's answer is known only by the quiet after it: the command goes out on a line that
// has been quiet for 100 ms, and the next request only 100 ms after its answer, so that neither
// answers nor requests run into each other.
TEST_F(ModuleClientQueue, ASetCommandGoesOutOnAQuietLineAndItsAnswerEndsInQuiet) {
    // Timeline: the query's reader finds "END" at 30 ms, so the query ends at once. The set
    // command then waits for 100 ms of quiet; the stray "\r\n" at 90 restarts the wait, so it goes
    // out at 190, not 130. Its answer, "OK" at 220 and " MD" at 280, is whole at 380, when the
    // third request goes out.
    client.submit(ending(), record("query"));
    client.submit(ModuleRequest::text("QQS#MD:1#", RequestKind::SetCommand), record("set"));
    client.submit(ModuleRequest::text("QQS#MD:2#", RequestKind::SetCommand), record("next"));
    clock.advance(30ms);
    port.deliver("QX:END");
    // The zero advance gives the client a clock turn before order is checked.
    clock.advance(0ms);
    EXPECT_EQ(order, std::vector<std::string>{"query:replied"}) << "whole by its reader";
    ASSERT_EQ(port.writes.size(), 1u) << "the set command waits for a quiet line";
    clock.advance(60ms);
    port.deliver("\r\n");  // the rest of the query's reply
    clock.advance(99ms);
    EXPECT_EQ(port.writes.size(), 1u) << "quiet for 99 ms only";
    clock.advance(1ms);
    ASSERT_EQ(port.writes.size(), 2u);
    EXPECT_EQ(port.lastWriteText(), "QQS#MD:1#");
    clock.advance(30ms);
    port.deliver("OK");
    clock.advance(60ms);
    port.deliver(" MD");
    clock.advance(99ms);
    EXPECT_EQ(port.writes.size(), 2u) << "the answer is not whole before 100 ms of quiet";
    clock.advance(1ms);
    ASSERT_EQ(port.writes.size(), 3u);
    EXPECT_EQ(port.lastWriteText(), "QQS#MD:2#");
    clock.advance(0ms);
    EXPECT_EQ(order, (std::vector<std::string>{"query:replied", "set:replied"}));
}

// cancel() comes while the set command still waits for a quiet line, so it ends cancelled with
// nothing written; the one write is the query's.
TEST_F(ModuleClientQueue, CancelEndsASetCommandWaitingForQuietWithoutSendingIt) {
    client.submit(ending(), record("query"));
    client.submit(ModuleRequest::text("QQS#MD:1#", RequestKind::SetCommand), record("set"));
    port.deliver("QX:END");
    client.cancel();
    clock.advance(200ms);
    EXPECT_EQ(order, (std::vector<std::string>{"query:replied", "set:cancelled"}));
    EXPECT_EQ(port.writes.size(), 1u);
    EXPECT_FALSE(client.busy());
}

// The answer of a set command cancelled on the line is awaited to its end, so the request that
// comes next (another job's) goes out on a quiet line and gets its own reply only.
TEST_F(ModuleClientQueue, ACancelledSetCommandsAnswerIsNeverTheNextRequestsReply) {
    // Timeline: the set command goes out at 0 and is cancelled at 5. "OK" at 30 and " MD" at 110
    // form one answer, whole at 210. The query submitted at 50 goes out only then, so " MD" cannot
    // land in its reply.
    std::optional<ExchangeResult> cancelled;
    client.submit(set("QQS#MD:1#"), [&](const ExchangeResult& r) { cancelled = r; });
    clock.advance(5ms);
    client.cancel();
    clock.advance(25ms);
    port.deliver("OK");
    clock.advance(20ms);
    std::optional<ExchangeResult> next;
    client.submit(text("QQQ#QV#"), [&](const ExchangeResult& r) { next = r; });
    clock.advance(60ms);
    port.deliver(" MD");
    clock.advance(99ms);
    EXPECT_EQ(port.writes.size(), 1u) << "the answer is not whole before 100 ms of quiet";
    EXPECT_FALSE(cancelled.has_value());
    clock.advance(1ms);
    ASSERT_TRUE(cancelled.has_value());
    EXPECT_EQ(cancelled->outcome, ExchangeOutcome::Cancelled);
    EXPECT_EQ(cancelled->exchanged, ExchangeOutcome::Replied);
    EXPECT_EQ(std::string(cancelled->text()), "OK MD");
    ASSERT_EQ(port.writes.size(), 2u);
    EXPECT_EQ(port.lastWriteText(), "QQQ#QV#");
    port.deliver("QV:1");
    clock.advance(100ms);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->outcome, ExchangeOutcome::Replied);
    EXPECT_EQ(std::string(next->text()), "QV:1");
}

// A set command still waiting for a quiet line when cancelled never went out, and says so.
TEST_F(ModuleClientQueue, ASetCommandCancelledBeforeItWentOutSaysSo) {
    // attempts 0 and exchanged Cancelled mark a set command that never reached the line. One
    // cancelled while on the line keeps in exchanged how its answer ended.
    std::optional<ExchangeResult> result;
    client.submit(ending(), record("query"));
    client.submit(set("QQS#MD:1#"), [&](const ExchangeResult& r) { result = r; });
    port.deliver("QX:END");
    client.cancel();
    clock.advance(200ms);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->outcome, ExchangeOutcome::Cancelled);
    EXPECT_EQ(result->exchanged, ExchangeOutcome::Cancelled);
    EXPECT_EQ(result->attempts, 0);
}

// cancel() ends the queued b and c on the next clock turn, but a, already written, stays in flight
// until its reply. Only then does a end cancelled, busy() turn false and the idle handler run.
TEST_F(ModuleClientQueue, CancelEndsQueuedRequestsAtOnceAndWritesNothingMore) {
    bool idle = false;
    client.setIdleHandler([&] { idle = true; });
    client.submit(modbus(), record("a"));
    client.submit(modbus(), record("b"));
    client.submit(modbus(), record("c"));
    client.cancel();
    clock.advance(0ms);
    EXPECT_EQ(order, (std::vector<std::string>{"b:cancelled", "c:cancelled"}));
    EXPECT_TRUE(client.busy()) << "the first is still on the line";
    port.deliver(kModbusReply);
    clock.advance(0ms);
    EXPECT_EQ(order.back(), "a:cancelled");
    EXPECT_EQ(port.writes.size(), 1u);
    EXPECT_FALSE(client.busy());
    EXPECT_TRUE(idle);
}

// With the port closed nothing is written, and each request ends as gone on the clock turn after
// submit().
TEST_F(ModuleClientQueue, AClosedPortEndsEveryRequestAsGoneWithoutWriting) {
    port.opened = false;
    client.submit(modbus(), record("a"));
    client.submit(hart(), record("b"));
    EXPECT_TRUE(order.empty()) << "results never arrive inside submit()";
    clock.advance(0ms);
    EXPECT_EQ(order, (std::vector<std::string>{"a:the port went away", "b:the port went away"}));
    EXPECT_TRUE(port.writes.empty());
}

TEST_F(ModuleClientQueue, BytesThatNoRequestAwaitsAreDropped) {
    // A second client with a Watcher is built on the fixture's port. Its note counts the four
    // bytes of "late" as unawaited, and the request submitted afterwards gets only its own "QV:1".
    Watcher watcher;
    ModuleClient watched(clock, port, &watcher, 9600);
    port.deliver("late");
    ASSERT_EQ(watcher.notes.size(), 1u);
    EXPECT_NE(watcher.notes[0].find("ignored 4 bytes that no request awaits"), std::string::npos);
    watched.submit(text("QQQ#QV#"), record("a"));
    port.deliver("QV:1");
    clock.advance(100ms);
    EXPECT_EQ(order, std::vector<std::string>{"a:replied"});
}

TEST_F(ModuleClientQueue, EndingTheClientGivesTheLineBackToTheWindow) {
    {
        // Building a client puts the port into raw reading, and the destructor at the end of the
        // block gives it back.
        ModuleClient scoped(clock, port, nullptr, 9600);
        EXPECT_TRUE(port.rawReading());
    }
    EXPECT_FALSE(port.rawReading());
}

// Lending the line to the window's engine: the exchange in flight ends first, with no retry
// after a time-out; meanwhile the port's bytes are not the client's and queued requests wait.
TEST_F(ModuleClientQueue, LendsTheLineAfterTheExchangeInFlightAndTakesItBack) {
    // Timeline: lendLine() comes while the Modbus read is in flight. At its 1000 ms time-out the
    // read ends after one try, the lend callback runs and the port leaves raw reading. The queued
    // text query stays unwritten until takeLineBack(), which writes it at once.
    bool lent = false;
    client.submit(modbus(), record("a"));
    client.submit(text("QQQ#QV#"), record("b"));
    client.lendLine([&] { lent = true; });
    clock.advance(1001ms);  // the Modbus read times out: no second try while a lender waits
    EXPECT_EQ(order, std::vector<std::string>{"a:no reply in time"});
    EXPECT_TRUE(lent);
    EXPECT_TRUE(client.lineLent());
    EXPECT_FALSE(port.rawReading());
    EXPECT_EQ(port.writes.size(), 1u) << "the queued request waits while the line is lent";

    client.takeLineBack();
    EXPECT_TRUE(port.rawReading());
    ASSERT_EQ(port.writes.size(), 2u);
    EXPECT_EQ(port.lastWriteText(), "QQQ#QV#");
    port.deliver("QV:1");
    clock.advance(100ms);
    EXPECT_EQ(order.back(), "b:replied");

    // With nothing in flight the line is lent at once, though never inside the call.
    lent = false;
    // Nothing is in flight now, yet the callback still waits for the zero clock turn.
    client.lendLine([&] { lent = true; });
    EXPECT_FALSE(lent);
    clock.advance(0ms);
    EXPECT_TRUE(lent);
    client.takeLineBack();
}

// The quiet time stays 100 ms from 1200 to 115200 baud, so it does not follow the character time.
TEST(ReplyShape, QuietTimeIsTheModulesHundredMilliseconds) {
    EXPECT_EQ(textQuietTime(1200), 100ms);  // four characters take 36.7 ms
    EXPECT_EQ(textQuietTime(9600), 100ms);
    EXPECT_EQ(textQuietTime(115200), 100ms);
    // charactersTime rounds up to whole milliseconds: 110 bits at 9600 baud is about 11.46 ms,
    // given as 12.
    EXPECT_EQ(charactersTime(10, 9600), 12ms);  // 110 bits: 11.5 ms
}

// Each row gives the scan's state with its start and end indices; for a complete frame, end is one
// past the check byte. In the incomplete rows, start passes bytes that cannot begin a reply: the
// leading 00 gives 1, a request frame's delimiter passes all six bytes, and a frame with no FF
// before its delimiter passes all five. A count past the bytes so far leaves start at 0.
TEST(ReplyShape, HartFramesByTheirDelimiter) {
    struct Row {
        const char* name;
        std::string bytes;
        ReplyScan::State state;
        std::size_t start, end;
    } const rows[] = {
        {"short reply", kHartReply, ReplyScan::State::Complete, 0, 9},
        // Long address: 86, five address bytes, command 03, count 00, check 86^01^02^03^04^05^03^00
        // = 84.
        {"long reply", fromHex("FF 86 01 02 03 04 05 03 00 84"), ReplyScan::State::Complete, 0, 10},
        {"preamble with no delimiter yet", fromHex("00 FF FF"), ReplyScan::State::Incomplete, 1, 0},
        {"a request frame is not a reply", fromHex("FF 02 80 00 00 82"),
         ReplyScan::State::Incomplete, 6, 0},
        {"no preamble is no reply", fromHex("06 80 00 00 86"), ReplyScan::State::Incomplete, 5, 0},
        {"a byte count past the bytes so far", fromHex("FF 06 80 00 05 00"),
         ReplyScan::State::Incomplete, 0, 0},
    };
    for (const Row& r : rows) {
        const auto bytes = bytesOf(r.bytes);
        const ReplyScan scan = scanHartReply(bytes);
        EXPECT_EQ(scan.state, r.state) << r.name;
        EXPECT_EQ(scan.start, r.start) << r.name;
        EXPECT_EQ(scan.end, r.end) << r.name;
    }
}

}  // namespace
}  // namespace kt730
