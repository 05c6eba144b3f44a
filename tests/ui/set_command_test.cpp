// The set and factory commands of every tab through their one path: a value the command cannot
// carry is refused with a message naming its control, and nothing is sent. That is a number that
// goes out as a fixed count of digit characters and does not fit them (named with its range), a
// list read by its item index with no item chosen (its index would go out as "/" or "-1"), and a
// calibration value that is not a number. Values that can go out go as before. After each command
// the status bar and the session log say what the module answered, or that it did not.
#include <QPlainTextEdit>
#include <QtTest>
#include <string>

#include "link/engine.h"
#include "support/window_fixture.h"

using kt730::testing::WindowFixture;

namespace {

// The status bar text where answerIsReported and the time-out test read the report of a command's
// answer, or of its missing answer.
QString waitStatus(WindowFixture& f) { return f.label("waitStatus")->text(); }

QString lastLogLine(WindowFixture& f) {
    const auto& entries = f.window.sessionLog().entries();
    // An empty log gives a marker text instead of calling back() on an empty vector, so a
    // comparison fails with a readable value.
    if (entries.empty()) return "NO LOG LINE";
    // Without its date and time.
    return QString::fromStdString(kt730::sessionlog::entryText(entries.back())).mid(24);
}

// The text each "Name=text" input left in its control.
QString typedText(WindowFixture& f, const QString& name) {
    // Lists are looked up first, so an editable combo box is compared by its current text; any
    // other name must be a line edit the fixture can find.
    if (auto* list = f.window.findChild<QComboBox*>(name)) return list->currentText();
    return f.edit(name.toLatin1().constData())->text();
}

}  // namespace

// Qt Test data-driven cases: each *_data slot adds rows, and the slot of the same name then runs
// once per row with a new WindowFixture, so no state carries from one row to the next.
class SetCommandTest : public QObject {
    Q_OBJECT

  private slots:
    // The columns are the control pressed, the inputs applied before it, and the one message the
    // error box must show.
    void valueTheCommandCannotCarryIsRefused_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QStringList>("inputs");  // "Name=typed text"
        QTest::addColumn<QString>("message");

        // Streams the values in the order the columns were added; any other order would put a
        // value into the wrong column.
        auto row = [](const char* name, const char* control, const QStringList& inputs,
                      const char* message) { QTest::newRow(name) << control << inputs << message; };
        // The slave address goes out as three digits (000 and 999 are accepted below), so the
        // refused values lie just outside 0 to 999 on each side.
        row("slave address 1000", "Button29", {"Edit14=1000"},
            "Modbus Slave Address must be from 0 to 999, not '1000'.");
        row("slave address -5", "Button29", {"Edit14=-5"},
            "Modbus Slave Address must be from 0 to 999, not '-5'.");
        row("polling 9999", "Button27", {"Edit6=9999"},
            "Meter Polling Interval must be from 0 to 999, not '9999'.");
        row("polling -5", "Button27", {"Edit6=-5"},
            "Meter Polling Interval must be from 0 to 999, not '-5'.");
        // The "$" form is read as hexadecimal, and 3E8 hex is 1000, one past the range; the
        // message quotes the typed text, not its converted value.
        row("polling hex 1000", "Button27", {"Edit6=$3E8"},
            "Meter Polling Interval must be from 0 to 999, not '$3E8'.");
        // Base addresses go out as five digits, so 0 to 99999; 100000 is the first value past
        // that.
        row("base A 100000", "Button28", {"ABadr=100000"},
            "RS485A Base Address must be from 0 to 99999, not '100000'.");
        row("base A -7", "Button28", {"ABadr=-7"},
            "RS485A Base Address must be from 0 to 99999, not '-7'.");
        row("base B 123456", "Button32", {"BBadr=123456"},
            "RS485B Base Address must be from 0 to 99999, not '123456'.");
        // 2147483647 is the largest int, so it converts and then fails the range check; one more
        // fails conversion instead, as the system tab test shows.
        row("base B largest integer", "Button32", {"BBadr=2147483647"},
            "RS485B Base Address must be from 0 to 99999, not '2147483647'.");
        // The serial number's range is every non-negative int, so only a negative value can fail
        // it.
        row("production negative serial", "Button60", {"PCBSN=-42"},
            "PCBSN must be from 0 to 2147483647, not '-42'.");
        row("production inspector 1000", "Button60", {"JIANZHI=1000"},
            "Inspector must be from 0 to 999, not '1000'.");
        row("production negative inspector", "Button60", {"JIANZHI=-1"},
            "Inspector must be from 0 to 999, not '-1'.");
        // With both fields wrong only the serial's message shows: the serial is checked first and
        // the command stops there.
        row("production serial checked first", "Button60", {"PCBSN=-1", "JIANZHI=1000"},
            "PCBSN must be from 0 to 2147483647, not '-1'.");

