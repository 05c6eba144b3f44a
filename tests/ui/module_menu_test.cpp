// The Module menu: a module's whole configuration saved to a file, restored from one and compared
// with one, each read and write a job on the window's runner.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <map>
#include <set>
#include <utility>

#include "app/job_runner.h"
#include "config/configuration_diff.h"
#include "config/configuration_file.h"
#include "config/differences_dialog.h"
#include "config/module_menu_dialog.h"
#include "record/record_dialog.h"
#include "support/window_fixture.h"

using kt730::config::Configuration;
using kt730::config::DifferencesDialog;
using kt730::config::ModuleMenu;
using kt730::testing::WindowFixture;

namespace {

// A device slot's reply as the module gives it at its factory settings: slot 0 is on.
std::string slotReply(int slot) {
    const std::string n = std::to_string(slot);
    return "QQ" + n + ":FMW:0,0.001;FMU:1.000,1.000,1.000;HART" + n + ":" +
           (slot == 0 ? "1" : "0") + ",1,01,5,060;DFO" + n + ":00000;ZDY" + n +
           ":8,0000,0000,0000,0000;MD:0;CAMD" + n + "1:0<00,;CAMD" + n + "2:0<00,";
}

const std::string kSystemReply =
    "QX:BA1:30,BA2:30,MD:0,ADR:001,XY1:3,XY2:3,JTM:050,AADR:00000,00000,SN:00000000,JZ:001";

// The module's answers to the fourteen queries of a whole read, at its factory settings.
std::map<std::string, std::string> factoryReplies() {
    std::map<std::string, std::string> replies = {
        {"QQQ#QV#", "QV:KT730-T-B-2,V1.00"},
        {"QQQ#QX#", kSystemReply},
        {"QQQ#QX2#", "QX2:IA01:1,00800,04000;IB01:0,00800,04000"},
    };
    for (int slot = 0; slot < 5; ++slot) {
        replies["QQQ#QQ" + std::to_string(slot) + "#"] = slotReply(slot);
    }
    for (int row = 1; row <= 6; ++row) {
        replies["QQQ#RCAD0" + std::to_string(row) + "#"] = "RCAD" + std::to_string(row) + ":0<00,";
    }
    return replies;
}

// The same settings as a configuration, worked out from the replies above.
Configuration factory() {
    Configuration c;
    c.devices[0].enabled = true;
    c.outputs[0].channel = 1;
    return c;
}

struct Session : WindowFixture {
    Session() {
        click("Button1");  // Open
        window.show();
        menu()->today = [] { return QDate(2026, 12, 13); };
        menu()->askSaveFile = [this](QWidget*, const QString& suggested) {
            suggestedName = suggested;
            return saveTo;
        };
        menu()->askOpenFile = [this](QWidget*, const QString&) { return openFrom; };
    }

    ModuleMenu* menu() { return get<ModuleMenu>("moduleMenu"); }
    QString status() { return label("waitStatus")->text(); }
    void choose(const char* action) {
        QAction* a = menu()->findChild<QAction*>(QString::fromLatin1(action));
        if (a == nullptr) qFatal("no action named %s", action);
        a->trigger();
    }
    // The dialog showing now (a closed one goes once the event loop turns).
    DifferencesDialog* dialog() {
        for (auto* d : window.findChildren<DifferencesDialog*>()) {
            if (d->isVisible()) return d;
        }
        return nullptr;
    }
    QString fileOf(const Configuration& c, const char* name = "file.json") {
        return fileWith(kt730::config::toJson(c), name);
    }
    QString fileWith(const std::string& text, const char* name = "file.json") {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
        f.write(text.data(), static_cast<qint64>(text.size()));
        return path;
    }

