// "Find Module…" beside Open: the search for the module's line settings on the chosen port, as a
// job that opens the port at each setting, against a fake module that answers the connection
// check only at its own baud rate and parity.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QtTest>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/form1.h"
#include "app/job_runner.h"
#include "find/find_module_dialog.h"
#include "find/line_scan_job.h"
#include "link/manual_clock.h"
#include "support/fake_port.h"

using kt730::Parity;
using kt730::PortSettings;
using kt730::find::FindModuleDialog;
using kt730::find::lineText;

namespace {

const char* const kPort = "/dev/ttyUSB7";

// The fake module: it answers the connection check when the port is open at its settings, and
// notes the settings and modem lines of each check that went out.
class ModulePort : public kt730::testing::FakePort {
  public:
    struct Ask {
        PortSettings at;
        bool dtr = false;
        bool rts = false;
    };

    void write(std::span<const std::uint8_t> bytes) override {
        FakePort::write(bytes);
        if (!opened || std::string(bytes.begin(), bytes.end()) != "QQQ#QV#") return;
        asked.push_back({lastSettings, dtr.value_or(false), rts.value_or(false)});
        owed = module && module->baudRate == lastSettings.baudRate &&
               module->parity == lastSettings.parity;
    }

    std::optional<PortSettings> module;  // silent when none
    std::vector<Ask> asked;
    bool owed = false;  // the last check is answered on the next turn
};

struct Search {
    Search() : window(clock, port, messages) {
        window.presetPortName(QString::fromLatin1(kPort));
        window.show();
    }

    template <typename W>
    W* get(const char* name) {
        W* w = window.findChild<W*>(QString::fromLatin1(name));
        if (w == nullptr) qFatal("no control named %s", name);
        return w;
    }
    QComboBox* combo(const char* name) { return get<QComboBox>(name); }
    QPushButton* findButton() { return get<QPushButton>("findModuleButton"); }
    FindModuleDialog* dialog() {
        for (auto* d : window.findChildren<FindModuleDialog*>()) {
            if (d->isVisible()) return d;
        }
        return nullptr;
    }
    void setLine(int baudItem, int parityItem) {
        combo("ComboBox11")->setCurrentIndex(baudItem);
        combo("ComboBox10")->setCurrentIndex(parityItem);
    }
    // Presses Find Module… and Start.
    void start() {
        findButton()->click();
        QVERIFY(dialog() != nullptr);
        dialog()->findChild<QPushButton*>("findStart")->click();
    }
    // The module answers while the search runs, until it has ended or `until` checks went out
    // in all; virtual time moves on in small steps.
    void run(std::size_t until = std::numeric_limits<std::size_t>::max()) {
        for (int ms = 0; ms < 60000 && window.jobRunner().jobRunning(); ms += 5) {
            if (port.owed) {
                port.owed = false;
                port.deliver("QV:KT730-T-B-2,V1.00");
            }
            if (port.asked.size() >= until) return;
            clock.advance(std::chrono::milliseconds(5));
        }
        clock.advance(std::chrono::milliseconds(1));  // the runner ends the job on the next turn
    }
    QStringList asked() const {
        QStringList out;
        for (const auto& a : port.asked) out << QString::fromStdString(lineText(a.at));
        return out;
    }
    QString log() { return QString::fromStdString(window.sessionLog().text()); }

    // What the engineer sees of the window apart from the log.
    struct Look {
        QString baud, parity, openCaption, portStatus, waitStatus;
        bool portOpen;  // as the port itself has it
        bool operator==(const Look&) const = default;
    };
    Look look() {
        return {combo("ComboBox11")->currentText(),  combo("ComboBox10")->currentText(),
                get<QPushButton>("Button1")->text(), get<QLabel>("portStatus")->text(),
                get<QLabel>("waitStatus")->text(),   port.opened};
    }

    kt730::ManualClock clock;
    ModulePort port;
    kt730::testing::RecordingMessages messages;
    kt730::Form1 window;
};

PortSettings at(std::int32_t baud, Parity parity) {
    PortSettings s;
    s.name = kPort;
    s.baudRate = baud;
    s.parity = parity;
    return s;
}

}  // namespace