        row("buffer clear time 1000", "Button10", {"Edit1=1000"},
            "Buffer Clear Time must be from 0 to 999, not '1000'.");
        row("buffer clear time -1", "Button10", {"Edit1=-1"},
            "Buffer Clear Time must be from 0 to 999, not '-1'.");
        // All four start addresses are in range; a row appends its own entry after these, and
        // because inputs are applied in order, the later entry is the one the field keeps.
        const QStringList goodAddresses{"READADR1=1", "READADR3=2", "READADR5=3", "READADR7=4"};
        row("first start address 100", "Button12", goodAddresses + QStringList{"READADR1=100"},
            "Variable_1 Data Start Address must be from 0 to 99, not '100'.");
        row("fourth start address -5", "Button12", goodAddresses + QStringList{"READADR7=-5"},
            "Variable_4 Data Start Address must be from 0 to 99, not '-5'.");
        // Variable_2's address is out of range and Variable_3's does not convert; the earlier row
        // decides the message, whichever kind of check it fails.
        row("rows in order: range before a later conversion", "Button12",
            goodAddresses + QStringList{"READADR3=120", "READADR5=x"},
            "Variable_2 Data Start Address must be from 0 to 99, not '120'.");
        row("rows in order: conversion before a later range", "Button12",
            goodAddresses + QStringList{"READADR3=x", "READADR5=120"},
            "'x' is not a valid integer value.");

        // A list read by its item index with no item chosen, in each command that reads one; the
        // lists that start with a text shown but nothing chosen are refused at start.
        const char* const none = " has no item chosen; choose one from its list.";
        // The std::string temporary lives until the end of the full expression, and by then row
        // has streamed its text into the table.
        auto list = [&row, none](const char* name, const char* control, const QStringList& inputs,
                                 const char* listName) {
            row(name, control, inputs, (std::string(listName) + none).c_str());
        };
        // The list is editable, so typing a baud rate that is not one of its items leaves no item
        // chosen (index -1), although text is shown.
        list("RS485A baud typed, no item", "Button5", {"ComboBox2=14400"}, "RS485A Baud Rate");
        // "#-1" sets the current index to -1, taking away the choice the list had at start.
        list("RS485A parity", "Button5", {"ComboBox4#-1"}, "RS485A Parity");
        list("RS485B baud", "Button9", {"ComboBox8#-1"}, "RS485B Baud Rate");
        list("RS485B parity", "Button9", {"ComboBox9#-1"}, "RS485B Parity");
        // ComboBox7 starts showing its first item's text with index -1, so pressing Set with no
        // inputs is already refused.
        list("mode at start: its first item shown", "Button24", {}, "Module Operation Mode");
        // Typing over item 2 drops the choice, even though the typed text is close to an item's
        // text.
        list("mode typed over a choice", "Button24", {"ComboBox7#2", "ComboBox7=2_MODBUS"},
             "Module Operation Mode");
        // ComboBox14 on the Modbus tab starts with index -1 and empty text.
        list("Modbus tab mode at start", "Button22", {}, "Module Operation Mode");
        list("RS485A response time", "Button15", {"RS485ADY#-1"}, "RS485A Response Time");
        list("RS485B response time", "Button33", {"RS485BDY#-1"}, "RS485B Response Time");

