// A job in the window holds the line: the tabs' sending buttons are disabled while it runs, its
// progress shows with a Cancel, and the line comes back with nothing pending.
#include "app/job_runner.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "app/form1.h"
#include "link/job.h"
#include "support/window_fixture.h"
#include "tabkit/job_host.h"

using kt730::ExchangeResult;
using kt730::JobEnd;
using kt730::JobLine;
using kt730::ModuleRequest;
using kt730::RequestCode;
using kt730::RequestSequenceJob;
using kt730::testing::WindowFixture;

namespace {

// The buttons that send, one on each tab, and the calculator's, which only computes.
const char* const kSendingButtons[] = {"Button23", "Button7",  "Button31",
                                       "Button8",  "Button38", "Button1"};

// Reads the connection check and then the system parameters.
std::unique_ptr<RequestSequenceJob> twoQueries(std::vector<std::string>* seen = nullptr) {
    std::vector<RequestSequenceJob::Step> steps;
    for (const char* text : {"QQQ#QV#", "QQQ#QX#"}) {
        steps.push_back({ModuleRequest::text(text), std::string("Reading ") + text,
                         [seen](const ExchangeResult& r) {
                             if (seen != nullptr) seen->emplace_back(r.text());
                             return std::string();
                         }});
    }
    return std::make_unique<RequestSequenceJob>("Reading two things", std::move(steps));
}

// Polls the connection check every 500 ms until cancelled, sharing the line with the tabs, as a
// trend does.
class PollingJob : public kt730::Job {
  public:
    explicit PollingJob(kt730::Clock& clock, std::vector<std::string>& seen)
        : seen_(seen), timer_(clock.createTimer([this] { poll(); })) {}
    std::string title() const override { return "Polling"; }
    void start(kt730::ModuleClient& client, ProgressHandler, EndHandler ended) override {
        client_ = &client;
        ended_ = std::move(ended);
        poll();
    }
    // Between polls nothing of the job is with the client: it ends here.
    void cancel() override {
        if (!between_) return;
        between_ = false;
        timer_->stop();
        ended_(JobEnd::Cancelled, "stopped between polls");
    }

  private:
    void poll() {
        timer_->stop();
        between_ = false;
        client_->submit(ModuleRequest::text("QQQ#QV#"), [this](const ExchangeResult& r) {
            if (r.outcome == kt730::ExchangeOutcome::Cancelled) {
                ended_(JobEnd::Cancelled, "stopped");
                return;
            }
            seen_.emplace_back(r.ok() ? std::string(r.text()) : "(none)");
            between_ = true;
            timer_->start(kt730::Millis{500});
        });
    }
    std::vector<std::string>& seen_;
    std::unique_ptr<kt730::ClockTimer> timer_;
    kt730::ModuleClient* client_ = nullptr;
    EndHandler ended_;
    bool between_ = false;
};

struct Session : WindowFixture {
    Session() {
        click("Button1");  // Open
        window.show();
    }
    kt730::JobRunner& runner() { return window.jobRunner(); }
    QWidget* bar() { return get<QWidget>("jobBar"); }
};

}  // namespace

class JobRunnerTest : public QObject {
    Q_OBJECT

  private slots:
    void holdsTheLineAndGivesItBack() {
        Session s;
        const QString tip = s.get<QPushButton>("Button23")->toolTip();
        std::vector<std::string> seen;
        QSignalSpy ended(&s.runner(), &kt730::JobRunner::jobEnded);
        QVERIFY(s.window.jobs().startJob(twoQueries(&seen), JobLine::held(), {}));

        for (const char* name : kSendingButtons) {
            QVERIFY2(!s.get<QPushButton>(name)->isEnabled(), name);
        }
        QVERIFY(s.get<QPushButton>("Button23")->toolTip().contains("is using the line"));
        QVERIFY(s.get<QPushButton>("Button13")->isEnabled());
        QVERIFY(s.bar()->isVisible());
        QCOMPARE(s.get<QLabel>("jobText")->text(), QString("Reading QQQ#QV# (1 of 2)"));
        QCOMPARE(s.written(), std::string("QQQ#QV#"));

        // The reply goes to the job, not to the window's receive buffer, and the next request
        // follows it at the end of the module's 100 ms quiet time.
        s.port.deliver("QV:KT730");
        s.advance(100);
        QCOMPARE(s.written(), std::string("QQQ#QX#"));
        QCOMPARE(s.get<QProgressBar>("jobProgress")->value(), 1);
        s.port.deliver("QX:BA1:30");
        s.advance(105);

        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended[0][0].value<JobEnd>(), JobEnd::Done);
        QCOMPARE(seen, (std::vector<std::string>{"QV:KT730", "QX:BA1:30"}));
        QVERIFY(s.receiveBuffer().isEmpty());
        for (const char* name : kSendingButtons) {
            QVERIFY2(s.get<QPushButton>(name)->isEnabled(), name);
        }
        QCOMPARE(s.get<QPushButton>("Button23")->toolTip(), tip);
        QVERIFY(!s.bar()->isVisible());
        QVERIFY(s.messages.shown.empty());

