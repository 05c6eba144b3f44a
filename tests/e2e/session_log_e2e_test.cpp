// The session log over the whole path: the real window on the simulator's pseudo-terminal, with a
// log file attached as --log attaches it. One session: open, the system query, close.
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "log/log_file.h"
#include "support/live_window.h"
#include "support/sim_process.h"

using kt730::testing::kLiveWait;
using kt730::testing::LiveWindow;
using kt730::testing::SimProcess;

class SessionLogE2eTest : public QObject {
    Q_OBJECT

  private slots:
    void fileHoldsOpenRequestReplyAndClose() {
        SimProcess sim;
        QVERIFY2(!sim.device().isEmpty(), "the simulator did not start");
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath("session.log");
        kt730::sessionlog::LogFile file(path.toStdString());
        QVERIFY(file.isOpen());

        LiveWindow w;  // shown, the port not yet open
        w.window.sessionLog().addListener(
            [&file](const std::string& line) { file.writeLine(line); });
        w.window.presetPortName(sim.device());

        w.click("Button1");   // Open
        w.click("Button23");  // System Parameters
        QTRY_COMPARE_WITH_TIMEOUT(w.get<QLineEdit>("Edit14")->text(), QString("001"), kLiveWait);
        w.click("Button1");  // Close
        QCOMPARE(w.messages.shown, std::vector<std::string>{});

        QFile log(path);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
        const QString stamp = R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )";
        const QStringList expected{
            stamp + "-- port opened: " + QRegularExpression::escape(sim.device()) +
                " \u00B7 9600 8N1, DTR off, RTS off$",
            stamp + QRegularExpression::escape("TX 7 bytes: 51 51 51 23 51 58 23 |QQQ#QX#|") + "$",
            // The simulator's reply, one block: "QX:BA1:30,BA2:30,MD:0,ADR:001,..."
            stamp +
                R"(RX \d+ bytes: 51 58 3A 42 41 31 3A 33 30 2C .* \|QX:BA1:30,BA2:30,MD:0,ADR:001,.*\|$)",
            stamp + "-- port closed$",
        };
        QCOMPARE(lines.size(), expected.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QVERIFY2(QRegularExpression(expected[i]).match(lines[i]).hasMatch(),
                     qPrintable(lines[i]));
        }
    }
};

QTEST_MAIN(SessionLogE2eTest)
#include "session_log_e2e_test.moc"