class FindModuleTest : public QObject {
    Q_OBJECT

  private slots:
    void findsTheModuleAndOpensThePortThere_data() {
        QTest::addColumn<int>("baudItem");  // the lists before the search
        QTest::addColumn<int>("parityItem");
        QTest::addColumn<QStringList>("tries");
        // The module at 19200 even. From the lists' default the search goes 9600 none, then down
        // from 115200; a parity that does not match gets no answer at the right baud rate.
        QTest::newRow("from the default lists")
            << 3 << 0 << QStringList{"9600 none",  "115200 none", "115200 even", "115200 odd",
                                     "57600 none", "57600 even",  "57600 odd",   "38400 none",
                                     "38400 even", "38400 odd",   "19200 none",  "19200 even"};
        QTest::newRow("the lists at its setting") << 4 << 2 << QStringList{"19200 even"};
        QTest::newRow("the lists at its baud rate, another parity")
            << 4 << 0 << QStringList{"19200 none", "9600 none",  "115200 none", "115200 even",
                                     "115200 odd", "57600 none", "57600 even",  "57600 odd",
                                     "38400 none", "38400 even", "38400 odd",   "19200 even"};
    }
    void findsTheModuleAndOpensThePortThere() {
        QFETCH(int, baudItem);
        QFETCH(int, parityItem);
        QFETCH(QStringList, tries);
        Search s;
        s.port.module = at(19200, Parity::Even);
        s.setLine(baudItem, parityItem);
        s.start();
        s.run();

        QCOMPARE(s.asked(), tries);
        QVERIFY2(s.messages.shown.empty(),
                 s.messages.shown.empty() ? "" : s.messages.shown[0].c_str());
        // Opened as Open opens it: the lists, the button, the port, the log and the status bar.
        QCOMPARE(s.combo("ComboBox11")->currentText(), QString("19200"));
        QCOMPARE(s.combo("ComboBox10")->currentText(), QString("Even"));
        QCOMPARE(s.get<QPushButton>("Button1")->text(), QString("Close"));
        QVERIFY(s.port.opened);
        QCOMPARE(s.port.lastSettings.baudRate, 19200);
        QCOMPARE(s.port.lastSettings.parity, Parity::Even);
        QVERIFY2(s.log().contains(QStringLiteral("-- port opened: /dev/ttyUSB7 \u00B7 19200 8E1")),
                 qPrintable(s.log()));
        QCOMPARE(s.get<QLabel>("portStatus")->text(),
                 QStringLiteral("/dev/ttyUSB7 \u00B7 19200 8E1 \u00B7 open"));
        const QString found = QStringLiteral("Found the module at 19200 Even on /dev/ttyUSB7.");
        QCOMPARE(s.get<QLabel>("waitStatus")->text(), found);
        QVERIFY(s.dialog() != nullptr);
        QCOMPARE(s.dialog()->findChild<QLabel*>("findResult")->text(), found);
        QVERIFY(!s.findButton()->isEnabled());  // the port is open now
        // The box shows the result; Start is gone and Cancel has become Close.
        QVERIFY(s.dialog()->findChild<QLabel*>("findStep")->isHidden());
        QVERIFY(s.dialog()->findChild<QPushButton*>("findStart")->isHidden());
        auto* close = s.dialog()->findChild<QPushButton*>("findCancel");
        QCOMPARE(close->text(), QString("Close"));
        QCOMPARE(close->toolTip(), QString("Close this box"));
        QVERIFY(close->isEnabled() && close->isDefault());

        // The tabs have the line: the connection check goes out at the new settings.
        s.port.writes.clear();
        s.get<QPushButton>("Button6")->click();
        QCOMPARE(s.port.lastWriteText(), std::string("QQQ#QV#"));
    }