    // Answers each command as the module does, until nothing more is written: a query from the
    // table, a set command with "OK", after which the queries it changes answer anew.
    void answer() {
        while (answered < port.writes.size()) {
            const auto& bytes = port.writes[answered++];
            const std::string command(bytes.begin(), bytes.end());
            if (command.starts_with("QQS#") || command.starts_with("KVRTNB#")) {
                if (const auto set = onSet.find(command); set != onSet.end()) {
                    replies[set->second.first] = set->second.second;
                }
                port.deliver("OK");
            } else if (const auto reply = replies.find(command); reply != replies.end()) {
                port.deliver(reply->second);
            } else {
                unexpected.push_back(command);
            }
            // Past the module's 100 ms of quiet that ends a reply whose end cannot be known.
            advance(150);
        }
        advance(1);
    }
    // Answers as answer() does until `command` has had its answer, and no further.
    void answerUntil(const std::string& command) {
        for (int turns = 0; turns < 1000; ++turns) {
            while (answered < port.writes.size()) {
                const auto& bytes = port.writes[answered++];
                const std::string text(bytes.begin(), bytes.end());
                if (text.starts_with("QQS#") || text.starts_with("KVRTNB#")) {
                    port.deliver("OK");
                } else if (const auto reply = replies.find(text); reply != replies.end()) {
                    port.deliver(reply->second);
                }
                if (text == command) return;
            }
            advance(50);
        }
        qFatal("%s was never written", command.c_str());
    }
    // Answers as answer() does until `count` set commands have been written; the last of them
    // waits for its answer.
    void answerUntilSetCommands(std::size_t count) {
        for (int turns = 0; turns < 1000 && setCommands().size() < count; ++turns) {
            while (answered < port.writes.size() && setCommands().size() < count) {
                const auto& bytes = port.writes[answered++];
                const std::string text(bytes.begin(), bytes.end());
                if (text.starts_with("QQS#") || text.starts_with("KVRTNB#")) {
                    port.deliver("OK");
                } else if (const auto reply = replies.find(text); reply != replies.end()) {
                    port.deliver(reply->second);
                }
            }
            advance(50);
        }
    }
    std::vector<std::string> setCommands() const {
        std::vector<std::string> out;
        for (const auto& w : port.writes) {
            std::string text(w.begin(), w.end());
            if (!text.starts_with("QQQ#")) out.push_back(text);
        }
        return out;
    }

    QTemporaryDir dir;
    QString saveTo;
    QString openFrom;
    QString suggestedName;
    std::map<std::string, std::string> replies = factoryReplies();
    std::map<std::string, std::pair<std::string, std::string>> onSet;
    std::size_t answered = 0;
    std::vector<std::string> unexpected;
};

// The Setting column of the dialog's table.
QStringList settingsShown(DifferencesDialog& dialog) {
    auto* table = dialog.findChild<QTableWidget*>("differenceTable");
    QStringList out;
    for (int row = 0; row < table->rowCount(); ++row) out << table->item(row, 1)->text();
    return out;
}

QStringList rowOf(DifferencesDialog& dialog, const QString& setting) {
    auto* table = dialog.findChild<QTableWidget*>("differenceTable");
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 1)->text() != setting) continue;
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c) cells << table->item(row, c)->text();
        return cells;
    }
    return {};
}

}  // namespace

class ModuleMenuTest : public QObject {
    Q_OBJECT

  private slots:
    void saveWritesAFileThatReadsBack() {
        Session s;
        s.saveTo = s.dir.filePath("module.json");
        s.choose("saveConfiguration");
        QVERIFY(!s.menu()->isEnabled());  // while its job runs
        s.answer();
        QVERIFY(s.unexpected.empty());
        QCOMPARE(s.port.writes.size(), std::size_t{14});
        QCOMPARE(s.suggestedName, QString("kt730-1-20261213.json"));
        QVERIFY(s.messages.shown.empty());
        QVERIFY(s.menu()->isEnabled());

        QFile file(s.saveTo);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        const auto reading = kt730::config::fromJson(text.toStdString());
        QVERIFY(reading.errors.empty());
        QVERIFY(reading.configuration.has_value());
        QVERIFY(kt730::config::differences(factory(), *reading.configuration,
                                           kt730::config::DiffScope::all())
                    .empty());
        QCOMPARE(reading.configuration->identification, std::string("QV:KT730-T-B-2,V1.00"));
        QVERIFY(!reading.configuration->readAt.empty());
        QCOMPARE(s.status(), "Saved the configuration to " + QDir::toNativeSeparators(s.saveTo) +
                                 QStringLiteral("."));
    }

