// "Scan…" on the Transparent Mode tab: the HART instruments behind the module listed in a dialog,
// against a fake module in transparent mode with instruments at some polling addresses, and "Use"
// taking one to the tab as its own query does.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/job_runner.h"
#include "find/hart_scan_dialog.h"
#include "support/hart_frames.h"
#include "support/window_fixture.h"

using kt730::find::HartScanDialog;
using kt730::testing::WindowFixture;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Instrument {
    std::uint8_t manufacturer;
    std::uint8_t deviceType;
    std::uint32_t deviceId;
    std::string tag;  // eight characters, blanks at the end
};

// Five preambles, then the body, then its check byte, or a wrong one.
Bytes framed(const Bytes& body, bool spoilCheck = false) {
    Bytes out = kt730::testing::hartFrame(body);
    if (spoilCheck) out.back() = static_cast<std::uint8_t>(out.back() ^ 0x5A);
    return out;
}

// Command 0's answer from `address`: response code and status, then 254, manufacturer, device
// type, preambles asked for, four revisions, flags and the device ID: 14 data bytes.
Bytes identity(int address, const Instrument& i, bool spoilCheck = false) {
    return framed(
        {0x06, static_cast<std::uint8_t>(address), 0, 14, 0x00, 0x00, 0xFE, i.manufacturer,
         i.deviceType, 5, 5, 1, 3, 2, 8, static_cast<std::uint8_t>(i.deviceId >> 16),
         static_cast<std::uint8_t>(i.deviceId >> 8), static_cast<std::uint8_t>(i.deviceId)},
        spoilCheck);
}

// Command 13's answer: the tag in packed ASCII (six bits a character, the low six of its code),
// then descriptor and date left blank.
Bytes tagReply(const Instrument& i) {
    Bytes body = {0x86,
                  i.manufacturer,
                  i.deviceType,
                  static_cast<std::uint8_t>(i.deviceId >> 16),
                  static_cast<std::uint8_t>(i.deviceId >> 8),
                  static_cast<std::uint8_t>(i.deviceId),
                  13,
                  23,
                  0x00,
                  0x00};
    for (std::size_t group = 0; group < 8; group += 4) {
        std::uint32_t bits = 0;
        for (std::size_t k = 0; k < 4; ++k) bits = bits << 6 | (i.tag[group + k] & 0x3Fu);
        body.push_back(static_cast<std::uint8_t>(bits >> 16));
        body.push_back(static_cast<std::uint8_t>(bits >> 8));
        body.push_back(static_cast<std::uint8_t>(bits));
    }
    body.resize(body.size() + 15, 0x00);
    return framed(body);
}

const std::map<int, Instrument> kInstruments = {
    {0, {0x26, 0x06, 0x010208, "FT-101  "}},
    {5, {0x11, 0x42, 4660, "PT 7    "}},
    {12, {0x26, 0x07, 0xABCDEF, "LEVEL12 "}},
};
constexpr int kGarbledAddress = 7;

// A mode below 0: a reply without "MD:", which the window's parse takes all the same.
std::string systemReply(int mode) {
    return "QX:BA1:30,BA2:30," + (mode < 0 ? std::string() : "MD:" + std::to_string(mode) + ",") +
           "ADR:001,XY1:3,XY2:3,JTM:050,AADR:00000,00000";
}

// The window open on a fake module that answers the system query in `mode` and HART frames from
// the instruments above, one of them garbled.
struct Scan : WindowFixture {
    explicit Scan(int moduleMode = 0) : mode(moduleMode) {
        click("Button1");  // Open
        window.show();
    }

    HartScanDialog* dialog() {
        for (auto* d : window.findChildren<HartScanDialog*>()) {
            if (d->isVisible()) return d;
        }
        return nullptr;
    }
    QTableWidget* table() { return dialog()->findChild<QTableWidget*>("hartScanTable"); }