        // Every list the device command reads gets an item and the clear time gets a valid value,
        // so each row below that clears one list is refused for that list alone.
        const QStringList slot{"ComboBox6#1", "ComboBox16#1", "ComboBox17#12", "ComboBox34#1",
                               "Edit1=60"};
        // With only the clear time typed, the message names the first list the command checks.
        list("device slot enable at start", "Button10", {"Edit1=60"}, "Enable");
        // With ComboBox6 chosen, the next list checked still shows only its start text, with no
        // item chosen.
        list("device master role: its start text shown", "Button10", {"ComboBox6#1", "Edit1=60"},
             "Decive Mode");
        list("device meter type", "Button10", slot + QStringList{"ComboBox17#-1"}, "Meter Type");
        list("device preamble", "Button10", slot + QStringList{"ComboBox34#-1"}, "Preamble Length");
        // The slot list comes before the others in the inputs; the order does not matter here,
        // since each entry sets a different control.
        list("device slot itself", "Button10", QStringList{"ComboBox41#-1"} + slot, "Meter ID");
        // The clear time's conversion error is reported ahead of the slot's missing choice, so
        // this command converts the clear time first.
        row("device: the clear time's message first", "Button10", {"ComboBox41#-1", "Edit1=x"},
            "'x' is not a valid integer value.");

        // Item choices for all five format lists; the rows below append one cleared list after
        // them.
        const QStringList formats{"FAMOUT1#1", "FAMOUT3#3", "FAMOUT5#4", "FAMOUT7#0", "FAMOUT9#2"};
        list("value formats at start", "Button21", {}, "Current value format");
        // The four lists before FAMOUT9 stay chosen, so it is the only one that can be reported.
        list("value format of variable 4", "Button21", formats + QStringList{"FAMOUT9#-1"},
             "Variable_4 value format");
        // Even with every format chosen, a slot list with no item refuses the command under the
        // slot list's name.
        list("value formats of no slot", "Button21", QStringList{"ComboBox41#-1"} + formats,
             "Meter ID");

        // Only the command text is typed, so the message names the read command's list, which is
        // left with no item.
        list("read command 1 not enabled or not", "Button17", {"Edit4=01 03"},
             "Read Meter Command 1");
        list("read command 2 not enabled or not", "Button18", {"Edit5=01 03"},
             "Read Meter Command 2");
        // Here that list is chosen and the slot is cleared, so the slot list is reported instead.
        list("read command of no slot", "Button17",
             {"ComboBox41#-1", "ComboBox28#1", "Edit4=01 03"}, "Meter ID");

        // A complete set of choices and in-range addresses for the parse format command; each row
        // below clears one list after them.
        const QStringList parse{"ComboBox15#5", "RADCOM1#1",  "READADR1=5", "READLG1#1",
                                "RADCOM3#2",    "READADR3=9", "READLG3#0",  "RADCOM5#2",
                                "READADR5=13",  "READLG5#0",  "RADCOM7#2",  "READADR7=17",
                                "READLG7#0"};
        list("parse format: address bits", "Button12", parse + QStringList{"ComboBox15#-1"},
             "Address Bits (Data Length)");
        list("parse format: first read command", "Button12", parse + QStringList{"RADCOM1#-1"},
             "Variable_1 Read Command No.");
        list("parse format: third length", "Button12", parse + QStringList{"READLG5#-1"},
             "Variable_3 Data Length");
        // The addresses are in range but no list is chosen, so the first list read, Variable_1's
        // read command, is reported.
        list("parse format: addresses typed, nothing chosen", "Button12",
             {"READADR1=1", "READADR3=2", "READADR5=3", "READADR7=4"},
             "Variable_1 Read Command No.");
        list("parse format of no slot", "Button12", QStringList{"ComboBox41#-1"} + parse,
             "Meter ID");

        // ComboBox18 starts the way ComboBox7 does, with its first item's text shown and nothing
        // chosen.
        list("variable 1 mode at start: its first item shown", "Button2", {},
             "Variable 1 Coefficient mode");
        // The coefficient must be five characters; "0.1" has three, and its message comes before
        // the one for the unchosen mode list.
        row("variable 1: the coefficient's message first", "Button2", {"Beilv=0.1"},
            "Enter five characters for the variable 1 coefficient, such as 0.001.");