    void saveWhereNoFileCanBeWrittenSaysSo() {
        Session s;
        s.saveTo = s.dir.filePath("no-such-folder/module.json");
        s.choose("saveConfiguration");
        s.answer();
        QCOMPARE(s.messages.shown.size(), std::size_t{1});
        QVERIFY2(QString::fromStdString(s.messages.shown[0]).contains("cannot write"),
                 s.messages.shown[0].c_str());
        QVERIFY(!QFile::exists(s.saveTo));
        QVERIFY2(s.status().startsWith("Save Configuration: cannot write"), qPrintable(s.status()));
    }

    // Each way a job of the menu can end leaves its line in the status bar.
    void everyEndIsSaidInTheStatusBar() {
        {  // read, and no file chosen
            Session s;
            s.choose("saveConfiguration");
            s.answer();
            QCOMPARE(s.status(), QString("Save Configuration: the module was read; no file was "
                                         "chosen, so nothing was saved."));
        }
        {  // cancelled while reading
            Session s;
            s.choose("saveConfiguration");
            s.click("jobCancel");
            s.answer();
            QCOMPARE(s.port.writes.size(), std::size_t{1});
            QVERIFY2(s.status().startsWith("Reading the module's configuration: cancelled after"),
                     qPrintable(s.status()));
            QVERIFY(s.messages.shown.empty());
        }
        {  // failed: the module does not answer
            Session s;
            s.choose("saveConfiguration");
            s.advance(20000);
            QVERIFY(!s.window.jobRunner().jobRunning());
            QVERIFY2(s.status().startsWith("Reading the module's configuration failed: "),
                     qPrintable(s.status()));
            QCOMPARE(s.messages.shown.size(), std::size_t{1});
        }
    }

    // The rows follow the two boxes; Write to Module sends only the planned set commands, the
    // module is read back, and the current tab reads what it shows again.
    void restoreShowsTheDifferencesAndSendsOnlyThem() {
        Session s;
        Configuration file = factory();
        file.system.pollingInterval = 100;
        file.devices[2].preambles = 7;
        file.system.slaveAddress = 9;
        file.outputs[0].calibration4mA = 810;
        s.openFrom = s.fileOf(file);
        std::string after = kSystemReply;
        after.replace(after.find("JTM:050"), 7, "JTM:100");
        std::string slot2 = slotReply(2);
        slot2.replace(slot2.find("HART2:0,1,01,5"), 14, "HART2:0,1,01,7");
        s.onSet = {{"QQS#JTM:100#", {"QQQ#QX#", after}},
                   {"QQS#HART2:0,1,01,7,060#", {"QQQ#QQ2#", slot2}}};

        s.choose("restoreConfiguration");
        s.answer();
        QVERIFY(s.setCommands().empty());  // the dry run only reads
        DifferencesDialog* dialog = s.dialog();
        QVERIFY(dialog != nullptr);
        QVERIFY(dialog->isVisible());

        const QString polling = "system.meter_polling_interval_ms";
        const QString preambles = "devices[2].hart.preambles";
        const QString address = "system.modbus_slave_address";
        const QString calibration = "calibration.a.at_4_ma";
        struct Case {
            bool identity;
            bool calibration;
            QStringList rows;
        };
        const Case cases[] = {
            {false, false, {polling, preambles}},
            {true, false, {address, polling, preambles}},
            {false, true, {polling, preambles, calibration}},
            {true, true, {address, polling, preambles, calibration}},
            {false, false, {polling, preambles}},
        };
        for (const Case& c : cases) {
            dialog->findChild<QCheckBox*>("includeIdentity")->setChecked(c.identity);
            dialog->findChild<QCheckBox*>("includeCalibration")->setChecked(c.calibration);
            QStringList shown = settingsShown(*dialog);
            QStringList want = c.rows;
            shown.sort();
            want.sort();
            QCOMPARE(shown, want);
        }
        QCOMPARE(dialog->findChild<QLabel*>("differenceSummary")->text(),
                 QString("2 settings differ; Write to Module sends 2 set commands, then reads the "
                         "module back."));
        const QStringList row = rowOf(*dialog, polling);
        QCOMPARE(row.mid(2), (QStringList{"1000", "2000"}));  // on the module, in the file
        QCOMPARE(row[0], QString::fromStdString(
                             kt730::config::sectionName({kt730::config::SectionKind::System, 0})));
        QCOMPARE(rowOf(*dialog, preambles).mid(2), (QStringList{"5", "7"}));

        dialog->findChild<QPushButton*>("writeConfiguration")->click();
        s.answer();
        QVERIFY(s.unexpected.empty());
        QCOMPARE(s.setCommands(),
                 (std::vector<std::string>{"QQS#HART2:0,1,01,7,060#", "QQS#JTM:100#"}));
        QVERIFY2(s.messages.shown.empty(),
                 s.messages.shown.empty() ? "" : s.messages.shown[0].c_str());
        // The dry run's read, the write's read, two sets, the read back, and the System
        // Parameter tab's own query once the line is the tabs' again.
        QCOMPARE(s.port.writes.size(), std::size_t{14 + 14 + 2 + 14 + 1});
        QCOMPARE(s.written(), std::string("QQQ#QX#"));
        QCOMPARE(s.status(), QString("Wrote 2 settings; read back: the module holds them all."));
    }