        // The tabs have the line again: a query goes out and its reply is parsed as before.
        s.click("Button23");
        QCOMPARE(s.written(), std::string("QQQ#QX#"));
        QCOMPARE(s.window.engine().requestCode(), RequestCode{202});
    }

    // Whoever starts a job learns of each step and of its end: once, after the line is back with
    // the tabs; the status bar says how it ended. A refused job calls nothing.
    void theCallerSeesEachStepAndOneEndOnceTheLineIsBack() {
        Session s;
        std::vector<std::string> steps;
        std::vector<JobEnd> ends;
        bool lineWasBack = false;
        const kt730::JobWatch watch{[&](const kt730::JobProgress& p) { steps.push_back(p.step); },
                                    [&](JobEnd end, const std::string&) {
                                        ends.push_back(end);
                                        lineWasBack = !s.window.jobs().jobRunning() &&
                                                      s.get<QPushButton>("Button23")->isEnabled() &&
                                                      !s.bar()->isVisible();
                                    }};
        QVERIFY(s.window.jobs().startJob(twoQueries(), JobLine::held(), watch));
        QVERIFY(!s.window.jobs().startJob(twoQueries(), JobLine::held(), watch));
        s.port.deliver("QV:KT730");
        s.advance(105);
        s.port.deliver("QX:BA1:30");
        s.advance(105);
        QCOMPARE(steps, (std::vector<std::string>{"Reading QQQ#QV# (1 of 2)",
                                                  "Reading QQQ#QX# (2 of 2)"}));
        QCOMPARE(ends, std::vector<JobEnd>{JobEnd::Done});
        QVERIFY(lineWasBack);
        QCOMPARE(s.get<QLabel>("waitStatus")->text(),
                 QString("Reading two things: done, 2 of 2 steps."));
        s.advance(5000);
        QCOMPARE(ends.size(), std::size_t{1});
    }

    // The line the status bar gives each end: what the job did, whether it failed or was
    // cancelled, and the job's title once.
    void theEndsLineSaysHowTheJobEnded_data() {
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("line");
        QTest::newRow("done") << int(JobEnd::Done) << "Scan: done, 2 of 2 steps"
                              << "Scan: done, 2 of 2 steps.";
        QTest::newRow("failed") << int(JobEnd::Failed) << "device slot 3: time-out"
                                << "Scan failed: device slot 3: time-out.";
        QTest::newRow("cancelled, said") << int(JobEnd::Cancelled) << "cancelled after 3 of 8"
                                         << "Scan: cancelled after 3 of 8.";
        QTest::newRow("cancelled, unsaid") << int(JobEnd::Cancelled) << "the trend stopped"
                                           << "Scan: cancelled, the trend stopped.";
    }
    void theEndsLineSaysHowTheJobEnded() {
        QFETCH(int, end);
        QFETCH(QString, message);
        QFETCH(QString, line);
        QCOMPARE(kt730::JobRunner::endNote("Scan", static_cast<JobEnd>(end), message), line);
    }

    // A job that shares the line leaves the tabs usable: a tab's request waits for the poll in
    // flight, gets its own reply, and the job polls again only once the tab's exchange has ended.
    void aSharingJobLetsATabsRequestInBetween() {
        Session s;
        std::vector<std::string> seen;
        QSignalSpy ended(&s.runner(), &kt730::JobRunner::jobEnded);
        QVERIFY(s.window.jobs().startJob(std::make_unique<PollingJob>(s.clock, seen),
                                         JobLine::shared(), {}));
        for (const char* name : kSendingButtons) {
            QVERIFY2(s.get<QPushButton>(name)->isEnabled(), name);
        }
        QVERIFY(s.bar()->isVisible());
        QCOMPARE(s.port.writes.size(), std::size_t{1});
        QCOMPARE(s.written(), std::string("QQQ#QV#"));

        // Pressed while the poll is on the line: nothing is written until its reply is complete.
        s.click("Button23");
        QCOMPARE(s.port.writes.size(), std::size_t{1});
        QVERIFY(s.sendBuffer().isEmpty());
        s.port.deliver("QV:KT730");
        s.advance(105);
        QCOMPARE(seen, (std::vector<std::string>{"QV:KT730"}));
        QCOMPARE(s.port.writes.size(), std::size_t{2});
        QCOMPARE(s.written(), std::string("QQQ#QX#"));
        QCOMPARE(s.sendBuffer(), QString("QQQ#QX#"));
        QCOMPARE(s.window.engine().requestCode(), RequestCode{202});

        // The tab's reply is the tab's: shown and parsed; the poll due meanwhile waits for it.
        s.port.deliver("QX:BA1:52");
        s.advance(1000);
        QCOMPARE(s.receiveBuffer(), QString("QX:BA1:52"));
        QCOMPARE(s.combo("ComboBox2")->currentIndex(), 5);
        QCOMPARE(seen.size(), std::size_t{1});
        QCOMPARE(s.port.writes.size(), std::size_t{3});
        QCOMPARE(s.written(), std::string("QQQ#QV#"));
        s.port.deliver("QV:KT730");
        s.advance(105);
        QCOMPARE(seen.size(), std::size_t{2});
        QVERIFY(s.messages.shown.empty());

        // A tab's request that times out ends its turn too, with the window's own message.
        s.advance(500);
        s.port.deliver("QV:KT730");
        s.advance(105);
        s.click("Button23");
        s.advance(0);  // between polls the line is lent on the next turn of the event loop
        QCOMPARE(s.written(), std::string("QQQ#QX#"));
        s.advance(3100);
        QCOMPARE(s.messages.shown.size(), std::size_t{1});
        s.advance(600);
        QCOMPARE(s.written(), std::string("QQQ#QV#"));

        s.click("jobCancel");
        s.port.deliver("QV:KT730");
        s.advance(105);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended[0][0].value<JobEnd>(), JobEnd::Cancelled);
        s.click("Button23");
        QCOMPARE(s.written(), std::string("QQQ#QX#"));  // at once, with no job on the line
    }

    // Closing the window while a sharing job waits between its polls ends the job and the window.
    void closingTheWindowEndsAJobWaitingBetweenItsRequests() {
        Session s;
        std::vector<std::string> seen;
        QSignalSpy ended(&s.runner(), &kt730::JobRunner::jobEnded);
        QVERIFY(s.window.jobs().startJob(std::make_unique<PollingJob>(s.clock, seen),
                                         JobLine::shared(), {}));
        s.port.deliver("QV:KT730");
        s.advance(105);
        QCOMPARE(seen.size(), std::size_t{1});
        s.window.close();
        s.advance(1);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended[0][0].value<JobEnd>(), JobEnd::Cancelled);
        QVERIFY(!s.window.isVisible());
        QCOMPARE(s.port.writes.size(), std::size_t{1});
    }

    void cancelEndsAfterTheExchangeInFlightWithNothingPending() {
        Session s;
        s.click("Button23");  // the tabs await the system query
        QSignalSpy ended(&s.runner(), &kt730::JobRunner::jobEnded);
        QVERIFY(s.window.jobs().startJob(twoQueries(), JobLine::held(), {}));
        QCOMPARE(s.window.engine().requestCode(), RequestCode{0});

        s.click("jobCancel");
        QVERIFY(!s.get<QPushButton>("jobCancel")->isEnabled());
        QCOMPARE(ended.size(), 0);  // the request on the line finishes first
        s.port.deliver("QV:KT730");
        s.advance(105);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended[0][0].value<JobEnd>(), JobEnd::Cancelled);
        QCOMPARE(s.port.writes.size(), std::size_t{2});  // the tab's query and the job's first

        // Nothing pending, no time-out to come, no parse of a late block.
        QCOMPARE(s.window.engine().requestCode(), RequestCode{0});
        QVERIFY(!s.window.engine().timer3().isEnabled());
        s.reply("QX:BA1:70");
        s.advance(5000);
        QVERIFY(s.messages.shown.empty());
        QVERIFY(s.combo("ComboBox2")->currentText() != "115200");
        QVERIFY(s.get<QPushButton>("Button23")->isEnabled());
    }

    void unpluggingFailsTheJobWithOneMessage() {
        Session s;
        QSignalSpy ended(&s.runner(), &kt730::JobRunner::jobEnded);
        QVERIFY(s.window.jobs().startJob(twoQueries(), JobLine::held(), {}));
        s.port.pullOut();
        s.advance(1);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended[0][0].value<JobEnd>(), JobEnd::Failed);
        QCOMPARE(s.messages.shown.size(), std::size_t{1});
        QVERIFY(QString::fromStdString(s.messages.shown[0]).contains("was disconnected"));
        QCOMPARE(s.get<QPushButton>("Button1")->text(), QString("Open"));
        QVERIFY(!s.get<QPushButton>("Button6")->isEnabled());  // follows the closed port
    }

    void refusedWhileThePortIsClosedOrAnotherJobRuns() {
        WindowFixture closed;
        QVERIFY(!closed.window.jobs().startJob(twoQueries(), JobLine::held(), {}));
        QCOMPARE(closed.messages.shown.size(), std::size_t{1});
        QVERIFY(QString::fromStdString(closed.messages.shown[0]).contains("the port is closed"));
        QVERIFY(closed.port.writes.empty());

        Session s;
        QVERIFY(s.window.jobs().startJob(twoQueries(), JobLine::held(), {}));
        QVERIFY(!s.window.jobs().startJob(twoQueries(), JobLine::held(), {}));
        QVERIFY(QString::fromStdString(s.messages.shown.back()).contains("another job"));
        QCOMPARE(s.port.writes.size(), std::size_t{1});
    }

    void closingTheWindowCancelsTheJobFirst() {
        Session s;
        QVERIFY(s.window.jobs().startJob(twoQueries(), JobLine::held(), {}));
        s.window.close();
        QVERIFY(s.window.isVisible());  // the exchange in flight ends first
        s.advance(3000);                // its time-out, with no retry once cancelled
        QVERIFY(!s.window.isVisible());
        QCOMPARE(s.port.writes.size(), std::size_t{1});
    }
};

QTEST_MAIN(JobRunnerTest)
#include "job_runner_test.moc"
