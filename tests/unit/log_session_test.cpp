// The session log's bound and listeners, and the recorder that turns what the link reports into
// entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/session_log.h"
#include "log/session_recorder.h"

namespace kt730::sessionlog {
namespace {

const LocalTime kTime{2024, 8, 20, 9, 30, 0, 5};
// Every entry made at kTime starts with this text: the 5 ms are padded to "005", and the trailing
// blank separates the stamp from the rest of the line.
constexpr const char* kStamp = "2024-08-20 09:30:00.005 ";

// An event entry whose text is just its number, so the kept entries show which ones were dropped;
// its line reads stamp followed by "-- n".
LogEntry numbered(std::size_t n) { return eventEntry(kTime, std::to_string(n)); }

TEST(SessionLogBound, EntryBeyondTheBoundDropsTheOldest) {
    SessionLog log;
    // The default bound is 10,000 entries, and filling it exactly drops nothing.
    ASSERT_EQ(log.bound(), 10'000U);
    for (std::size_t n = 1; n <= 10'000; ++n) log.append(numbered(n));
    EXPECT_EQ(log.size(), 10'000U);
    EXPECT_EQ(log.at(0).text, "1");
    EXPECT_EQ(log.dropped(), 0U);

    log.append(numbered(10'001));  // entry 10,001 drops entry 1
    EXPECT_EQ(log.size(), 10'000U);
    // The oldest entry goes first, so index 0 now holds entry 2 and the newest sits at the last
    // index, 9,999.
    EXPECT_EQ(log.at(0).text, "2");
    EXPECT_EQ(log.at(9'999).text, "10001");
    EXPECT_EQ(log.dropped(), 1U);
}

TEST(SessionLogBound, SmallBoundKeepsTheNewestInOrder) {
    SessionLog log(3);
    // Seven appends into a bound of three: entries 1 to 4 are dropped and 5 to 7 are kept, oldest
    // first.
    for (std::size_t n = 1; n <= 7; ++n) log.append(numbered(n));
    ASSERT_EQ(log.size(), 3U);
    EXPECT_EQ(log.text(), std::string(kStamp) + "-- 5\n" + kStamp + "-- 6\n" + kStamp + "-- 7\n");
    EXPECT_EQ(log.dropped(), 4U);

    // clear empties the log and also resets the dropped count, so later appends start afresh.
    log.clear();
    EXPECT_EQ(log.size(), 0U);
    EXPECT_EQ(log.dropped(), 0U);
    EXPECT_EQ(log.text(), "");
    log.append(numbered(8));
    EXPECT_EQ(log.text(), std::string(kStamp) + "-- 8\n");
}

TEST(SessionLogListeners, EachGetsTheSameLineAsTheLogKeeps) {
    SessionLog log(2);
    std::vector<std::string> first;
    std::vector<std::string> second;
    // Listeners receive each appended entry's line in order, including entries the bound later
    // drops.
    log.addListener([&](const std::string& line) { first.push_back(line); });
    log.addListener([&](const std::string& line) { second.push_back(line); });
    // 0x0D is not printable, so it shows as "." between the bars.
    const std::uint8_t reply[] = {'O', 'K', 0x0D};
    log.append(bytesEntry(kTime, EntryKind::Received, reply));
    log.append(numbered(2));
    log.append(numbered(3));  // drops the first from the log, not from what listeners were told

    const std::vector<std::string> expected{std::string(kStamp) + "RX 3 bytes: 4F 4B 0D |OK.|",
                                            std::string(kStamp) + "-- 2",
                                            std::string(kStamp) + "-- 3"};
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected);
}

TEST(SessionLogListeners, ListenerMayAppendALineOfItsOwn) {
    // A failing log file notes its failure in the log from inside its listener; with a bound of
    // one, that note drops the very entry being reported.
    SessionLog log(1);
    std::vector<std::string> lines;
    bool noted = false;
    // The listener is called again for its own note, and the flag keeps it from appending a note
    // for that note in turn.
    log.addListener([&](const std::string& line) {
        lines.push_back(line);
        if (!noted) {
            noted = true;
            log.append(eventEntry(kTime, "note"));
        }
    });
    log.append(numbered(1));
    EXPECT_EQ(lines, (std::vector<std::string>{std::string(kStamp) + "-- 1",
                                               std::string(kStamp) + "-- note"}));
    // Only the note is left, because the bound of one dropped entry 1 while it was still being
    // reported.
    ASSERT_EQ(log.size(), 1U);
    EXPECT_EQ(log.at(0).text, "note");
}

// What the link reports, as the recorder writes it.
TEST(SessionRecorderLines, OneLinePerNotice) {
    SessionLog log;
    // The recorder takes its time stamps from the given function, so every line here carries
    // kTime.
    SessionRecorder recorder(log, [] { return kTime; });
    // Notices go through the LinkObserver interface, the same way the engine sends them.
    LinkObserver& link = recorder;
    const std::uint8_t query[] = {'Q', 'Q', 'Q', '#', 'Q', 'V', '#'};
    const std::uint8_t reply[] = {'Q', 'V', ':', 'K', 'T'};

    // The two flags after the settings appear in the line as "DTR off, RTS on".
    link.portOpened({"/dev/pts/3", 9600, Parity::None}, false, true);
    link.bytesWritten(query, true);
    link.requestPending(RequestCode{201}, TimeoutKind::Connection);  // no line of its own
    link.blockReceived(reply);
    // Each time-out kind names its own group of requests in the line: parameter query,
    // set/HART/monitoring, and connection.
    link.timedOut(RequestCode{202}, TimeoutKind::Query);
    link.timedOut(RequestCode{200}, TimeoutKind::SetOrHart);
    link.timedOut(RequestCode{201}, TimeoutKind::Connection);
    link.messageShown(MessageKind::Message, "Connection Timeout!");
    link.messageShown(MessageKind::Error, "'fast' is not a valid integer value.");
    link.portClosed(CloseCause::Button);
    // A write that did not go out becomes a not-sent entry holding the same bytes.
    link.bytesWritten(query, false);
    link.portOpenFailed({"COM3", 19200, Parity::Even}, "Error opening serial port");
    link.portOpened({"/dev/ttyUSB0", 115200, Parity::Odd}, true, false);
    link.portClosed(CloseCause::AutoClose);
    link.portDisconnected("Input/output error");
    // An empty reason gives the plain disconnected line with no colon.
    link.portDisconnected("");
    // note adds an event line of the recorder's own that does not come from the link.
    recorder.note("kt730-config 6.0.0 started");

    const std::vector<std::string> expected{
        "-- port opened: /dev/pts/3 \u00B7 9600 8N1, DTR off, RTS on",
        "TX 7 bytes: 51 51 51 23 51 56 23 |QQQ#QV#|",
        "RX 5 bytes: 51 56 3A 4B 54 |QV:KT|",
        "-- time-out: no reply to request 202 (parameter query)",
        "-- time-out: no reply to request 200 (set, HART or monitoring)",
        "-- time-out: no reply to request 201 (connection)",
        "-- message: Connection Timeout!",
        "-- error box: 'fast' is not a valid integer value.",
        "-- port closed",
        "-- not sent, port closed: 7 bytes: 51 51 51 23 51 56 23 |QQQ#QV#|",
        "-- port not opened: COM3 \u00B7 19200 8E1",
        "-- port opened: /dev/ttyUSB0 \u00B7 115200 8O1, DTR on, RTS off",
        "-- port closed (automatic close after an RS485 baud rate command)",
        "-- port disconnected: Input/output error",
        "-- port disconnected",
        "-- kt730-config 6.0.0 started",
    };
    // There are 17 calls but 16 entries, because requestPending adds none.
    ASSERT_EQ(log.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // entryText puts the stamp and its blank before each expected line.
        EXPECT_EQ(entryText(log.at(i)), kStamp + expected[i]) << "entry " << i;
    }
}

}  // namespace
}  // namespace kt730::sessionlog