    // A restore that moves the line the PC is on reopens the port at the module's new settings,
    // reads the module back there, compares and says so; the tabs read again. Cancel in the
    // dialog sends nothing.
    void restoreThatMovesThePcsLineReopensThereAndReadsBack() {
        Session s;
        Configuration file = factory();
        file.system.rs485a.baudCode = 4;  // 19200
        file.system.rs485a.parityCode = 2;
        s.openFrom = s.fileOf(file);
        std::string moved = kSystemReply;
        moved.replace(moved.find("BA1:30"), 6, "BA1:42");
        s.onSet = {{"QQS#BA1:42#", {"QQQ#QX#", moved}}};

        s.choose("restoreConfiguration");
        s.answer();
        QVERIFY(s.dialog() != nullptr);
        s.dialog()->reject();
        s.answer();
        QCOMPARE(s.port.writes.size(), std::size_t{14});

        s.choose("restoreConfiguration");
        s.answer();
        DifferencesDialog* dialog = s.dialog();
        QVERIFY(dialog != nullptr);
        QVERIFY(!dialog->findChild<QPushButton*>("writeConfiguration")->isEnabled());
        dialog->findChild<QCheckBox*>("includeIdentity")->setChecked(true);
        dialog->findChild<QPushButton*>("writeConfiguration")->click();
        s.answer();
        QVERIFY(s.unexpected.empty());
        QCOMPARE(s.setCommands(), std::vector<std::string>{"QQS#BA1:42#"});
        QVERIFY2(s.messages.shown.empty(),
                 s.messages.shown.empty() ? "" : s.messages.shown[0].c_str());
        // Open again, at the new settings, as Open does.
        QVERIFY(s.port.opened);
        QCOMPARE(s.port.lastSettings.baudRate, 19200);
        QCOMPARE(s.port.lastSettings.parity, kt730::Parity::Even);
        QCOMPARE(s.get<QPushButton>("Button1")->text(), QString("Close"));
        QCOMPARE(s.combo("ComboBox11")->currentText(), QString("19200"));
        QCOMPARE(s.combo("ComboBox10")->currentText(), QString("Even"));
        // The two dry runs' reads, the write's read, the set, the read back at the new settings,
        // then the tab's own query.
        QCOMPARE(s.port.writes.size(), std::size_t{14 + 14 + 14 + 1 + 14 + 1});
        QCOMPARE(s.written(), std::string("QQQ#QX#"));
        QCOMPARE(s.status(), QString("Wrote 1 setting; reopened at 19200 Even; read back: the "
                                     "module holds them all."));
    }

