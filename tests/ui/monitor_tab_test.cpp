// The monitoring command tab in the real window: the six command string rows, their set and query
// commands as written to the port and shown in Edit8, and the query reply filling the row it
// names. Expected bytes are worked out by hand from the command layout.
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>
#include <string>
#include <vector>

#include "link/engine.h"
#include "support/hex_bytes.h"
#include "support/window_fixture.h"

using kt730::testing::WindowFixture;
using namespace std::string_literals;

namespace {

// Describes one command string row by the object names of its check box, text field, Set button
// and Query button. digit runs 1 to 6, and row() finds an entry by it; rows 5 and 6 read their
// digit from the cyclic group although their captions say NO1 and NO2.
struct Row {
    int digit;
    const char* check;
    const char* caption;
    const char* field;
    const char* set;
    const char* query;
    const char* group;  // title of the group box the row stands in
    bool shown;         // shown at start (its group may still be hidden)
};

// The row table holds these two pointers, so the test at 125 can tell a row's group by comparing
// pointers rather than text.
constexpr const char* kMonitoring = "Monitoring Command";
constexpr const char* kCyclic = "Cyclic Read Command";

// Entries must stay in digit order: row() indexes by digit - 1, and rowStates lists them in this
// order.
const Row kRows[] = {
    {1, "ONECHECK01", "NO1_Command Number:", "ONECMAD01", "Button3", "Button8", kMonitoring, true},
    {2, "ONECHECK02", "NO2_Command Number:", "ONECMAD02", "Button25", "Button11", kMonitoring,
     true},
    {3, "ONECHECK03", "NO3_Command Number:", "ONECMAD03", "Button35", "Button41", kMonitoring,
     false},
    {4, "ONECHECK04", "NO4_Command Number:", "ONECMAD04", "Button42", "Button43", kMonitoring,
     false},
    {5, "RUNCHEAK1", "NO1_Command Number:", "RUNCAMD1", "Button68", "Button69", kCyclic, true},
    {6, "RUNCHEAK2", "NO2_Command Number:", "RUNCAMD2", "Button72", "Button73", kCyclic, true},
};

// Maps digit 1 to kRows[0] and digit 6 to kRows[5]; callers must pass 1 to 6, since nothing checks
// the range.
const Row& row(int digit) { return kRows[digit - 1]; }

using kt730::testing::bytes;

// How Edit8 shows bytes: each byte's pair followed by a blank.
QString shownPairs(const std::string& command) {
    // Builds the text pair by pair, so embedded zero bytes are shown as "00" too.
    QString text;
    for (const char c : command) {
        // The cast keeps bytes above 0x7F positive where char is signed, so '\xFE' gives "fe"
        // rather than a negative number; the width of 2 with '0' fill turns 0x0A into "0a".
        text += QStringLiteral("%1 ").arg(static_cast<unsigned char>(c), 2, 16, QLatin1Char('0'));
    }
    // Upper-casing at the end turns "fe 0a " into "FE 0A ", matching Edit8.
    return text.toUpper();
}

QCheckBox* checkBox(WindowFixture& f, int digit) { return f.get<QCheckBox>(row(digit).check); }
QLineEdit* field(WindowFixture& f, int digit) { return f.edit(row(digit).field); }

// Every row as "checked|text", row 1 first.
QStringList rowStates(WindowFixture& f) {
    QStringList states;
    for (const Row& r : kRows) {
        // A checked row 1 holding "AB" gives "1|AB"; an empty unchecked row gives "0|".
        states << QString(checkBox(f, r.digit)->isChecked() ? "1|" : "0|") +
                      field(f, r.digit)->text();
    }
    return states;
}

// Presets rows from "digit=checked|text".
void presetRows(WindowFixture& f, const QStringList& presets) {
    for (const QString& preset : presets) {
        // For "4=1|00" the digit is the part before the first '=', here 4, and the state is
        // "1|00".
        const int digit = preset.section('=', 0, 0).toInt();
        const QString state = preset.section('=', 1);
        // Only a leading '1' checks the box; any other state text clears it.
        checkBox(f, digit)->setChecked(state.startsWith('1'));
        // The text is whatever follows the first '|', so "1|" sets an empty field.
        field(f, digit)->setText(state.section('|', 1));
    }
}

QStringList shown(const WindowFixture& f) {
    QStringList list;
    for (const std::string& m : f.messages.shown) list << QString::fromStdString(m);
    return list;
}

}  // namespace