    // Nothing answers: each of the 24 settings once, with the modem lines the boxes ask for, the
    // message says what was tried and what to check, and the window is as it was.
    void aSilentModuleIsTriedAtEverySettingAndChangesNothing() {
        Search s;
        s.get<QCheckBox>("CheckBox1")->setChecked(true);  // COM_RTS
        s.get<QCheckBox>("CheckBox2")->setChecked(true);  // COM_DTR
        const Search::Look before = s.look();
        s.start();
        QVERIFY(s.dialog()
                    ->findChild<QLabel*>("findIntro")
                    ->text()
                    .contains("Searches /dev/ttyUSB7 for the module"));
        s.run();

        QCOMPARE(s.port.asked.size(), std::size_t{24});
        const QStringList tried = s.asked();
        QCOMPARE(QSet<QString>(tried.begin(), tried.end()).size(), 24);
        for (const auto& ask : s.port.asked) QVERIFY(ask.dtr && ask.rts);
        QCOMPARE(s.messages.shown.size(), std::size_t{1});
        const QString message = QString::fromStdString(s.messages.shown[0]);
        for (const char* says : {"No answer at any of the 24 line settings", "115200 down to 1200",
                                 "power", "swap the A and B wires", "COM_RTS and COM_DTR"}) {
            QVERIFY2(message.contains(QLatin1String(says)), qPrintable(message));
        }
        // The status bar says how it ended; everything else is as it was.
        Search::Look after = s.look();
        QCOMPARE(after.waitStatus,
                 QString("Find Module: the module did not answer on /dev/ttyUSB7; the port "
                         "stays closed."));
        after.waitStatus = before.waitStatus;
        QVERIFY(after == before);
        QVERIFY(!s.port.opened);
        QVERIFY(s.dialog() == nullptr);
        QVERIFY(!s.log().contains("-- port opened:"));
        QVERIFY(s.log().contains("-- job's port closed"));
        QVERIFY(s.findButton()->isEnabled());
    }

    // Cancel ends the search after the try in flight, with no further try, and the window is as
    // it was.
    void cancelPartWayLeavesTheWindowAsItWas() {
        Search s;
        s.setLine(4, 1);  // 19200 odd, where the module is not
        s.port.module = at(1200, Parity::Odd);
        const Search::Look before = s.look();
        s.start();
        s.run(3);
        QCOMPARE(s.port.asked.size(), std::size_t{3});
        auto* cancel = s.dialog()->findChild<QPushButton*>("findCancel");
        cancel->click();
        QVERIFY(s.window.jobRunner().jobRunning());  // the third try waits for its time-out
        QVERIFY(!cancel->isEnabled());
        const QString step = s.dialog()->findChild<QLabel*>("findStep")->text();
        QVERIFY2(step.endsWith(" — cancelling after the try in flight"), qPrintable(step));
        s.run();

        QVERIFY(!s.window.jobRunner().jobRunning());
        QCOMPARE(s.port.asked.size(), std::size_t{3});
        QVERIFY(s.messages.shown.empty());
        Search::Look after = s.look();
        QCOMPARE(after.waitStatus, QString("Find Module cancelled after 3 of 24 settings on "
                                           "/dev/ttyUSB7; the port stays closed."));
        after.waitStatus = before.waitStatus;
        QVERIFY(after == before);
        QVERIFY(!s.port.opened);
        QVERIFY(s.dialog() == nullptr);
        QVERIFY(s.findButton()->isEnabled());
    }

    // A search that follows one that found the module on another port: while it runs and after
    // it failed or was cancelled, the status bar no longer says the module was found.
    void aNewSearchLeavesNoOldResult() {
        for (const bool cancelled : {false, true}) {
            Search s;
            s.port.module = at(19200, Parity::Even);
            s.setLine(4, 2);
            s.start();
            s.run();
            QVERIFY(s.get<QLabel>("waitStatus")->text().startsWith("Found the module"));
            s.dialog()->findChild<QPushButton*>("findCancel")->click();  // Close
            s.get<QPushButton>("Button1")->click();                      // Close the port
            s.port.module.reset();
            s.combo("SPREALCOM")->setEditText("/dev/ttyUSB8");

            s.start();
            QCOMPARE(s.get<QLabel>("waitStatus")->text(),
                     QString("Find Module: searching /dev/ttyUSB8 for the module…"));
            if (cancelled) {
                s.run(2);
                s.dialog()->findChild<QPushButton*>("findCancel")->click();
            }
            s.run();
            const QString status = s.get<QLabel>("waitStatus")->text();
            QVERIFY2(!status.contains("Found") && status.contains("/dev/ttyUSB8") &&
                         status.contains("the port stays closed"),
                     qPrintable(status));
            QVERIFY(!s.port.opened);
        }
    }