    // Nothing answers at the new settings (the PC is on the module's other port): the port closes
    // with the status bar's way to the moved port, and a box says what to do.
    void restoreThatMovesALineWhereNothingAnswersOffersTheReopen() {
        Session s;
        Configuration file = factory();
        file.system.rs485a.baudCode = 4;
        file.system.rs485a.parityCode = 2;
        s.openFrom = s.fileOf(file);
        s.choose("restoreConfiguration");
        s.answer();
        s.dialog()->findChild<QCheckBox*>("includeIdentity")->setChecked(true);
        s.dialog()->findChild<QPushButton*>("writeConfiguration")->click();
        s.answerUntil("QQS#BA1:42#");
        s.advance(1);
        QCOMPARE(s.setCommands(), std::vector<std::string>{"QQS#BA1:42#"});
        QVERIFY(s.window.jobRunner().jobRunning());  // reading back, and nothing answers
        s.advance(60000);
        QVERIFY(!s.window.jobRunner().jobRunning());
        QVERIFY(!s.port.opened);
        QCOMPARE(s.get<QPushButton>("Button1")->text(), QString("Open"));
        QVERIFY(s.get<QAbstractButton>("reopenAction")->isVisible());
        QCOMPARE(s.get<QAbstractButton>("reopenAction")->text(), QString("Reopen at 19200 Even"));
        QVERIFY2(s.status().contains("RS485 A"), qPrintable(s.status()));
        QCOMPARE(s.messages.shown.size(), std::size_t{1});
        const QString box = QString::fromStdString(s.messages.shown[0]);
        QVERIFY2(box.contains("nothing answered there") && box.contains("Compare with File"),
                 qPrintable(box));
    }

    // A write cancelled part way: the set command on the line has its answer awaited and counts
    // as it says (taken: written; no answer: not confirmed); the box names what was written and
    // what was not, and points to Compare with File; the status bar says the module was changed
    // only in part.
    void aCancelledWriteSaysWhatWasWrittenAndWhatNot_data() {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QStringList>("says");
        QTest::addColumn<QString>("status");
        QTest::newRow("the command on the line is taken")
            << true
            << QStringList{"cancelled after 2 of 3 settings were written",
                           "Written (2 of 3): device slot 2: HART parameters, device slot 3: HART "
                           "parameters",
                           "Not written: "}
            << "2 of 3 settings written;";
        QTest::newRow("the command on the line gets no answer")
            << false
            << QStringList{"cancelled after 1 of 3 settings were written",
                           "Written (1 of 3): device slot 2: HART parameters",
                           "Not confirmed: device slot 3: HART parameters", "Not written: "}
            << "1 of 3 settings written, 1 not confirmed";
    }
    void aCancelledWriteSaysWhatWasWrittenAndWhatNot() {
        QFETCH(bool, answered);
        QFETCH(QStringList, says);
        QFETCH(QString, status);
        Session s;
        Configuration file = factory();
        file.system.pollingInterval = 100;
        file.devices[2].preambles = 7;
        file.devices[3].preambles = 9;
        s.openFrom = s.fileOf(file);
        s.choose("restoreConfiguration");
        s.answer();
        s.dialog()->findChild<QPushButton*>("writeConfiguration")->click();
        // The write's read and its first set command, which the module takes; Cancel while the
        // second is on the line.
        s.answerUntilSetCommands(2);
        s.click("jobCancel");
        if (answered) {
            s.answer();
        } else {
            s.advance(3100);  // the set command's time-out
        }
        QCOMPARE(s.setCommands().size(), std::size_t{2});
        QCOMPARE(s.messages.shown.size(), std::size_t{1});
        const QString box = QString::fromStdString(s.messages.shown[0]);
        says << "only part of the file's settings"
             << "Compare with File"
             << "file.json";
        for (const QString& text : says) QVERIFY2(box.contains(text), qPrintable(box));
        QCOMPARE(box.contains("Not confirmed"), !answered);
        QVERIFY2(s.status().contains(status) && s.status().contains("changed in part"),
                 qPrintable(s.status()));
        QVERIFY(s.menu()->isEnabled());
    }