// Each test builds its own WindowFixture, so no port writes, messages or timers carry over between
// tests.
class MonitorTabTest : public QObject {
    Q_OBJECT

  private slots:
    void tabStandsFourthWithItsCaption() {
        WindowFixture f;
        auto* pages = f.get<QTabWidget>("PageControl1");
        // Index 3 is the fourth tab, since QTabWidget counts from zero.
        QCOMPARE(pages->tabText(3), QString("Monitoring command"));
        QCOMPARE(pages->widget(3)->objectName(), QString("TabSheet10"));
        QCOMPARE(f.get<QGroupBox>("GroupBox9")->title(), QString(kMonitoring));
        QCOMPARE(f.get<QGroupBox>("GroupBox22")->title(), QString(kCyclic));
        QVERIFY(!f.get<QGroupBox>("GroupBox9")->isHidden());
        QVERIFY2(f.get<QGroupBox>("GroupBox22")->isHidden(), "the cyclic read group is hidden");
    }

    void rowsStartAsTheWindowDescribesThem_data() {
        QTest::addColumn<int>("digit");
        // Each data row is named by the row's field object name, so a failure names the field at
        // fault.
        for (const Row& r : kRows) QTest::newRow(r.field) << r.digit;
    }
    void rowsStartAsTheWindowDescribesThem() {
        QFETCH(int, digit);
        const Row& r = row(digit);
        WindowFixture f;
        auto* box = f.get<QCheckBox>(r.check);
        auto* text = f.edit(r.field);
        auto* set = f.get<QPushButton>(r.set);
        auto* query = f.get<QPushButton>(r.query);
        QCOMPARE(box->text(), QString(r.caption));
        QVERIFY(!box->isChecked());
        QCOMPARE(text->text(), QString());
        QCOMPARE(set->text(), QString("Set"));
        QCOMPARE(query->text(), QString("Query"));
        QWidget* page = f.get<QWidget>("TabSheet10");
        // A pointer comparison, valid only because every entry in kRows uses one of the two
        // constants above.
        const QString groupName = r.group == kMonitoring ? "GroupBox9" : "GroupBox22";
        for (QWidget* w : {static_cast<QWidget*>(box), static_cast<QWidget*>(text),
                           static_cast<QWidget*>(set), static_cast<QWidget*>(query)}) {
            QVERIFY(page->isAncestorOf(w));
            QVERIFY(f.get<QWidget>(groupName.toLatin1().constData())->isAncestorOf(w));
            // isHidden reports the widget's own flag, not its parents'. Rows 5 and 6 therefore
            // count as shown even though GroupBox22 is hidden, while rows 3 and 4 are hidden
            // themselves.
            QCOMPARE(w->isHidden(), !r.shown);
        }
    }

    // ---- Set ----