    // Every text of the box shows whole at any size the box allows: at its least width, and
    // narrowed and lowered as far as it goes, before, during and after a search.
    void noTextOfTheBoxIsClipped() {
        Search s;
        s.port.module = at(1200, Parity::Odd);
        s.findButton()->click();
        FindModuleDialog* dialog = s.dialog();
        QVERIFY(dialog != nullptr);
        const auto allShown = [&](const char* when) {
            for (const int width : {0, 500, 900}) {
                dialog->resize(width, 0);  // the box keeps its least size
                QCoreApplication::sendPostedEvents();
                dialog->layout()->activate();
                for (QLabel* label : dialog->findChildren<QLabel*>()) {
                    if (label->isHidden() || label->text().isEmpty()) continue;
                    const int needs = label->heightForWidth(label->width());
                    QVERIFY2(
                        label->height() >= needs,
                        qPrintable(QStringLiteral("%1 at width %2: %3 of %4 px high for \"%5\"")
                                       .arg(QLatin1String(when))
                                       .arg(dialog->width())
                                       .arg(label->height())
                                       .arg(needs)
                                       .arg(label->text())));
                }
            }
        };
        allShown("before");
        dialog->findChild<QPushButton*>("findStart")->click();
        s.run(22);
        allShown("during");
        s.run();
        allShown("after");
    }

    // The dialog names the port and the sweep's bound, and closes unstarted on Cancel.
    void theDialogSaysWhereAndHowLong() {
        Search s;
        s.setLine(4, 2);
        s.findButton()->click();
        const QString intro = s.dialog()->findChild<QLabel*>("findIntro")->text();
        QVERIFY2(intro.contains("Searches /dev/ttyUSB7") && intro.contains("up to 16.1 s") &&
                     intro.contains("19200 Even first") && intro.contains("then 9600 None"),
                 qPrintable(intro));
        s.dialog()->findChild<QPushButton*>("findCancel")->click();
        QVERIFY(s.dialog() == nullptr);
        QVERIFY(s.port.writes.empty());
        QVERIFY(!s.window.jobRunner().jobRunning());
    }

    // The search opens the port itself, so it is there only while the port is closed; a port
    // that cannot be searched gets a message and no dialog.
    void theButtonFollowsThePortAndRefusesWhatCannotBeSearched() {
        Search s;
        QVERIFY(s.findButton()->isEnabled());
        s.get<QPushButton>("Button1")->click();  // Open
        QCOMPARE(s.get<QPushButton>("Button1")->text(), QString("Close"));
        QVERIFY(!s.findButton()->isEnabled());
        s.get<QPushButton>("Button1")->click();  // Close
        QVERIFY(s.findButton()->isEnabled());

        const int opens = s.port.openCalls;
        s.combo("SPREALCOM")->setEditText(QString());
        s.findButton()->click();
        QVERIFY(s.dialog() == nullptr);
        QCOMPARE(s.messages.shown.size(), std::size_t{1});
        QVERIFY(QString::fromStdString(s.messages.shown[0]).contains("no port is chosen"));

        s.combo("SPREALCOM")->setEditText(QString::fromLatin1(kPort));
        s.combo("ComboBox11")->setEditText("fast");
        s.findButton()->click();
        QVERIFY(s.dialog() == nullptr);
        QCOMPARE(s.messages.shown.size(), std::size_t{2});
        QVERIFY(QString::fromStdString(s.messages.shown[1]).contains("'fast'"));
        QCOMPARE(s.port.openCalls, opens);
    }
};

QTEST_MAIN(FindModuleTest)
#include "find_module_test.moc"