    // Answers each write as the module and its instruments do while the job runs; an address
    // with no instrument stays silent.
    void run() {
        for (int ms = 0; ms < 60000 && window.jobRunner().jobRunning(); ms += 5) {
            while (answered < port.writes.size()) {
                const Bytes request = port.writes[answered++];
                if (const Bytes reply = answer(request); !reply.empty()) port.deliver(reply);
            }
            advance(5);
        }
        advance(1);
    }
    Bytes answer(const Bytes& request) const {
        const std::string text(request.begin(), request.end());
        if (text == "QQQ#QX#") {
            const std::string reply = systemReply(mode);
            return Bytes(reply.begin(), reply.end());
        }
        std::size_t at = 0;
        while (at < request.size() && request[at] == 0xFF) ++at;
        if (at + 3 >= request.size()) return {};
        if (request[at] == 0x02 && request[at + 2] == 0) {  // command 0, short frame
            const int address = request[at + 1] & 0x3F;
            if (address == kGarbledAddress) return identity(address, kInstruments.at(0), true);
            const auto found = kInstruments.find(address);
            return found == kInstruments.end() ? Bytes{} : identity(address, found->second);
        }
        if (request[at] == 0x82 && at + 6 < request.size() && request[at + 6] == 13) {
            for (const auto& [address, i] : kInstruments) {
                const std::uint32_t id = static_cast<std::uint32_t>(request[at + 3]) << 16 |
                                         request[at + 4] << 8 | request[at + 5];
                if ((request[at + 1] & 0x3F) == (i.manufacturer & 0x3F) &&
                    request[at + 2] == i.deviceType && id == i.deviceId) {
                    return tagReply(i);
                }
            }
        }
        return {};
    }
    int hartFramesWritten() const {
        int n = 0;
        for (const Bytes& w : port.writes) n += !w.empty() && w[0] == 0xFF;
        return n;
    }

    int mode;
    std::size_t answered = 0;
};

QStringList rowTexts(QTableWidget& table, int row) {
    QStringList out;
    for (int c = 0; c < table.columnCount(); ++c) {
        out << (table.item(row, c) != nullptr ? table.item(row, c)->text() : QString());
    }
    return out;
}

}  // namespace

class HartScanTest : public QObject {
    Q_OBJECT

  private slots:
    void listsTheInstrumentsAndTheGarbledAnswer() {
        Scan s;
        s.edit("Edit9")->setText("4");  // five preamble bytes
        s.click("hartScanButton");
        QVERIFY(s.dialog() != nullptr);
        s.run();

        QVERIFY(s.messages.shown.empty());
        QTableWidget* table = s.table();
        QCOMPARE(table->rowCount(), 4);
        QCOMPARE(rowTexts(*table, 0),
                 (QStringList{"0", "38 (0x26)", "6 (0x06)", "66056", "FT-101"}));
        QCOMPARE(rowTexts(*table, 1), (QStringList{"5", "17 (0x11)", "66 (0x42)", "4660", "PT 7"}));
        QCOMPARE(rowTexts(*table, 2).first(), QString("7"));
        QVERIFY(rowTexts(*table, 2)[1].contains("garbled"));
        QCOMPARE(rowTexts(*table, 3),
                 (QStringList{"12", "38 (0x26)", "7 (0x07)", "11259375", "LEVEL12"}));
        QCOMPARE(s.dialog()->findChild<QLabel*>("hartScanSummary")->text(),
                 QString("3 instruments at polling addresses 0 to 15. Choose one and press Use."));
        // Every frame went out with the tab's preamble count and master mode (secondary: the
        // mode list shows no choice at start).
        for (const Bytes& w : s.port.writes) {
            if (w.empty() || w[0] != 0xFF) continue;
            QCOMPARE(w[5] == 0x02 || w[5] == 0x82, true);
            QCOMPARE(w[4], std::uint8_t{0xFF});
            QCOMPARE(w[6] & 0x80, 0);
        }
        // A garbled answer is no instrument to use.
        table->selectRow(2);
        QVERIFY(!s.dialog()->findChild<QPushButton*>("hartScanUse")->isEnabled());
    }

    // "Use" chooses the address and runs the tab's own identification: the same frame, and the
    // reply fills the tab and the MODBUS tab's device as the engineer's own choice and query do.
    void useFillsTheTabAsItsQueryDoes() {
        Scan s;
        s.click("hartScanButton");
        s.run();
        s.table()->selectRow(1);  // address 5
        s.port.writes.clear();
        s.dialog()->findChild<QPushButton*>("hartScanUse")->click();
        QVERIFY(s.dialog() == nullptr);
        QCOMPARE(s.port.writes.size(), std::size_t{1});
        const Bytes sent = s.port.writes[0];
        const Bytes reply = identity(5, kInstruments.at(5));
        s.reply(std::string(reply.begin(), reply.end()));

        WindowFixture by;
        by.click("Button1");
        by.choose("ComboBox30", 5);
        by.click("Button7");
        QCOMPARE(sent, by.port.writes.back());
        by.reply(std::string(reply.begin(), reply.end()));
        for (const char* name : {"Edit28", "Edit29", "Edit31", "Edit32"}) {
            QCOMPARE(s.edit(name)->text(), by.edit(name)->text());
        }
        QCOMPARE(s.edit("Edit32")->text(), QString("4660"));
        QCOMPARE(s.combo("ComboBox30")->currentIndex(), 5);
        QCOMPARE(s.combo("ComboBox41")->currentIndex(), by.combo("ComboBox41")->currentIndex());
        QVERIFY(s.messages.shown.empty());
    }

