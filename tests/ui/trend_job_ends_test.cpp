// The Trend window's polling on the main window's runner, with the real trend job and a fake
// module that answers each request as it is written, on virtual time: the job bar's Cancel ends a
// trend that waits between its rounds, and closing the main window ends the trend, the Trend
// window and the main window.
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <array>
#include <bit>
#include <span>
#include <string>
#include <vector>

#include "app/job_runner.h"
#include "link/modbus_crc.h"
#include "support/hart_frames.h"
#include "support/window_fixture.h"
#include "trend/trend_window.h"

using kt730::testing::WindowFixture;
using kt730::trend::TrendWindow;
using Bytes = std::vector<std::uint8_t>;

namespace {

void appendFloat(Bytes& out, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
}

Bytes bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// The module with one instrument at polling address 0 (manufacturer 26, type 06, ID 01 02 03):
// the system and slot queries, HART commands 0 and 3 in transparent mode, the Modbus read of the
// slot's registers.
Bytes moduleAnswer(const Bytes& request) {
    const std::string text(request.begin(), request.end());
    if (text == "QQQ#QX#") {
        return bytesOf(
            "QX:BA1:30,BA2:30,MD:0,ADR:007,XY1:3,XY2:3,JTM:050,AADR:00000,00000,SN:00000000,"
            "JZ:001");
    }
    if (text.rfind("QQQ#QQ", 0) == 0) {
        return bytesOf(
            "QQ0:FMW:0,0.001;FMU:1.000,1.000,1.000;HART0:1,1,01,5,060;DFO0:00000;"
            "ZDY0:8,0000,0000,0000,0000;MD:0;CAMD01:0<00,;CAMD02:0<00,");
    }
    const std::array<float, 5> values = {12.0F, 12.5F, 21.0F, 1.5F, 50.0F};
    std::size_t at = 0;
    while (at < request.size() && request[at] == 0xFF) ++at;
    if (at > 0 && at + 4 < request.size()) {
        if (request[at] == 0x02 && request[at + 2] == 0) {
            return kt730::testing::hartFrame({0x06, request[at + 1], 0x00, 14, 0x00, 0x00, 0xFE,
                                              0x26, 0x06, 0x05, 0x05, 0x01, 0x03, 0x08, 0x00, 0x01,
                                              0x02, 0x03});
        }
        if (request[at] == 0x82 && at + 6 < request.size() && request[at + 6] == 3) {
            Bytes body = {0x86, request[at + 1], 0x06, 0x01, 0x02, 0x03, 0x03, 26, 0x00, 0x00};
            appendFloat(body, values[0]);
            const std::uint8_t units[] = {19, 32, 7, 57};
            for (std::size_t k = 0; k < 4; ++k) {
                body.push_back(units[k]);
                appendFloat(body, values[k + 1]);
            }
            return kt730::testing::hartFrame(body);
        }
        return {};
    }
    if (request.size() == 8 && request[1] == 0x03) {
        Bytes reply = {request[0], 0x03, 20};
        for (const float v : values) appendFloat(reply, v);
        const kt730::ModbusCrc crc = kt730::modbusCrc16(reply);
        reply.push_back(crc.first);
        reply.push_back(crc.second);
        return reply;
    }
    return {};
}

struct LiveTrend : WindowFixture {
    LiveTrend() {
        click("Button1");  // Open, at 9600 baud
        window.show();
        click("hartTrendButton");
        trend = window.findChild<TrendWindow*>();
        if (trend == nullptr) qFatal("the Trend window did not open");
        trend->findChild<QDoubleSpinBox*>("trendInterval")->setValue(5);
    }

    // Lets `ms` of virtual time pass; the module answers each request as it is written.
    void pump(int ms) {
        for (int t = 0; t < ms; ++t) {
            advance(1);
            while (answered < port.writes.size()) {
                const Bytes reply = moduleAnswer(port.writes[answered++]);
                if (!reply.empty()) port.deliver(std::span<const std::uint8_t>(reply));
            }
        }
    }