    void setSendsTheRowAndItsBytes_data() {
        QTest::addColumn<int>("digit");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("command");

        auto sent = [](const char* name, int digit, bool checked, const char* typed,
                       const std::string& command) {
            // fromStdString copies by size, so the zero bytes of the later cases reach the
            // comparison.
            QTest::newRow(name) << digit << checked << typed << QByteArray::fromStdString(command);
        };
        const std::string eight = bytes("01 03 00 00 00 0A C5 CD");
        // The set command is "QQS#WCAD0", the digit, ':', the flag, '<', a two-digit decimal count
        // and ',', then the raw bytes; eight pairs give count "08".
        sent("row 1 checked, eight bytes", 1, true, "01 03 00 00 00 0A C5 CD",
             "QQS#WCAD01:1<08,"s + eight);
        sent("row 1 cleared differs in byte 11", 1, false, "01 03 00 00 00 0A C5 CD",
             "QQS#WCAD01:0<08,"s + eight);
        // Fifteen typed pairs send only fourteen bytes, and the count reads "14".
        sent("row 2, fifteen pairs: fourteen sent", 2, true,
             "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F",
             "QQS#WCAD02:1<14,"s + bytes("01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E"));
        // Without blanks "0102" yields just the byte 0x01 and count "01".
        sent("hidden row 3, 0102 is one byte", 3, false, "0102", "QQS#WCAD03:0<01,"s + '\x01');
        sent("hidden row 4, single last character ignored", 4, true, "01 02 0",
             "QQS#WCAD04:1<02,"s + bytes("01 02"));
        // The header is a std::string, so adding '\0' appends real zero bytes instead of ending a
        // C string.
        sent("hidden row 5, zero bytes go as they are", 5, true, "00 00 ",
             "QQS#WCAD05:1<02,"s + '\0' + '\0');
        sent("hidden row 6", 6, false, "FE", "QQS#WCAD06:0<01,"s + '\xFE');
    }
    void setSendsTheRowAndItsBytes() {
        QFETCH(int, digit);
        QFETCH(bool, checked);
        QFETCH(QString, typed);
        QFETCH(QByteArray, command);
        WindowFixture f;
        f.get<QPlainTextEdit>("Memo10")->setPlainText("earlier reply");
        checkBox(f, digit)->setChecked(checked);
        field(f, digit)->setText(typed);

        // Rows 3 to 6 have hidden Set buttons; click() still fires them.
        f.get<QPushButton>(row(digit).set)->click();  // hidden buttons work the same
        QVERIFY(f.messages.shown.empty());
        QCOMPARE(f.port.writes.size(), std::size_t{1});
        QCOMPARE(QByteArray::fromStdString(f.written()), command);
        // Edit8 shows the whole command as pairs, header included.
        QCOMPARE(f.sendBuffer(), shownPairs(command.toStdString()));
        QCOMPARE(f.receiveBuffer(), QString());
        kt730::Engine& e = f.window.engine();
        // After a set the engine holds request code 200 and time-out kind 3, with timer3 running
        // at 3000 ms.
        QCOMPARE(int(e.requestCode()), 200);
        QCOMPARE(int(e.timeoutKind()), 3);
        QVERIFY(e.timer3().isEnabled());
        QCOMPARE(e.timer3().interval().count(), 3000);
    }

    void setShowsEveryByteAsAPair() {
        WindowFixture f;
        checkBox(f, 1)->setChecked(true);
        field(f, 1)->setText("AB");
        f.click("Button3");
        // The header "QQS#WCAD01:1<01," appears as its ASCII pairs, followed by the single byte
        // 0xAB that "AB" becomes.
        QCOMPARE(f.sendBuffer(), QString("51 51 53 23 57 43 41 44 30 31 3A 31 3C 30 31 2C AB "));
    }