    // Outside transparent mode the module passes no HART frame: the scan says so and sends none.
    void outsideTransparentModeItSaysSoAndOffersNothing() {
        Scan s(2);
        s.click("hartScanButton");
        s.run();
        QCOMPARE(s.hartFramesWritten(), 0);
        QCOMPARE(s.messages.shown.size(), std::size_t{1});
        const QString message = QString::fromStdString(s.messages.shown[0]);
        QVERIFY2(message.contains("operating mode 2") && message.contains("transparent"),
                 qPrintable(message));
        QVERIFY(s.dialog() == nullptr);
    }

    // A system reply that does not give the operating mode is no reason to refuse the scan.
    void aReplyWithoutTheModeStillScans() {
        Scan s(-1);
        s.click("hartScanButton");
        s.run();
        QVERIFY(s.messages.shown.empty());
        QCOMPARE(s.hartFramesWritten() >= 16, true);
        QVERIFY(s.dialog() != nullptr);
        QCOMPARE(s.table()->rowCount(), 4);
    }

    // Cancel ends the scan after the address in flight, and says so while it waits for it; what
    // answered before stays listed, and the button closes the box.
    void cancelKeepsWhatWasFound() {
        Scan s;
        s.click("hartScanButton");
        for (int ms = 0; ms < 20000 && s.hartFramesWritten() < 8; ms += 5) {
            while (s.answered < s.port.writes.size()) {
                const Bytes reply = s.answer(s.port.writes[s.answered++]);
                if (!reply.empty()) s.port.deliver(reply);
            }
            s.advance(5);
        }
        auto* close = s.dialog()->findChild<QPushButton*>("hartScanClose");
        auto* step = s.dialog()->findChild<QLabel*>("hartScanStep");
        close->click();
        QVERIFY(!close->isEnabled());
        QVERIFY2(step->text().endsWith(" — cancelling after the address in flight"),
                 qPrintable(step->text()));
        const int frames = s.hartFramesWritten();
        s.run();
        QCOMPARE(s.hartFramesWritten(), frames);
        QVERIFY(s.dialog() != nullptr);
        QCOMPARE(s.table()->rowCount(), 2);  // addresses 0 and 5
        QVERIFY(s.dialog()->findChild<QLabel*>("hartScanSummary")->text().startsWith("Cancelled"));
        QVERIFY(s.messages.shown.empty());
        QVERIFY(step->isHidden());
        QCOMPARE(close->text(), QString("Close"));
        QCOMPARE(close->toolTip(), QString("Close this box"));
        QVERIFY(close->isEnabled());
        close->click();
        QVERIFY(s.dialog() == nullptr);
    }

    // A preamble count a scan cannot send, or a closed port, gets one message and sends nothing.
    void refusedInputSendsNothing_data() {
        QTest::addColumn<QString>("preambleLength");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("says");
        QTest::newRow("too many preambles") << "20" << true << "2 to 20 preamble bytes";
        QTest::newRow("none") << "-1" << true << "2 to 20 preamble bytes";
        QTest::newRow("not a number") << "x" << true << "'x' is not a valid integer value";
        QTest::newRow("port closed") << "6" << false << "the port is closed";
    }
    void refusedInputSendsNothing() {
        QFETCH(QString, preambleLength);
        QFETCH(bool, open);
        QFETCH(QString, says);
        Scan s;
        if (!open) s.click("Button1");
        s.port.writes.clear();
        s.edit("Edit9")->setText(preambleLength);
        s.click("hartScanButton");
        QVERIFY(s.dialog() == nullptr);
        QVERIFY(s.port.writes.empty());
        QCOMPARE(s.messages.shown.size(), std::size_t{1});
        QVERIFY2(QString::fromStdString(s.messages.shown[0]).contains(says),
                 s.messages.shown[0].c_str());
    }
};

QTEST_MAIN(HartScanTest)
#include "hart_scan_test.moc"