        // The current outputs: each calibration value must be a number, the channel an item.
        list("output A channel: its start text shown", "Button34", {"IA4MA=00800", "IA20MA=04000"},
             "IADOUT Channel Selection");
        // Choosing item 2 and then typing its text over it still leaves no item chosen.
        list("output B channel typed", "Button36",
             {"IBCH#2", "IBCH=Variable_3", "IB4MA=00800", "IB20MA=04000"},
             "IBDOUT Channel Selection");
        // At start the calibration fields hold their placeholder text, which is not a number and
        // is quoted in the message.
        row("output A at start: the placeholder text", "Button34", {},
            "IADOUT DC4MA must be a number such as 00800, not 'IA4MA'.");
        // Output B's DC4MA field starts with the same text, so its message also quotes 'IA4MA'.
        row("output B at start: the placeholder text", "Button36", {"IBCH#1"},
            "IBDOUT DC4MA must be a number such as 00800, not 'IA4MA'.");
        // The channel and the DC4MA value are valid, so the check moves on to DC20MA and quotes
        // its placeholder.
        row("output A 20 mA placeholder", "Button34", {"IACH#1", "IA4MA=00800"},
            "IADOUT DC20MA must be a number such as 04000, not 'IA20MA'.");
        // An empty field is not a number either; DC4MA is checked before DC20MA, so only its
        // message shows.
        row("output B empty values", "Button36", {"IBCH#0", "IB4MA=", "IB20MA="},
            "IBDOUT DC4MA must be a number such as 00800, not ''.");
        // A second decimal point, a sign alone and a blank between digits are each refused, while
        // blanks around a signed number go out, as the next test shows.
        row("output B two points", "Button36", {"IBCH#0", "IB4MA=1.2.3", "IB20MA=04000"},
            "IBDOUT DC4MA must be a number such as 00800, not '1.2.3'.");
        row("output A sign alone", "Button34", {"IACH#0", "IA4MA=00800", "IA20MA=-"},
            "IADOUT DC20MA must be a number such as 04000, not '-'.");
        row("output A blank inside", "Button34", {"IACH#0", "IA4MA=8 00", "IA20MA=04000"},
            "IADOUT DC4MA must be a number such as 00800, not '8 00'.");
    }
    // Each refusal must leave in place the connection check that was pending before it, and leave
    // the typed fields as they were.
    void valueTheCommandCannotCarryIsRefused() {
        QFETCH(QString, control);
        QFETCH(QStringList, inputs);
        QFETCH(QString, message);
        WindowFixture f;
        f.click("Button6");  // the connection check is pending with its time-out running
        // Text is put in the receive memo so the test can see whether the command empties it.
        f.get<QPlainTextEdit>("Memo10")->setPlainText("earlier reply");
        f.apply(inputs);

        f.click(control.toLatin1().constData());
        // In the error box, as a conversion error is.
        QCOMPARE(f.messages.shown, std::vector<std::string>{message.toStdString()});
        QCOMPARE(lastLogLine(f), "-- error box: " + message);
        QCOMPARE(f.port.writes.size(), std::size_t{1});  // the connection check only
        // A set command has emptied the buffers before reading; the factory command leaves them.
        const bool factory =
            control == "Button60" || control == "Button34" || control == "Button36";
        // The factory command leaves the connection check's bytes in the send buffer.
        QCOMPARE(f.sendBuffer(), factory ? QString("QQQ#QV#") : QString());
        QCOMPARE(f.receiveBuffer(), factory ? QString("earlier reply") : QString());
        kt730::Engine& e = f.window.engine();
        // Request 201 with its time-out timer still running shows that the refused command neither
        // replaced nor stopped the connection check.
        QCOMPARE(int(e.requestCode()), 201);
        QVERIFY(e.timer3().isEnabled());
        // Each field keeps what was typed last into it.
        QMap<QString, QString> typed;
        // Keeps the last text for each field, since a later "Name=" input overwrites an earlier
        // one; "Name#index" choices have no '=' and are skipped.
        for (const QString& input : inputs) {
            if (input.contains('=')) typed[input.section('=', 0, 0)] = input.section('=', 1);
        }
        for (auto it = typed.begin(); it != typed.end(); ++it) {
            // The field name is put on both sides so that a failing comparison names the field.
            QCOMPARE(it.key() + "=" + typedText(f, it.key()), it.key() + "=" + it.value());
        }
    }

    // The bytes column is both the single write and the send buffer's text.
    void numbersThatFitGoOutAsBefore_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("slave address 0")
            << "Button29" << QStringList{"Edit14=0"} << QByteArray("QQS#ADR:000#");
        QTest::newRow("slave address 999")
            << "Button29" << QStringList{"Edit14=999"} << QByteArray("QQS#ADR:999#");
        // "-0" converts to 0, which is in range, and goes out as 000.
        QTest::newRow("polling -0")
            << "Button27" << QStringList{"Edit6=-0"} << QByteArray("QQS#JTM:000#");
        QTest::newRow("base A 99999")
            << "Button28" << QStringList{"ABadr=99999"} << QByteArray("QQS#AADR:99999#");
        // The serial is padded to eight digits (0 gives 00000000), but a longer one goes out
        // whole; the inspector is padded to three.
        QTest::newRow("production largest serial, inspector 999")
            << "Button60" << QStringList{"PCBSN=2147483647", "JIANZHI=999"}
            << QByteArray("KVRTNB#PCBSN:2147483647,999#");
        QTest::newRow("production 0, inspector 0")
            << "Button60" << QStringList{"PCBSN=0", "JIANZHI=0"}
            << QByteArray("KVRTNB#PCBSN:00000000,000#");
        // The clear time is at the top of its range, with every device list on item 0.
        QTest::newRow("buffer clear time 999")
            << "Button10"
            << QStringList{"ComboBox6#0", "ComboBox16#0", "ComboBox17#0", "ComboBox34#0",
                           "Edit1=999"}
            << QByteArray("QQS#HART0:0,0,00,4,999#");
        // The start addresses sit at both ends of 0 to 99.
        QTest::newRow("start addresses 0 and 99")
            << "Button12" << QStringList{"RADCOM1#0",   "READADR1=0", "READLG1#0",   "RADCOM3#1",
                                         "READADR3=99", "READLG3#1",  "RADCOM5#2",   "READADR5=9",
                                         "READLG5#0",   "RADCOM7#0",  "READADR7=10", "READLG7#1"}
            << QByteArray("QQS#MDBS0:8,0000,1991,2090,0101#");
        // The items chosen, and the calibration values that are numbers, go out as before.
        QTest::newRow("operating mode chosen after its start text")
            << "Button24" << QStringList{"ComboBox7#0"} << QByteArray("QQS#MD:0#");
        // After DFOT comes the chosen slot, 4, then one digit per format list: here items 0 to 4,
        // in order.
        QTest::newRow("value formats chosen, device 4")
            << "Button21" << QStringList{"ComboBox41#4", "FAMOUT1#0", "FAMOUT3#1",
                                         "FAMOUT5#2",    "FAMOUT7#3", "FAMOUT9#4"}
            << QByteArray("QQS#DFOT4:01234#");
        QTest::newRow("variable 1 mode 0")
            << "Button2" << QStringList{"ComboBox18#0"} << QByteArray("QQS#FMW:0,0.001#");
        QTest::newRow("output A on Variable_2")
            << "Button34" << QStringList{"IACH#2", "IA4MA=00800", "IA20MA=04000"}
            << QByteArray("KVRTNB#IA01:2,00800,04000#");
        // The calibration values go out exactly as typed, blanks and signs included; the only
        // check is that each is a number.
        QTest::newRow("output B signed decimals, blanks around")
            << "Button36" << QStringList{"IBCH#4", "IB4MA= -12.5", "IB20MA=+.5 "}
            << QByteArray("KVRTNB#IB01:4, -12.5,+.5 #");
    }
    // With no error box, exactly one write must carry the bytes, and the send buffer must show
    // them as Latin-1 text.
    void numbersThatFitGoOutAsBefore() {
        QFETCH(QString, control);
        QFETCH(QStringList, inputs);
        QFETCH(QByteArray, bytes);
        WindowFixture f;
        f.apply(inputs);
        f.click(control.toLatin1().constData());
        QCOMPARE(f.messages.shown, std::vector<std::string>{});
        QCOMPARE(f.port.writes.size(), std::size_t{1});
        QCOMPARE(QByteArray::fromStdString(f.written()), bytes);
        QCOMPARE(f.sendBuffer(), QString::fromLatin1(bytes));
    }

    // ---- The module's answer, in the status bar and the session log ----

    void answerIsReported_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("report");
        QTest::newRow("slave address")
            << "Button29" << QStringList{"Edit14=5"} << QByteArray("OK ADR")
            << "Set slave address: the module answered 'OK ADR'";
        QTest::newRow("refused by the module")
            << "Button27" << QStringList{"Edit6=50"} << QByteArray("ERR")
            << "Set polling interval: the module answered 'ERR'";
        QTest::newRow("device value formats of the chosen slot")
            << "Button21" << QStringList{"ComboBox41#2", "FAMOUT1#0", "FAMOUT3#0",
                                         "FAMOUT5#0",    "FAMOUT7#0", "FAMOUT9#0"}
            << QByteArray("OK DFOT") << "Set device 2 value formats: the module answered 'OK DFOT'";
        // The length is passed explicitly because the data holds control bytes; the report shows
        // each of the three non-printable bytes as '.'.
        QTest::newRow("a row's command string, bytes not printable")
            << "Button3" << QStringList{"ONECMAD01=01 03"} << QByteArray("OK\r\nWCAD\x01", 9)
            << "Set command string 1: the module answered 'OK..WCAD.'";
        // With no inputs, the factory command sends its start-state values.
        QTest::newRow("factory command") << "Button60" << QStringList{} << QByteArray("OK PCBSN")
                                         << "Set production data: the module answered 'OK PCBSN'";
        QTest::newRow("output B") << "Button36"
                                  << QStringList{"IBCH#0", "IB4MA=00800", "IB20MA=04000"}
                                  << QByteArray("OK IB01")
                                  << "Set output B channel and calibration: the module answered "
                                     "'OK IB01'";
    }
    void answerIsReported() {
        QFETCH(QString, control);
        QFETCH(QStringList, inputs);
        QFETCH(QByteArray, answer);
        QFETCH(QString, report);
        WindowFixture f;
        f.apply(inputs);
        f.click(control.toLatin1().constData());
        QCOMPARE(f.port.writes.size(), std::size_t{1});
        f.reply(answer.toStdString());
        QCOMPARE(waitStatus(f), report);
        // The session log holds the same report, after "-- ".
        QCOMPARE(lastLogLine(f), "-- " + report);
        QCOMPARE(f.messages.shown, std::vector<std::string>{});
    }

    void setWithoutAnswerIsReportedAtItsTimeOut() {
        WindowFixture f;
        f.apply({"Edit14=5"});
        f.click("Button29");
        // Until an answer or the time-out arrives, the status bar names the pending request, 200
        // for a set command.
        QCOMPARE(waitStatus(f), QString("Waiting for reply: Set (request 200)"));
        // At 2999 ms the status still shows the wait; the report appears exactly at 3000 ms.
        f.advance(2999);
        QCOMPARE(waitStatus(f), QString("Waiting for reply: Set (request 200)"));
        f.advance(1);
        QCOMPARE(waitStatus(f), QString("Set slave address: no answer in 3 s"));
        const auto& entries = f.window.sessionLog().entries();
        // At least three entries are needed to read the one two places before the last.
        QVERIFY(entries.size() >= 3);
        // The time-out line, the report, then the time-out's message box as before.
        QCOMPARE(QString::fromStdString(
                     kt730::sessionlog::entryText(entries[entries.size() - 2]).substr(24)),
                 QString("-- Set slave address: no answer in 3 s"));
        QCOMPARE(lastLogLine(f), QString("-- message: !"));
        QCOMPARE(f.messages.shown, std::vector<std::string>{"!"});

        // A late answer is shown as before, but is no longer this command's.
        f.reply("OK ADR");
        // The reply still reaches the receive text, and the log records it as received data (6
        // bytes for "OK ADR") instead of as a report.
        QCOMPARE(f.receiveBuffer(), QString("OK ADR"));
        QVERIFY(lastLogLine(f).startsWith("RX 6 bytes"));
    }
};

QTEST_MAIN(SetCommandTest)
#include "set_command_test.moc"
