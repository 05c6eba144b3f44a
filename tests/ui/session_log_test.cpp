// The session log, its pane and the status bar on the real window, with the fake port and the
// manual clock: what is written and received, port changes, time-outs and message boxes, each as
// it happens, while the module's own controls, bytes and messages stay exactly as they were.
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <map>
#include <set>

#include "link/engine.h"
#include "log/log_file.h"
#include "log/log_pane.h"
#include "log/remembered_settings.h"
#include "support/fake_settings_store.h"
#include "support/window_fixture.h"

using kt730::testing::FakeSettingsStore;
using kt730::testing::WindowFixture;

namespace {

// Every log line starts with a date, a time to milliseconds and one space, for example "2026-03-04
// 10:11:12.345 ". That is 24 characters, the length unstamped cuts off.
const QRegularExpression kStamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");

// A line without its time stamp; a line without one comes back marked.
QString unstamped(const QString& line) {
    const QRegularExpressionMatch stamp = kStamp.match(line);
    // Marking a missing stamp, instead of passing the line through, makes it fail any comparison
    // with expected text.
    return stamp.hasMatch() ? line.mid(stamp.capturedLength()) : "NO TIME STAMP: " + line;
}

// The session log as the window keeps it.
QStringList logLines(WindowFixture& f) {
    QStringList lines;
    // Each entry is rendered with entryText, the same function whose output the copy test compares
    // with the clipboard.
    for (const kt730::sessionlog::LogEntry& entry : f.window.sessionLog().entries()) {
        lines << unstamped(QString::fromStdString(kt730::sessionlog::entryText(entry)));
    }
    return lines;
}

kt730::LogPane* pane(WindowFixture& f) { return f.get<kt730::LogPane>("SessionLogPane"); }

// The session log as the pane shows it.
QStringList paneLines(WindowFixture& f) {
    QStringList lines;
    // The pane's rows, read through lineAt, go through the same stamp removal as the log, so the
    // two lists can be compared directly.
    for (int row = 0; row < pane(f)->lineCount(); ++row) lines << unstamped(pane(f)->lineAt(row));
    return lines;
}

QString fileText(const QString& path) {
    QFile file(path);
    // "NOT READABLE" cannot equal a log text, so a missing file fails the comparison instead of
    // looking like an empty log.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : "NOT READABLE";
}

QString logText(WindowFixture& f) { return QString::fromStdString(f.window.sessionLog().text()); }

// isHidden, unlike isVisible, gives the widget's own state even when the window has never been
// shown.
bool busy(WindowFixture& f) { return !f.get<QProgressBar>("busyIndicator")->isHidden(); }
QString waitStatus(WindowFixture& f) { return f.label("waitStatus")->text(); }

}  // namespace

class SessionLogTest : public QObject {
    Q_OBJECT

  private slots:
    void startsHiddenWithAnIdleStatusBar() {
        WindowFixture f;
        QVERIFY(f.get<QWidget>("SessionLogPane")->isHidden());
        QVERIFY(!f.get<QAbstractButton>("sessionLogToggle")->isChecked());
        QCOMPARE(f.label("portStatus")->text(), QString("Port closed"));
        QVERIFY(!busy(f));
        QCOMPARE(waitStatus(f), QString());
        QCOMPARE(f.label("lastReplyStatus")->text(), QString());
        // Building the window logs nothing.
        QVERIFY(f.window.sessionLog().entries().empty());
    }

