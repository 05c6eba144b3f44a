// The current output tab in the real window: the factory commands that set an output's channel
// and calibration, the two queries, and their replies filling the controls.
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QtTest>
#include <string>
#include <vector>

#include "link/engine.h"
#include "support/control_state.h"
#include "support/window_fixture.h"

using kt730::testing::compareStates;
using kt730::testing::controlStates;
using kt730::testing::itemTexts;
using kt730::testing::WindowFixture;
using namespace std::string_literals;

namespace {

// The item texts each channel list holds, in order; a channel digit in a reply selects the item at
// that index, so 3 shows Variable_3, and a digit past 4, such as 7, leaves index -1 with empty
// text.
const QStringList kChannels{"Close", "Variable_1", "Variable_2", "Variable_3", "Variable_4"};

// Every control a reply can change: lists as "index|text", fields as their text.
QMap<QString, QString> outputState(WindowFixture& f) {
    // Snapshot of the eight controls a reply may touch. replyFillsTheOutputs takes it before the
    // reply, overlays the expected changes and compares it with the snapshot after, so any
    // unlisted control that a reply alters fails the test.
    return controlStates(f.window,
                         {"IACH", "IA4MA", "IA20MA", "IBCH", "IB4MA", "IB20MA", "Edit2", "Edit3"});
}

// Turns the fixture's record of message box texts into a QStringList so QCOMPARE can match it
// against whole expected lists, order included.
QStringList shown(const WindowFixture& f) {
    QStringList list;
    for (const std::string& m : f.messages.shown) list << QString::fromStdString(m);
    return list;
}

// Tests put "earlier reply" here before a click; the later receiveBuffer check then tells whether
// that click cleared the received text (set commands and queries) or left it (a refused command).
QPlainTextEdit* memo10(WindowFixture& f) { return f.get<QPlainTextEdit>("Memo10"); }

}  // namespace

class OutputTabTest : public QObject {
    Q_OBJECT

  private slots:
    // The output tab must be the last of five pages, backed by TabSheet8, with GroupBox25 carrying
    // the same caption.
    void tabStandsFifthWithItsCaption() {
        WindowFixture f;
        auto* pages = f.get<QTabWidget>("PageControl1");
        QCOMPARE(pages->count(), 5);
        QCOMPARE(pages->tabText(4), QString("Current Output"));
        QCOMPARE(pages->widget(4)->objectName(), QString("TabSheet8"));
        QCOMPARE(f.get<QGroupBox>("GroupBox25")->title(), QString("Current Output"));
    }