    // The window reads a configuration file as the command line does: within the same size and
    // nesting limits, refused with the same words before anything is sent, and a file with no
    // end (/dev/zero) is never read into memory whole.
    void aFileBeyondTheLimitsIsRefusedUnread_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("says");
        const QString tooLarge = QString::fromStdString(kt730::config::fileTooLargeMessage());
        QTest::newRow("a file with no end") << "/dev/zero" << tooLarge;
        QTest::newRow("a file one byte over the limit") << "large" << tooLarge;
        QTest::newRow("nested deeper than the limit") << "deep"
                                                      << "nests objects and arrays";
    }
    void aFileBeyondTheLimitsIsRefusedUnread() {
        QFETCH(QString, path);
        QFETCH(QString, says);
        Session s;
        if (path == "large") {
            std::string text = kt730::config::toJson(factory());
            text.resize(kt730::config::kFileSizeLimit + 1, ' ');
            path = s.fileWith(text, "large.json");
        } else if (path == "deep") {
            const std::size_t levels = kt730::config::kNestingLimit + 1;
            path = s.fileWith(std::string(levels, '[') + std::string(levels, ']'), "deep.json");
        }
        s.openFrom = path;
        s.choose("restoreConfiguration");
        s.answer();
        QVERIFY(s.port.writes.empty());
        QVERIFY(s.dialog() == nullptr);
        QCOMPARE(s.messages.shown.size(), std::size_t{1});
        const QString message = QString::fromStdString(s.messages.shown[0]);
        QVERIFY2(message.contains(says) && message.contains("Nothing was read from or sent"),
                 qPrintable(message));
    }

    void aFileThatCannotBeUsedSendsNothing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("says");
        std::string preambles = kt730::config::toJson(factory());
        std::size_t at = 0;
        for (int slot = 0; slot <= 2; ++slot) at = preambles.find("\"preambles\": 5", at + 1);
        preambles.replace(at, 14, "\"preambles\": 12");
        QTest::newRow("a value out of range")
            << QString::fromStdString(preambles) << "devices[2].hart.preambles: 12 is not in 4..9";
        QTest::newRow("not JSON") << "{ \"format\": "
                                  << "";
        QTest::newRow("no file") << QString() << "cannot read";
    }
    void aFileThatCannotBeUsedSendsNothing() {
        QFETCH(QString, text);
        QFETCH(QString, says);
        for (const char* action : {"restoreConfiguration", "compareWithFile"}) {
            Session s;
            s.openFrom =
                text.isNull() ? s.dir.filePath("missing.json") : s.fileWith(text.toStdString());
            s.choose(action);
            s.answer();
            QVERIFY(s.port.writes.empty());
            QVERIFY(s.dialog() == nullptr);
            QCOMPARE(s.messages.shown.size(), std::size_t{1});
            const QString message = QString::fromStdString(s.messages.shown[0]);
            QVERIFY2(message.contains(says) && message.contains("Nothing was read from or sent"),
                     qPrintable(message));
        }
    }

    void compareWithAnEqualFileSaysSo() {
        Session s;
        s.openFrom = s.fileOf(factory());
        s.choose("compareWithFile");
        s.answer();
        QCOMPARE(s.port.writes.size(), std::size_t{14});
        QVERIFY(s.dialog() == nullptr);
        QCOMPARE(s.messages.shown.size(), std::size_t{1});
        QVERIFY2(
            QString::fromStdString(s.messages.shown[0]).contains("the same settings as file.json"),
            s.messages.shown[0].c_str());
    }

    // A comparison shows the line too, and only closes.
    void compareShowsEveryComparedSetting() {
        Session s;
        Configuration file = factory();
        file.system.slaveAddress = 9;
        file.production.serialNumber = 12345678;  // names the unit; not compared
        s.openFrom = s.fileOf(file);
        s.choose("compareWithFile");
        s.answer();
        DifferencesDialog* dialog = s.dialog();
        QVERIFY(dialog != nullptr);
        QCOMPARE(settingsShown(*dialog), QStringList{"system.modbus_slave_address"});
        QCOMPARE(dialog->findChild<QLabel*>("differenceSummary")->text(),
                 QString("1 setting differs."));
        QVERIFY(dialog->findChild<QPushButton*>("writeConfiguration") == nullptr);
        QVERIFY(dialog->findChild<QCheckBox*>() == nullptr);
        QVERIFY(s.setCommands().empty());
    }

    // Module > Commissioning Record…: the dialog's fields and file, the module read as a job, the
    // record written in the format of the name's ending. A name with another ending keeps the
    // dialog open with the reason, and nothing is sent.
    void commissioningRecordOfTheModuleOnTheLine() {
        Session s;
        auto* records = s.window.findChild<kt730::record::RecordMenu*>("recordMenu");
        QVERIFY(records != nullptr);
        const QString path = s.dir.filePath("record.json");
        QString refusal;
        records->showDialog = [&](kt730::record::RecordDialog& dialog) {
            dialog.findChild<QLineEdit*>("recordSite")->setText("Pump station <North>");
            dialog.findChild<QLineEdit*>("recordTag")->setText("FT-101");
            dialog.findChild<QPlainTextEdit*>("recordNote")->setPlainText("first\nsecond");
            dialog.findChild<QLineEdit*>("recordFile")->setText(s.dir.filePath("record.txt"));
            dialog.accept();
            refusal = dialog.findChild<QLabel*>("recordProblem")->text();
            QVERIFY(dialog.result() != QDialog::Accepted);
            dialog.findChild<QLineEdit*>("recordFile")->setText(path);
            dialog.accept();
        };
        s.choose("commissioningRecord");
        QVERIFY2(refusal.contains(".pdf, .html or .json"), qPrintable(refusal));
        s.answer();
        QVERIFY(s.unexpected.empty());
        QCOMPARE(s.port.writes.size(), std::size_t{14});  // the record reads the module once
        QVERIFY(s.messages.shown.empty());
        QVERIFY(!QFile::exists(s.dir.filePath("record.txt")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(record["format"].toString(), QString("kt730-commissioning-record"));
        QCOMPARE(record["module"].toString(), QString("QV:KT730-T-B-2,V1.00"));
        QCOMPARE(record["engineer"].toObject()["site"].toString(), QString("Pump station <North>"));
        QCOMPARE(record["engineer"].toObject()["note"].toString(), QString("first\nsecond"));
        QVERIFY(record["engineer"].toObject()["engineer"].isNull());
        QCOMPARE(record["identity"].toObject()["modbus_slave_address"].toInt(), 1);
        QVERIFY(record["write"].isNull());
        QCOMPARE(s.status(), "Commissioning Record: saved to " + QDir::toNativeSeparators(path) +
                                 QStringLiteral("."));
    }

    // After a Restore the box offers the record of that write: as found, the changes, as left
    // and the verdict, saved where the engineer chooses.
    void aRestoreOffersTheRecordOfItsWrite() {
        Session s;
        Configuration file = factory();
        file.system.pollingInterval = 100;
        s.openFrom = s.fileOf(file);
        std::string after = kSystemReply;
        after.replace(after.find("JTM:050"), 7, "JTM:100");
        s.onSet = {{"QQS#JTM:100#", {"QQQ#QX#", after}}};
        auto* records = s.window.findChild<kt730::record::RecordMenu*>("recordMenu");
        const QString path = s.dir.filePath("write.html");
        records->askSaveFile = [&](QWidget*, const QString&) { return path; };

        s.choose("restoreConfiguration");
        s.answer();
        QVERIFY(s.dialog() != nullptr);
        s.dialog()->findChild<QPushButton*>("writeConfiguration")->click();
        s.answer();
        QCOMPARE(s.status(), QString("Wrote 1 setting; read back: the module holds them all."));
        auto* offer = s.window.findChild<QMessageBox*>("writeRecordOffer");
        QVERIFY(offer != nullptr);
        QVERIFY(offer->isVisible());
        QVERIFY2(offer->text().startsWith("Restore Configuration: written: wrote 1 setting"),
                 qPrintable(offer->text()));
        const std::size_t sent = s.port.writes.size();
        offer->findChild<QPushButton*>("saveWriteRecord")->click();
        QCOMPARE(s.port.writes.size(), sent);  // the record reads nothing more
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray page = saved.readAll();
        QVERIFY(page.contains("<h2>Write: written</h2>"));
        QVERIFY(page.contains("<td>file.json</td>"));
        QVERIFY(
            page.contains("<td>system.meter_polling_interval_ms</td><td>1000</td><td>2000</td>"
                          "<td>2000</td><td>ms</td>"));
        QVERIFY(page.contains("Settings as left"));
        QCOMPARE(s.status(), "Commissioning Record: the record of the write is saved to " +
                                 QDir::toNativeSeparators(path) + QStringLiteral("."));
    }
};

QTEST_MAIN(ModuleMenuTest)
#include "module_menu_test.moc"