    void queryAndReplyAreTwoEntriesInOrder() {
        WindowFixture f;
        f.click("Button6");  // Communication Query
        f.reply("QV:KT730-T-B-2,V1.00");
        // Each entry gives the direction, the byte count, the bytes in hex, and then the same
        // bytes as text between bars.
        const QStringList expected{
            "TX 7 bytes: 51 51 51 23 51 56 23 |QQQ#QV#|",
            "RX 20 bytes: 51 56 3A 4B 54 37 33 30 2D 54 2D 42 2D 32 2C 56 31 2E 30 30 "
            "|QV:KT730-T-B-2,V1.00|",
        };
        QCOMPARE(logLines(f), expected);
        // Nothing else changed: the bytes on the line, the buffer fields, no message.
        QCOMPARE(f.port.writes.size(), size_t(1));
        QCOMPARE(f.written(), std::string("QQQ#QV#"));
        QCOMPARE(f.sendBuffer(), QString("QQQ#QV#"));
        QCOMPARE(f.receiveBuffer(), QString("QV:KT730-T-B-2,V1.00"));
        QCOMPARE(f.messages.shown, std::vector<std::string>{});

        // Logged while hidden, there when the pane opens; then appended as it comes.
        f.click("sessionLogToggle");
        QVERIFY(!f.get<QWidget>("SessionLogPane")->isHidden());
        // Entries made while the pane was hidden are all there when it opens.
        QCOMPARE(paneLines(f), expected);
        f.click("Button6");
        // A second query is added to the open pane as it is logged, and the pane still matches the
        // log.
        QCOMPARE(paneLines(f), expected + QStringList{expected[0]});
        QCOMPARE(paneLines(f), logLines(f));
    }

    void timeOutAndItsMessageAreOneLineEach() {
        WindowFixture f;
        f.click("Button23");  // System Parameters
        // 3000 ms reaches the time-out; busyWhileARequestWaits shows that 2999 is not enough. The
        // log then holds the request, the time-out with its request number, and the message, in
        // that order.
        f.advance(3000);
        QCOMPARE(logLines(f), (QStringList{
                                  "TX 7 bytes: 51 51 51 23 51 58 23 |QQQ#QX#|",
                                  "-- time-out: no reply to request 202 (parameter query)",
                                  "-- message: Parameter Query Timeout!",
                              }));
        QCOMPARE(f.messages.shown, std::vector<std::string>{"Parameter Query Timeout!"});
    }

    void portChangesAndMessageBoxesAreLogged() {
        WindowFixture f;
        f.port.opened = false;
        f.combo("SPREALCOM")->setEditText("/dev/pts/7");
        f.combo("ComboBox11")->setEditText("fast");
        // "fast" fails to convert before anything is opened, so the only entry is the error box.
        f.click("Button1");  // a conversion error: nothing opens
        f.combo("ComboBox11")->setEditText("19200");
        // These two settings change the line from the 9600 8N1 of the disconnect test to the 19200
        // 8E1 with DTR on that the status and the log show.
        f.combo("ComboBox10")->setCurrentIndex(2);
        f.get<QAbstractButton>("CheckBox2")->setChecked(true);
        f.click("Button1");
        QCOMPARE(f.label("portStatus")->text(), QString("/dev/pts/7 \u00B7 19200 8E1 \u00B7 open"));
        f.click("Button1");
        QCOMPARE(f.label("portStatus")->text(),
                 QString("/dev/pts/7 \u00B7 19200 8E1 \u00B7 closed"));
        // Pressed on a closed port, the request is logged as not sent, with its bytes, and nothing
        // is written.
        f.click("Button23");  // on a closed port: shown, not written
        // openError makes the next open fail with this text; the status bar then says "not
        // opened".
        f.port.openError = "Error opening serial port\n\n/dev/pts/7: Permission denied";
        f.click("Button1");
        QCOMPARE(f.label("portStatus")->text(),
                 QString("/dev/pts/7 \u00B7 19200 8E1 \u00B7 not opened"));
        f.port.openError.reset();
        f.click("Button1");
        // armAutoClose closes the port once 2000 ms have passed, and the close is logged with its
        // reason.
        f.window.engine().armAutoClose();  // as an RS485 baud command does
        f.advance(2000);

        // In the log, the message's newlines appear as "\n" so that each entry stays on one line.
        // The message box itself keeps real newlines.
        QCOMPARE(logLines(f),
                 (QStringList{
                     "-- error box: 'fast' is not a valid integer value.",
                     "-- port opened: /dev/pts/7 \u00B7 19200 8E1, DTR on, RTS off",
                     "-- port closed",
                     "-- not sent, port closed: 7 bytes: 51 51 51 23 51 58 23 |QQQ#QX#|",
                     "-- port not opened: /dev/pts/7 \u00B7 19200 8E1",
                     "-- message: Error opening serial port\\n\\n/dev/pts/7: Permission denied",
                     "-- port opened: /dev/pts/7 \u00B7 19200 8E1, DTR on, RTS off",
                     "-- port closed (automatic close after an RS485 baud rate command)",
                 }));
        // The message boxes themselves are unchanged.
        QCOMPARE(f.messages.shown,
                 (std::vector<std::string>{
                     "'fast' is not a valid integer value.",
                     "Error opening serial port\n\n/dev/pts/7: Permission denied"}));
    }

