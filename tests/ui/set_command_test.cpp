// The set and factory commands of every tab through their one path: a number that goes out as a
// fixed count of digit characters and does not fit them is refused with a message naming its field
// and range, and nothing is sent; the numbers that fit go out as before. After each command the
// status bar and the session log say what the module answered, or that it did not.
#include <QPlainTextEdit>
#include <QtTest>
#include <string>

#include "link/engine.h"
#include "support/window_fixture.h"

using kt730::testing::WindowFixture;

namespace {

QString waitStatus(WindowFixture& f) { return f.label("waitStatus")->text(); }

QString lastLogLine(WindowFixture& f) {
    const auto& entries = f.window.sessionLog().entries();
    if (entries.empty()) return "NO LOG LINE";
    // Without its date and time.
    return QString::fromStdString(kt730::sessionlog::entryText(entries.back())).mid(24);
}

// The text each "Name=text" input left in its control.
QString typedText(WindowFixture& f, const QString& name) {
    if (auto* list = f.window.findChild<QComboBox*>(name)) return list->currentText();
    return f.edit(name.toLatin1().constData())->text();
}

}  // namespace

class SetCommandTest : public QObject {
    Q_OBJECT

  private slots:
    void numberItsDigitsCannotHoldIsRefused_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QStringList>("inputs");  // "Name=typed text"
        QTest::addColumn<QString>("message");

        auto row = [](const char* name, const char* control, const QStringList& inputs,
                      const char* message) { QTest::newRow(name) << control << inputs << message; };
        row("slave address 1000", "Button29", {"Edit14=1000"},
            "Modbus Slave Address must be from 0 to 999, not '1000'.");
        row("slave address -5", "Button29", {"Edit14=-5"},
            "Modbus Slave Address must be from 0 to 999, not '-5'.");
        row("polling 9999", "Button27", {"Edit6=9999"},
            "Meter Polling Interval must be from 0 to 999, not '9999'.");
        row("polling -5", "Button27", {"Edit6=-5"},
            "Meter Polling Interval must be from 0 to 999, not '-5'.");
        row("polling hex 1000", "Button27", {"Edit6=$3E8"},
            "Meter Polling Interval must be from 0 to 999, not '$3E8'.");
        row("base A 100000", "Button28", {"ABadr=100000"},
            "RS485A Base Address must be from 0 to 99999, not '100000'.");
        row("base A -7", "Button28", {"ABadr=-7"},
            "RS485A Base Address must be from 0 to 99999, not '-7'.");
        row("base B 123456", "Button32", {"BBadr=123456"},
            "RS485B Base Address must be from 0 to 99999, not '123456'.");
        row("base B largest integer", "Button32", {"BBadr=2147483647"},
            "RS485B Base Address must be from 0 to 99999, not '2147483647'.");
        row("production negative serial", "Button60", {"PCBSN=-42"},
            "PCBSN must be from 0 to 2147483647, not '-42'.");
        row("production inspector 1000", "Button60", {"JIANZHI=1000"},
            "Inspector must be from 0 to 999, not '1000'.");
        row("production negative inspector", "Button60", {"JIANZHI=-1"},
            "Inspector must be from 0 to 999, not '-1'.");
        row("production serial checked first", "Button60", {"PCBSN=-1", "JIANZHI=1000"},
            "PCBSN must be from 0 to 2147483647, not '-1'.");