    // Each row gives a control name, its starting text and whether it sits inside GroupBox25; the
    // present value fields Edit2 and Edit3, their labels and Button37 are on the tab but outside
    // the group.
    void controlsStartAsTheWindowDescribesThem_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");  // caption, field text or list text
        QTest::addColumn<bool>("inGroup");  // inside GroupBox25
        auto row = [](const char* name, const char* text, bool inGroup) {
            QTest::newRow(name) << name << text << inGroup;
        };
        row("Label92", "Channel Selection", true);
        row("Label93", "DC4MA", true);
        row("Label52", "DC20MA", true);
        row("Label91", "IADOUT:", true);
        row("Label95", "IBDOUT:", true);
        row("IACH", "Close", true);
        row("IBCH", "Close", true);
        row("IA4MA", "IA4MA", true);
        row("IA20MA", "IA20MA", true);
        row("IB4MA", "IA4MA", true);  // row B starts with row A's texts
        row("IB20MA", "IA20MA", true);
        row("Button34", "Set", true);
        row("Button36", "Set", true);
        row("Button38", "Query", true);
        row("Label73", "IAOUT:", false);
        row("Edit2", "0", false);
        row("Label74", "IBOUT:", false);
        row("Edit3", "0", false);
        row("Button37", "Query", false);
    }
    void controlsStartAsTheWindowDescribesThem() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, inGroup);
        WindowFixture f;
        // The row's name picks the control; it must lie on TabSheet8 and not be hidden, and the
        // checks that follow depend on its widget type.
        auto* control = f.get<QWidget>(name.toLatin1().constData());
        QVERIFY(f.get<QWidget>("TabSheet8")->isAncestorOf(control));
        QCOMPARE(f.get<QWidget>("GroupBox25")->isAncestorOf(control), inGroup);
        QVERIFY(!control->isHidden());
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            QCOMPARE(button->text(), text);
            QVERIFY(button->isEnabled());
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
            QCOMPARE(label->text(), text);
        } else if (auto* list = qobject_cast<QComboBox*>(control)) {
            QVERIFY2(list->isEditable(), "the channel lists take typed text");
            QCOMPARE(itemTexts(*list), kChannels);
            // No item is selected, yet the edit text reads "Close", so the starting text is typed
            // text rather than item 0 chosen.
            QCOMPARE(list->currentIndex(), -1);
            QCOMPARE(list->currentText(), text);
        } else {
            // The only rows left are the two value fields, which start at "0".
            QCOMPARE(qobject_cast<QLineEdit*>(control)->text(), text);
        }
    }

    // ---- The factory set commands ----

    void setCommandIsWrittenAndShown_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QString>("command");
        // Inputs use the fixture's apply syntax: "Name#n" selects item n of a list and "Name=text"
        // sets a field. The command is KVRTNB#IA01: or KVRTNB#IB01:, then the channel index, the 4
        // mA and the 20 mA values, and a closing "#".
        auto add = [](const char* name, const char* button, const QStringList& inputs,
                      const char* command) { QTest::newRow(name) << button << inputs << command; };
        add("A on Variable_2", "Button34", {"IACH#2", "IA4MA=00800", "IA20MA=04000"},
            "KVRTNB#IA01:2,00800,04000#");
        add("B closed", "Button36", {"IBCH#0", "IB4MA=00800", "IB20MA=04000"},
            "KVRTNB#IB01:0,00800,04000#");
        // The calibration values go out exactly as typed, blanks and a ten-digit length included;
        // no padding or trimming is applied.
        add("B on Variable_4, blanks and any length", "Button36",
            {"IBCH#4", "IB4MA= 8 ", "IB20MA=1234567890"}, "KVRTNB#IB01:4, 8 ,1234567890#");
    }
    void setCommandIsWrittenAndShown() {
        QFETCH(QString, button);
        QFETCH(QStringList, inputs);
        QFETCH(QString, command);
        WindowFixture f;
        f.apply(inputs);
        // Seeded after the inputs, so the empty receiveBuffer below comes from the click itself.
        memo10(f)->setPlainText("earlier reply");
        f.click(button.toLatin1().constData());
        QVERIFY(f.messages.shown.empty());
        QCOMPARE(f.port.writes.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(f.written()), command);
        QCOMPARE(f.sendBuffer(), command);
        QCOMPARE(f.receiveBuffer(), QString());
        // A factory command awaits nothing: no request, no time-out.
        kt730::Engine& e = f.window.engine();
        // Request code 0, time-out kind 0 and timer3 off; the 10 s advance then confirms that no
        // time-out message ever comes.
        QCOMPARE(int(e.requestCode()), 0);
        QCOMPARE(int(e.timeoutKind()), 0);
        QVERIFY(!e.timer3().isEnabled());
        f.advance(10000);
        QVERIFY(f.messages.shown.empty());
    }

    // A "," or "#" in a calibration value would end the module's field or command early.
    void calibrationWithCommaOrHashIsRefused_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QString>("message");
        // Each message names the output (IADOUT or IBDOUT) and the value (DC4MA or DC20MA) that
        // was refused. The B rows set only some fields, so the unset ones keep their starting
        // texts.
        QTest::newRow("A 4 mA with a comma")
            << "Button34" << QStringList{"IA4MA=00,800", "IA20MA=04000"}
            << R"(The IADOUT DC4MA value must not contain "," or "#".)";
        QTest::newRow("A 20 mA with a hash")
            << "Button34" << QStringList{"IA4MA=00800", "IA20MA=0400#"}
            << R"(The IADOUT DC20MA value must not contain "," or "#".)";
        QTest::newRow("B 4 mA with a hash")
            << "Button36" << QStringList{"IB4MA=#"}
            << R"(The IBDOUT DC4MA value must not contain "," or "#".)";
        QTest::newRow("B 20 mA with a comma")
            << "Button36" << QStringList{"IBCH#1", "IB20MA=4,0"}
            << R"(The IBDOUT DC20MA value must not contain "," or "#".)";
    }
    void calibrationWithCommaOrHashIsRefused() {
        QFETCH(QString, button);
        QFETCH(QStringList, inputs);
        QFETCH(QString, message);
        WindowFixture f;
        f.click("Button38");  // a query is pending with its time-out running
        memo10(f)->setPlainText("earlier reply");
        // One second of the query's 3 s time-out is used up before the refused click. The time-out
        // message then comes after exactly 2000 ms more, at the original 3000 ms, so the refusal
        // neither restarted nor stopped the timer.
        f.advance(1000);
        f.apply(inputs);

        f.click(button.toLatin1().constData());
        QCOMPARE(shown(f), QStringList{message});
        // Still a single write, the query's: the refused command never reached the port, and the
        // send and receive buffers and request code 203 are left as they were.
        QCOMPARE(f.port.writes.size(), std::size_t{1});
        QCOMPARE(f.sendBuffer(), QString("QQQ#QX2#"));
        QCOMPARE(f.receiveBuffer(), QString("earlier reply"));
        kt730::Engine& e = f.window.engine();
        QCOMPARE(int(e.requestCode()), 203);
        f.advance(1999);
        QCOMPARE(shown(f).size(), 1);
        f.advance(1);
        QCOMPARE(shown(f), (QStringList{message, "Parameter Query Timeout!"}));
    }

    void setWhileAQueryIsPendingKeepsIt() {
        WindowFixture f;
        f.click("Button38");
        f.advance(1000);
        // The read-back selects item 3 of IACH, which proves the reply was parsed before the set
        // command is sent.
        f.reply("QX2:IA01:3,00812,04061");
        QCOMPARE(f.combo("IACH")->currentIndex(), 3);

        f.apply({"IBCH#4", "IB4MA=00801", "IB20MA=04001"});
        f.click("Button36");
        QCOMPARE(f.sendBuffer(), QString("KVRTNB#IB01:4,00801,04001#"));
        kt730::Engine& e = f.window.engine();
        // The pending query's code 203 and time-out kind 2 survive the set command. timer3 is off,
        // so no time-out message appears in the 10 s advance at the end.
        QCOMPARE(int(e.requestCode()), 203);
        QCOMPARE(int(e.timeoutKind()), 2);
        QVERIFY(!e.timer3().isEnabled());
        // The module's acknowledgement is handled under the pending query: parsed, and it holds
        // no read-back.
        f.combo("IACH")->setCurrentIndex(1);
        f.reply("OK IB01");
        QCOMPARE(f.receiveBuffer(), QString("OK IB01"));
        // The index set by hand just before stays at 1, so a reply without a QX2 block changes no
        // control.
        QCOMPARE(f.combo("IACH")->currentIndex(), 1);
        QCOMPARE(int(e.requestCode()), 203);
        f.advance(10000);
        QVERIFY(f.messages.shown.empty());
    }

    // ---- Queries ----

    void queryAwaitsItsReply_data() {
        // Button38 sends the read-back query QQQ#QX2# under request code 203; Button37 sends the
        // present values query QQQ#QX3# under code 204.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("code");
        QTest::newRow("read-back") << "Button38"
                                   << "QQQ#QX2#" << 203;
        QTest::newRow("present values") << "Button37"
                                        << "QQQ#QX3#" << 204;
    }
    void queryAwaitsItsReply() {
        QFETCH(QString, button);
        QFETCH(QString, command);
        QFETCH(int, code);
        WindowFixture f;
        memo10(f)->setPlainText("earlier reply");
        f.click(button.toLatin1().constData());
        QCOMPARE(QString::fromStdString(f.written()), command);
        QCOMPARE(f.sendBuffer(), command);
        QCOMPARE(f.receiveBuffer(), QString());
        kt730::Engine& e = f.window.engine();
        QCOMPARE(int(e.requestCode()), code);
        QCOMPARE(int(e.timeoutKind()), 2);
        // Both queries share time-out kind 2 and a 3000 ms timer3. At 2999 ms nothing is shown;
        // one more millisecond brings "Parameter Query Timeout!" while Label68 stays empty.
        QCOMPARE(e.timer3().interval().count(), 3000);
        f.advance(2999);
        QVERIFY(f.messages.shown.empty());
        f.advance(1);
        QCOMPARE(shown(f), QStringList{"Parameter Query Timeout!"});
        QCOMPARE(f.label("Label68")->text(), QString());
    }

    // ---- Replies ----

    void replyFillsTheOutputs_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("changes");  // "Name=index|text" for lists, "Name=text"
        QTest::addColumn<QString>("error");
        auto add = [](const char* name, const char* button, const QStringList& before,
                      const std::string& reply, const QStringList& changes,
                      const char* error = "") {
            QTest::newRow(name) << button << before << QByteArray::fromStdString(reply) << changes
                                << error;
        };
        // The reply may carry the echoed command ahead of the QX2 block; the A and B blocks are
        // separated by ";".
        add("both outputs read back", "Button38", {},
            "QQQ#QX2# QX2:IA01:3,00812,04061;IB01:0,00800,04000",
            {"IACH=3|Variable_3", "IA4MA=00812", "IA20MA=04061", "IBCH=0|Close", "IB4MA=00800",
             "IB20MA=04000"});
        // The marker may be followed by a space rather than ":"; with only an IB01 block present,
        // IACH keeps the item 2 chosen beforehand.
        add("only output B", "Button38", {"IACH#2"}, "QX2 IB01:4,00100,00200",
            {"IBCH=4|Variable_4", "IB4MA=00100", "IB20MA=00200"});
        add("channel 7 leaves no item selected", "Button38", {"IACH#2"}, "QX2 IA01:7,00800,04000",
            {"IACH=-1|", "IA4MA=00800", "IA20MA=04000"});
        // A value cut short is taken as it stands: "04" fills IA20MA.
        add("cut inside the 20 mA value", "Button38", {}, "QX2:IA01:1,00800,04",
            {"IACH=1|Variable_1", "IA4MA=00800", "IA20MA=04"});
        // With nothing after the marker, both values are emptied while IACH keeps its earlier
        // item.
        add("cut right after the marker", "Button38", {"IACH#2"},
            "QX2:IA01:", {"IA4MA=", "IA20MA="});
        // A channel that is not a digit raises the integer error and stops the parse before A's
        // values are written, so no A or B control changes.
        add("channel A not a digit: nothing of A or B", "Button38", {"IACH#2"},
            "QX2:IA01:x,00812,04061;IB01:1,00800,04000", {}, "'x' is not a valid integer value.");
        // A is filled before B's bad channel raises the error, so A's three controls keep the new
        // values.
        add("channel B not a digit: A kept", "Button38", {},
            "QX2:IA01:2,00812,04061;IB01:?,00800,04000",
            {"IACH=2|Variable_2", "IA4MA=00812", "IA20MA=04061"},
            "'?' is not a valid integer value.");
        add("no QX2: nothing", "Button38", {}, "IA01:3,00812,04061", {});
        add("present values", "Button37", {}, "QX3:AVAL:12.000000;BVAL:4.0000000",
            {"Edit2=12.000000", "Edit3=4.0000000"});
        add("present value B only, cut short", "Button37", {}, "QX3:BVAL:20.00", {"Edit3=20.00"});
        add("present values without QX3: nothing", "Button37", {}, "AVAL:12.000000", {});
        // A reply counts only under the marker of the request it answers: QX2 under Button37 and
        // QX3 under Button38 change nothing.
        add("a read-back is not a present value", "Button37", {}, "QX2:IA01:3,00812,04061", {});
        add("present values are not a read-back", "Button38", {},
            "QX3:AVAL:12.000000;BVAL:4.0000000", {});
    }
    void replyFillsTheOutputs() {
        QFETCH(QString, button);
        QFETCH(QStringList, before);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, changes);
        QFETCH(QString, error);
        WindowFixture f;
        f.apply(before);
        QMap<QString, QString> expected = outputState(f);
        // Each change splits at its first "=": "IACH=3|Variable_3" gives key IACH and value
        // "3|Variable_3"; section('=', 1) keeps any later "=" in the value.
        for (const QString& change : changes) {
            expected[change.section('=', 0, 0)] = change.section('=', 1);
        }

        f.click(button.toLatin1().constData());
        f.reply(reply.toStdString());
        QCOMPARE(f.receiveBuffer(), QString::fromLatin1(reply));
        compareStates(outputState(f), expected);
        // An empty error column means that no message box may appear.
        QCOMPARE(shown(f), error.isEmpty() ? QStringList{} : QStringList{error});
    }

    // A second QX3 reply is parsed again and replaces Edit2 with 13.500000, while request code 204
    // stays, so the request remains open after its first reply.
    void laterBlockIsParsedAgain() {
        WindowFixture f;
        f.click("Button37");
        f.reply("QX3:AVAL:12.000000");
        f.reply("QX3:AVAL:13.500000");
        QCOMPARE(f.edit("Edit2")->text(), QString("13.500000"));
        QCOMPARE(int(f.window.engine().requestCode()), 204);
    }
};

// QTEST_MAIN creates the application and runs each private slot; every _data slot supplies the
// rows for the test of the same name.
QTEST_MAIN(OutputTabTest)
#include "output_tab_test.moc"