    void disconnectIsOneLineAndShowsInTheStatusBar() {
        WindowFixture f;
        f.port.opened = false;
        f.combo("SPREALCOM")->setEditText("/dev/ttyUSB0");
        f.click("Button1");
        f.click("Button6");
        QVERIFY(busy(f));
        // A disconnect ends the wait at once, since no reply can arrive on a lost port.
        f.window.announceDisconnect("Input/output error");
        QVERIFY(!busy(f));  // no reply can come any more
        QCOMPARE(logLines(f).last(), QString("-- port disconnected: Input/output error"));
        QCOMPARE(f.label("portStatus")->text(),
                 QString("/dev/ttyUSB0 \u00B7 9600 8N1 \u00B7 disconnected"));
    }

    void busyWhileARequestWaits() {
        WindowFixture f;
        f.click("Button23");
        QVERIFY(busy(f));
        // The caption names the button's function and the request number while the request waits.
        QCOMPARE(waitStatus(f), QString("Waiting for reply: System Parameters (request 202)"));
        // The reply clears the wait caption and sets the time of the last reply.
        f.port.deliver("QX:BA1:30");  // the reply ends the wait as it arrives
        QVERIFY(!busy(f));
        QCOMPARE(waitStatus(f), QString());
        QVERIFY(QRegularExpression(R"(^Last reply: \d\d:\d\d:\d\d\.\d{3}$)")
                    .match(f.label("lastReplyStatus")->text())
                    .hasMatch());
        f.advance(600);

        f.click("Button6");
        QCOMPARE(waitStatus(f), QString("Waiting for reply: Communication Query (request 201)"));
        // The time-out falls at exactly 3000 ms: busy at 2999, idle one millisecond later, with a
        // "No reply" caption left in place.
        f.advance(2999);
        QVERIFY(busy(f));
        f.advance(1);  // the time-out
        QVERIFY(!busy(f));
        QCOMPARE(waitStatus(f), QString("No reply: Communication Query (request 201)"));
        // A reply after the time-out still clears the "No reply" caption.
        f.port.deliver("QV:");  // a late reply is still a reply
        QCOMPARE(waitStatus(f), QString());
        f.advance(600);

        // A press that sends nothing leaves no caption behind for a request sent otherwise.
        f.click("Button1");
        QTest::mouseDClick(f.label("Label8"), Qt::LeftButton);  // the hidden command
        QVERIFY(busy(f));
        QCOMPARE(waitStatus(f), QString("Waiting for reply: request 200"));
    }