    void badRowTextSendsNothing_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // The message texts are compared exactly as the window shows them.
        QTest::newRow("two blanks") << "01  02"
                                    << "Data eeore!";
        QTest::newRow("lower case") << "0a"
                                    << "Data eeore!";
        QTest::newRow("no blank between pairs") << "01-02"
                                                << "NO SPACK";
        QTest::newRow("empty") << ""
                               << "NO SPACK";
        QTest::newRow("one character") << "1"
                                       << "NO SPACK";
    }
    void badRowTextSendsNothing() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        WindowFixture f;
        // A row 2 query goes out first, so the test can show that a rejected set leaves that
        // query's state alone.
        f.click("Button11");  // a query of row 2 is pending
        f.get<QPlainTextEdit>("Memo10")->setPlainText("earlier reply");
        f.advance(1000);
        field(f, 1)->setText(typed);

        f.click("Button3");
        QCOMPARE(shown(f), QStringList{message});
        // The one write is the earlier query; the rejected set writes nothing.
        QCOMPARE(f.port.writes.size(), std::size_t{1});
        QCOMPARE(f.sendBuffer(), QString());
        QCOMPARE(f.receiveBuffer(), QString());
        kt730::Engine& e = f.window.engine();
        QCOMPARE(int(e.requestCode()), 501);
        QCOMPARE(int(e.timeoutKind()), 3);
        const auto area = e.sendArea();
        // The "s" literal keeps its embedded zero, so twelve bytes are compared: the query's
        // eleven characters and the zero after them.
        QCOMPARE(std::string(area.begin(), area.begin() + 12), "QQQ#RCAD02#\0"s);

        // The query's time-out still comes 3000 ms after the query.
        f.advance(1999);
        QCOMPARE(shown(f).size(), 1);
        f.advance(1);
        QCOMPARE(shown(f), (QStringList{message, "!"}));
    }

    // ---- Query ----

    void queryAsksForItsRow_data() {
        QTest::addColumn<int>("digit");
        QTest::addColumn<QString>("pairs");
        for (const Row& r : kRows) {
            QTest::newRow(r.query)
                << r.digit << QString("51 51 51 23 52 43 41 44 30 3%1 23 ").arg(r.digit);
        }
    }
    void queryAsksForItsRow() {
        QFETCH(int, digit);
        QFETCH(QString, pairs);
        WindowFixture f;
        field(f, digit)->setText("not read");
        f.get<QPushButton>(row(digit).query)->click();
        QCOMPARE(f.written(), "QQQ#RCAD0"s + char('0' + digit) + "#");
        QCOMPARE(f.sendBuffer(), pairs);
        kt730::Engine& e = f.window.engine();
        QCOMPARE(int(e.requestCode()), 501);
        QCOMPARE(int(e.timeoutKind()), 3);
        QCOMPARE(e.timer3().interval().count(), 3000);
        QVERIFY(f.messages.shown.empty());

        // With no reply, the "!" message appears at 3000 ms and Label68 reads "Set Timeout".
        f.advance(3000);
        QCOMPARE(shown(f), QStringList{"!"});
        QCOMPARE(f.label("Label68")->text(), QString("Set Timeout"));
    }

    // ---- The query reply ----

    void replyFillsTheRowItNames_data() {
        QTest::addColumn<QString>("query");       // the button pressed
        QTest::addColumn<QStringList>("before");  // "digit=checked|text"
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("after");  // "digit=checked|text" for the rows that change
        QTest::addColumn<QString>("error");

        auto add = [](const char* name, const char* query, const QStringList& before,
                      const std::string& reply, const QStringList& after, const char* error = "") {
            QTest::newRow(name) << query << before << QByteArray::fromStdString(reply) << after
                                << error;
        };
        // The digit after "RCAD" picks the row, not the button that asked, so a row 1 query fills
        // row 2.
        add("row 2 from the query of row 1", "Button8", {}, "RCAD2:1<03,01 02 03",
            {"2=1|01 02 03"});
        add("hidden row 5", "Button11", {}, "RCAD5:1<02,AA BB", {"5=1|AA BB"});
        // With a flag of 'Y', row 4 is unchecked, as a flag of '0' would leave it.
        add("hidden row 4, unchecked by any other flag", "Button43", {"4=1|00"}, "RCAD4:Y<01,7F",
            {"4=0|7F"});
        add("two-digit echo does not match", "Button8", {"1=1|11"}, "RCAD01:0<01,AB", {});
        add("count 00 empties the text", "Button73", {"6=0|01 02"}, "RCAD6:1<00,", {"6=1|"});
        // Only the first "RCAD" marker in a reply is used; row 2 stays as it was.
        add("two markers: the first only", "Button8", {}, "RCAD1:1<01,AB RCAD2:1<01,CD",
            {"1=1|AB"});
        add("row digit 7: nothing", "Button8", {}, "RCAD7:1<01,AB", {});
        add("no marker: nothing", "Button8", {"1=1|11"}, "OK WCAD", {});
        add("fewer characters than the count", "Button8", {}, "RCAD1:1<03,01 02", {"1=1|01 02"});
        // The reply's zero byte ends the text, leaving "0".
        add("a zero byte ends the text", "Button8", {}, "RCAD1:0<02,0\0 12"s, {"1=0|0"});
        // Here the check box changes but the field keeps its text, and the given error message is
        // shown.
        add("count not a number: flag set, text kept", "Button8", {"1=0|11 22"}, "RCAD1:1<x1,AB",
            {"1=1|11 22"}, "'x' is not a valid integer value.");
        add("cut before the count: flag set, text kept", "Button8", {"1=0|11 22"}, "RCAD1:1<",
            {"1=1|11 22"});
    }
    void replyFillsTheRowItNames() {
        QFETCH(QString, query);
        QFETCH(QStringList, before);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, after);
        QFETCH(QString, error);
        WindowFixture f;
        presetRows(f, before);
        // The expected list starts from the preset states, so rows absent from "after" must come
        // through the reply unchanged.
        QStringList expected = rowStates(f);
        for (const QString& change : after) {
            // The digit before '=' picks list index digit - 1.
            expected[change.section('=', 0, 0).toInt() - 1] = change.section('=', 1);
        }

        f.click(query.toLatin1().constData());
        f.reply(reply.toStdString());
        QCOMPARE(rowStates(f), expected);
        QCOMPARE(shown(f), error.isEmpty() ? QStringList{} : QStringList{error});
        // QString::fromLatin1 on a plain char pointer stops at the first zero, matching the
        // receive buffer in the zero-byte case.
        QCOMPARE(f.receiveBuffer(), QString::fromLatin1(reply.constData()));  // up to a zero
        // A handled reply leaves request code 501 and stops timer3.
        QCOMPARE(int(f.window.engine().requestCode()), 501);
        QVERIFY(!f.window.engine().timer3().isEnabled());
    }

    void laterBlockIsParsedAgain() {
        WindowFixture f;
        f.click("Button8");
        f.reply("RCAD1:1<01,AB");
        // A second reply with no new query is still parsed while the code stays 501, and it fills
        // row 3.
        f.reply("RCAD3:1<02,CD EF");
        QCOMPARE(rowStates(f), (QStringList{"1|AB", "0|", "1|CD EF", "0|", "0|", "0|"}));
        QCOMPARE(int(f.window.engine().requestCode()), 501);
    }

    void setReplyIsShownAndEndsTheRequest() {
        WindowFixture f;
        field(f, 2)->setText("01");
        f.click("Button25");
        f.reply("OK WCAD");
        QCOMPARE(f.receiveBuffer(), QString("OK WCAD"));
        // The set's reply drops the request code to 0.
        QCOMPARE(int(f.window.engine().requestCode()), 0);
        f.reply("RCAD2:1<01,AB");  // nothing awaits it: shown only
        // With code 0 the later row 2 reply is only shown; the row keeps "01" and stays unchecked.
        QCOMPARE(rowStates(f)[1], QString("0|01"));
        // The set's timer has stopped, so no time-out message comes even after 5000 ms.
        f.advance(5000);
        QVERIFY(f.messages.shown.empty());
    }
};

// QTEST_MAIN supplies main(); the class is declared in this .cpp file, so its moc output is
// included at the end.
QTEST_MAIN(MonitorTabTest)
#include "monitor_tab_test.moc"