    // Starts polling and lets it run until its first round has been read and it waits for the
    // next: the start's reads and one round, then nothing on the line.
    void pollUntilBetweenRounds() {
        trend->findChild<QPushButton*>("trendStart")->click();
        QVERIFY(trend->polling());
        pump(3000);
        QVERIFY(trend->data().size() >= 1);
        written = port.writes.size();
    }

    QString trendStatus() { return trend->findChild<QLabel*>("trendStatus")->text(); }

    TrendWindow* trend = nullptr;
    std::size_t answered = 0;
    std::size_t written = 0;
};

}  // namespace

class TrendJobEndsTest : public QObject {
    Q_OBJECT

  private slots:
    // The job bar's Cancel while the trend waits for its next round ends it at once: the bar
    // goes, the Trend window says it paused, and nothing more is sent.
    void cancelEndsATrendBetweenRounds() {
        LiveTrend s;
        s.pollUntilBetweenRounds();
        QVERIFY(s.get<QWidget>("jobBar")->isVisible());
        QVERIFY(s.window.jobRunner().jobRunning());

        s.click("jobCancel");
        s.advance(1);
        QVERIFY(!s.window.jobRunner().jobRunning());
        QVERIFY(!s.trend->polling());
        QVERIFY(!s.get<QWidget>("jobBar")->isVisible());
        QCOMPARE(s.trendStatus(), QStringLiteral("Paused."));
        QCOMPARE(s.trend->findChild<QPushButton*>("trendStart")->text(), QStringLiteral("Start"));
        s.pump(20000);
        QCOMPARE(s.port.writes.size(), s.written);
        QVERIFY(s.messages.shown.empty());

        // The trend's own Start goes on again.
        s.trend->findChild<QPushButton*>("trendStart")->click();
        QVERIFY(s.trend->polling());
        s.pump(1);
        QVERIFY(s.port.writes.size() > s.written);
    }

    // Cancel while one of the trend's requests is on the line ends it once that exchange has
    // ended, within the request's time-out even when the module stays silent.
    void cancelEndsATrendWithinTheExchangeInFlight() {
        LiveTrend s;
        s.pollUntilBetweenRounds();
        s.advance(5000);  // the next round's first request goes out and no answer comes
        QVERIFY(s.port.writes.size() > s.written);
        s.answered = s.port.writes.size();
        const std::size_t sent = s.port.writes.size();
        s.click("jobCancel");
        s.advance(3500);
        QVERIFY(!s.window.jobRunner().jobRunning());
        QVERIFY(!s.trend->polling());
        QCOMPARE(s.port.writes.size(), sent);
    }

    // Closing the main window while the trend polls: the trend ends, the Trend window closes
    // with the main window, and no window of the program stays open.
    void closingTheMainWindowEndsTheTrendAndBothWindows() {
        for (const bool betweenRounds : {true, false}) {
            LiveTrend s;
            s.pollUntilBetweenRounds();
            if (!betweenRounds) {
                s.advance(5000);  // a request of the next round waits for its answer
                s.answered = s.port.writes.size();
            }
            QVERIFY(s.trend->isVisible());
            const std::size_t sent = s.port.writes.size();
            s.window.close();
            s.advance(3500);
            QVERIFY2(!s.window.isVisible(), betweenRounds ? "between rounds" : "in flight");
            QVERIFY(!s.trend->isVisible());
            QVERIFY(!s.trend->polling());
            QVERIFY(!s.window.jobRunner().jobRunning());
            QCOMPARE(s.port.writes.size(), sent);
            for (QWidget* w : QApplication::topLevelWidgets()) QVERIFY(!w->isVisible());
        }
    }
};

QTEST_MAIN(TrendJobEndsTest)
#include "trend_job_ends_test.moc"