    void paneKeepsLoggingWhileHiddenAndCopiesClearsAndSaves() {
        WindowFixture f;
        f.click("Button6");
        f.click("sessionLogToggle");
        f.click("sessionLogToggle");
        QVERIFY(f.get<QWidget>("SessionLogPane")->isHidden());
        f.reply("QV:");  // hidden does not stop the logging
        f.click("sessionLogToggle");
        QCOMPARE(paneLines(f), (QStringList{"TX 7 bytes: 51 51 51 23 51 56 23 |QQQ#QV#|",
                                            "RX 3 bytes: 51 56 3A |QV:|"}));

        // With no selection, and with every row selected, the clipboard gets the log's whole text.
        f.click("sessionLogCopy");  // nothing selected: the whole log
        QCOMPARE(QGuiApplication::clipboard()->text(), logText(f));
        pane(f)->view()->selectAll();
        f.click("sessionLogCopy");
        QCOMPARE(QGuiApplication::clipboard()->text(), logText(f));
        // The selected lines only, in the log's order, from the keyboard too.
        pane(f)->view()->clearSelection();
        // With row 1 alone selected, the Copy shortcut gives that entry's text with a trailing
        // newline.
        pane(f)->view()->selectionModel()->select(
            pane(f)->view()->model()->index(1, 0),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::keySequence(pane(f)->view(), QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QString::fromStdString(kt730::sessionlog::entryText(f.window.sessionLog().at(1))) +
                     "\n");

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString saved = folder.filePath("saved.log");
        QVERIFY(pane(f)->saveTo(saved));
        QCOMPARE(fileText(saved), logText(f));
        // Two entries give two newlines, since each saved line ends with one.
        QCOMPARE(fileText(saved).count('\n'), 2);

        // A path in a missing folder fails. The failure shows one message box that starts with the
        // path and ": ", and that box is logged as an error box.
        QVERIFY(!pane(f)->saveTo(folder.filePath("no-such-folder/saved.log")));
        QCOMPARE(f.messages.shown.size(), size_t(1));
        QVERIFY(QString::fromStdString(f.messages.shown[0])
                    .startsWith("Cannot save the session log to " +
                                folder.filePath("no-such-folder/saved.log") + ": "));
        QVERIFY(logLines(f).last().startsWith("-- error box: Cannot save the session log to "));

        // A device is written where it stands, and an error writing it is said.
        QVERIFY(pane(f)->saveTo("/dev/null"));
        QVERIFY(QFileInfo("/dev/null").exists() && !QFileInfo("/dev/null").isFile());
        // Only where /dev/full exists: the write fails, and the message ends with the system's
        // error text.
        if (QFileInfo::exists("/dev/full")) {
            QVERIFY(!pane(f)->saveTo("/dev/full"));
            QCOMPARE(f.messages.shown.back(),
                     std::string("Cannot save the session log to /dev/full: cannot write "
                                 "/dev/full: No space left on device"));
        }

        // Clearing empties both the log and the pane, and logging goes on afterwards.
        f.click("sessionLogClear");
        QVERIFY(f.window.sessionLog().entries().empty());
        QCOMPARE(pane(f)->lineCount(), 0);
        f.click("Button6");
        QCOMPARE(paneLines(f), QStringList{"TX 7 bytes: 51 51 51 23 51 56 23 |QQQ#QV#|"});
    }

    void paneHoldsAsManyLinesAsTheLog() {
        WindowFixture f;
        f.click("sessionLogToggle");
        const std::size_t bound = f.window.sessionLog().bound();
        // bound + 1 notes overflow the log by one. For example, with a bound of 3, the notes "0"
        // to "3" leave "1" to "3" in both the log and the pane.
        for (std::size_t i = 0; i <= bound; ++i) f.window.sessionRecorder().note(std::to_string(i));
        QCOMPARE(f.window.sessionLog().size(), bound);
        QCOMPARE(pane(f)->lineCount(), int(bound));
        QCOMPARE(paneLines(f).first(), QString("-- 1"));  // entry 0 dropped from both
        QCOMPARE(paneLines(f).last(), "-- " + QString::number(bound));
    }

    void paneFollowsALogThatGrowsFromInsideAListener() {
        WindowFixture f;
        f.click("sessionLogToggle");
        bool noted = false;
        // As a failing --log file notes its failure while the entry is being told.
        f.window.sessionLog().addListener([&](const std::string&) {
            if (noted) return;
            noted = true;
            f.window.sessionRecorder().note("log file write failed");
        });
        f.click("Button6");
        // The pane shows both entries in the order they were logged.
        QCOMPARE(paneLines(f), (QStringList{"TX 7 bytes: 51 51 51 23 51 56 23 |QQQ#QV#|",
                                            "-- log file write failed"}));
        QCOMPARE(paneLines(f), logLines(f));
    }

    void readerScrolledUpKeepsHisLinesWhileOldOnesDrop() {
        WindowFixture f;
        // The window must be shown, so the view has real scroll geometry.
        f.window.resize(1110, 900);
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.click("sessionLogToggle");
        const std::size_t bound = f.window.sessionLog().bound();
        // bound notes fill the log exactly, with nothing dropped yet.
        for (std::size_t i = 0; i < bound; ++i) f.window.sessionRecorder().note(std::to_string(i));
        QTreeView* view = pane(f)->view();
        // QTRY waits for the view to reach the end, after layout and scrolling have run.
        QTRY_VERIFY(view->verticalScrollBar()->value() > 0);
        QTRY_COMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
        // The top line is the row under the viewport's top-left corner.
        const auto topLine = [&] {
            return unstamped(view->indexAt(QPoint(1, 1)).data().toString());
        };

        // At the end, the view follows what comes.
        f.window.sessionRecorder().note("new");
        QCoreApplication::processEvents();
        QCOMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
        const QModelIndex last = view->model()->index(view->model()->rowCount() - 1, 0);
        QCOMPARE(unstamped(last.data().toString()), QString("-- new"));
        QVERIFY(view->viewport()->rect().contains(view->visualRect(last)));

        // Scrolled up, the lines in view stay in view, and the selected line stays selected, as
        // older ones drop off the front.
        view->verticalScrollBar()->setValue(5000);
        const QString before = topLine();
        // index(5002, 0) must be an existing row, so this relies on the bound being larger than
        // 5002.
        view->selectionModel()->select(view->model()->index(5002, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const QString selected = view->model()->index(5002, 0).data().toString();
        // Ten more notes push ten of the oldest entries out. The view must shift with the rows, so
        // the top line stays the same and the view is no longer at the end.
        for (int i = 0; i < 10; ++i) f.window.sessionRecorder().note("more");
        QCoreApplication::processEvents();
        QCOMPARE(topLine(), before);
        QVERIFY(view->verticalScrollBar()->value() < view->verticalScrollBar()->maximum());
        f.click("sessionLogCopy");
        // The selection moved with its line, so the copy gives that same text.
        QCOMPARE(QGuiApplication::clipboard()->text(), selected + "\n");
    }

    void logFileGetsTheSameLines() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath("session.log");
        kt730::sessionlog::LogFile file(path.toStdString());
        QVERIFY(file.isOpen());
        WindowFixture f;
        // As the program attaches its --log file.
        f.window.sessionLog().addListener(
            [&file](const std::string& line) { file.writeLine(line); });
        f.click("Button6");
        f.reply("QV:");
        f.click("Button23");
        f.advance(3000);
        // Five entries: the query, its reply, the parameter request, its time-out, and its
        // message.
        QCOMPARE(logLines(f).size(), 5);
        QCOMPARE(fileText(path), logText(f));
    }

    void remembersThePortThatOpenedAndPresetsIt() {
        FakeSettingsStore store;
        const std::set<std::string> present{"/dev/ttyUSB0", "/dev/pts/9"};
        // Stands in for a look on disk: only the two listed paths count as present.
        const auto exists = [&present](const std::string& port) { return present.count(port) > 0; };
        {
            WindowFixture f;
            f.port.opened = false;
            kt730::sessionlog::PortMemory memory(store);
            f.window.engine().observers().add(memory);
            f.port.openError = "Error opening serial port\n\n/dev/ttyUSB1: No such file";
            f.combo("SPREALCOM")->setEditText("/dev/ttyUSB1");
            f.click("Button1");
            // A port that failed to open is not stored.
            QVERIFY(store.values.empty());  // only a port that opened is remembered
            f.port.openError.reset();
            f.combo("SPREALCOM")->setEditText("/dev/ttyUSB0");
            f.click("Button1");
            QCOMPARE(store.read(kt730::sessionlog::kRememberedPortKey),
                     std::optional<std::string>("/dev/ttyUSB0"));
            // The observer is removed before memory is destroyed at the closing brace.
            f.window.engine().observers().remove(memory);
        }
        struct Start {
            std::string commandLine;
            QString shown;
        };
        // With no port on the command line, the remembered port is preset. A command-line port
        // that exists wins over the remembered one.
        for (const Start& start : {Start{"", "/dev/ttyUSB0"}, Start{"/dev/pts/9", "/dev/pts/9"}}) {
            WindowFixture f;
            if (const auto port =
                    kt730::sessionlog::portToPreset(start.commandLine, store, exists)) {
                f.window.presetPortName(QString::fromStdString(*port));
            }
            QCOMPARE(f.combo("SPREALCOM")->currentText(), start.shown);
            // Nothing else of the start state moves.
            QCOMPARE(f.combo("ComboBox11")->currentText(), QString("9600"));
            QCOMPARE(f.combo("ComboBox10")->currentText(), QString("None"));
        }
    }
};

QTEST_MAIN(SessionLogTest)
#include "session_log_test.moc"