        row("buffer clear time 1000", "Button10", {"Edit1=1000"},
            "Buffer Clear Time must be from 0 to 999, not '1000'.");
        row("buffer clear time -1", "Button10", {"Edit1=-1"},
            "Buffer Clear Time must be from 0 to 999, not '-1'.");
        const QStringList goodAddresses{"READADR1=1", "READADR3=2", "READADR5=3", "READADR7=4"};
        row("first start address 100", "Button12", goodAddresses + QStringList{"READADR1=100"},
            "Variable_1 Data Start Address must be from 0 to 99, not '100'.");
        row("fourth start address -5", "Button12", goodAddresses + QStringList{"READADR7=-5"},
            "Variable_4 Data Start Address must be from 0 to 99, not '-5'.");
        row("rows in order: range before a later conversion", "Button12",
            goodAddresses + QStringList{"READADR3=120", "READADR5=x"},
            "Variable_2 Data Start Address must be from 0 to 99, not '120'.");
        row("rows in order: conversion before a later range", "Button12",
            goodAddresses + QStringList{"READADR3=x", "READADR5=120"},
            "'x' is not a valid integer value.");
    }
    void numberItsDigitsCannotHoldIsRefused() {
        QFETCH(QString, control);
        QFETCH(QStringList, inputs);
        QFETCH(QString, message);
        WindowFixture f;
        f.click("Button6");  // the connection check is pending with its time-out running
        f.get<QPlainTextEdit>("Memo10")->setPlainText("earlier reply");
        f.apply(inputs);

        f.click(control.toLatin1().constData());
        // In the error box, as a conversion error is.
        QCOMPARE(f.messages.shown, std::vector<std::string>{message.toStdString()});
        QCOMPARE(lastLogLine(f), "-- error box: " + message);
        QCOMPARE(f.port.writes.size(), std::size_t{1});  // the connection check only
        // A set command has emptied the buffers before reading; the factory command leaves them.
        const bool factory = control == "Button60";
        QCOMPARE(f.sendBuffer(), factory ? QString("QQQ#QV#") : QString());
        QCOMPARE(f.receiveBuffer(), factory ? QString("earlier reply") : QString());
        kt730::Engine& e = f.window.engine();
        QCOMPARE(int(e.requestCode()), 201);
        QVERIFY(e.timer3().isEnabled());
        // Each field keeps what was typed last into it.
        QMap<QString, QString> typed;
        for (const QString& input : inputs) typed[input.section('=', 0, 0)] = input.section('=', 1);
        for (auto it = typed.begin(); it != typed.end(); ++it) {
            QCOMPARE(it.key() + "=" + typedText(f, it.key()), it.key() + "=" + it.value());
        }
    }

    void numbersThatFitGoOutAsBefore_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("slave address 0")
            << "Button29" << QStringList{"Edit14=0"} << QByteArray("QQS#ADR:000#");
        QTest::newRow("slave address 999")
            << "Button29" << QStringList{"Edit14=999"} << QByteArray("QQS#ADR:999#");
        QTest::newRow("polling -0")
            << "Button27" << QStringList{"Edit6=-0"} << QByteArray("QQS#JTM:000#");
        QTest::newRow("base A 99999")
            << "Button28" << QStringList{"ABadr=99999"} << QByteArray("QQS#AADR:99999#");
        QTest::newRow("production largest serial, inspector 999")
            << "Button60" << QStringList{"PCBSN=2147483647", "JIANZHI=999"}
            << QByteArray("KVRTNB#PCBSN:2147483647,999#");
        QTest::newRow("production 0, inspector 0")
            << "Button60" << QStringList{"PCBSN=0", "JIANZHI=0"}
            << QByteArray("KVRTNB#PCBSN:00000000,000#");
        QTest::newRow("buffer clear time 999")
            << "Button10" << QStringList{"Edit1=999"} << QByteArray("QQS#HART0:/,/,00,4,999#");
        QTest::newRow("start addresses 0 and 99")
            << "Button12" << QStringList{"READADR1=0", "READADR3=99", "READADR5=9", "READADR7=10"}
            << QByteArray("QQS#MDBS0:8,/00/,/99/,/09/,/10/#");
    }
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
            << "Button21" << QStringList{"ComboBox41#2"} << QByteArray("OK DFOT")
            << "Set device 2 value formats: the module answered 'OK DFOT'";
        QTest::newRow("a row's command string, bytes not printable")
            << "Button3" << QStringList{"ONECMAD01=01 03"} << QByteArray("OK\r\nWCAD\x01", 9)
            << "Set command string 1: the module answered 'OK..WCAD.'";
        QTest::newRow("factory command") << "Button60" << QStringList{} << QByteArray("OK PCBSN")
                                         << "Set production data: the module answered 'OK PCBSN'";
        QTest::newRow("output B") << "Button36" << QStringList{} << QByteArray("OK IB01")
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
        QCOMPARE(lastLogLine(f), "-- " + report);
        QCOMPARE(f.messages.shown, std::vector<std::string>{});
    }

    void setWithoutAnswerIsReportedAtItsTimeOut() {
        WindowFixture f;
        f.apply({"Edit14=5"});
        f.click("Button29");
        QCOMPARE(waitStatus(f), QString("Waiting for reply: Set (request 200)"));
        f.advance(2999);
        QCOMPARE(waitStatus(f), QString("Waiting for reply: Set (request 200)"));
        f.advance(1);
        QCOMPARE(waitStatus(f), QString("Set slave address: no answer in 3 s"));
        const auto& entries = f.window.sessionLog().entries();
        QVERIFY(entries.size() >= 3);
        // The time-out line, the report, then the time-out's message box as before.
        QCOMPARE(QString::fromStdString(
                     kt730::sessionlog::entryText(entries[entries.size() - 2]).substr(24)),
                 QString("-- Set slave address: no answer in 3 s"));
        QCOMPARE(lastLogLine(f), QString("-- message: !"));
        QCOMPARE(f.messages.shown, std::vector<std::string>{"!"});

        // A late answer is shown as before, but is no longer this command's.
        f.reply("OK ADR");
        QCOMPARE(f.receiveBuffer(), QString("OK ADR"));
        QVERIFY(lastLogLine(f).startsWith("RX 6 bytes"));
    }
};

QTEST_MAIN(SetCommandTest)
#include "set_command_test.moc"
