// The serial component on a real pseudo-terminal that a second program reads at the same time:
// the reads that find their bytes taken are no disconnection. The port stays open and reading,
// the engineer hears once that another program may be reading it, and only a device that really
// goes (its node removed, its line hung up) closes it as unplugged.
#include <fcntl.h>
#include <unistd.h>

#include <QTimer>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/qt_serial_port.h"
#include "support/pty_pair.h"

using kt730::PortSettings;
using kt730::QtSerialPort;
using kt730::testing::PluggableAdapter;
using kt730::testing::PtyPair;

namespace {

constexpr int kWait = 10000;

// Another program on the same device: it reads whatever arrives, as fast as it can.
class OtherReader {
  public:
    explicit OtherReader(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)),
          thread_([this](const std::stop_token& stop) {
              char buffer[256];
              while (!stop.stop_requested()) {
                  const ssize_t n = ::read(fd_, buffer, sizeof buffer);
                  if (n > 0) taken += static_cast<int>(n);
                  std::this_thread::yield();
              }
          }) {}
    ~OtherReader() {
        thread_.request_stop();
        thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    OtherReader(const OtherReader&) = delete;
    OtherReader& operator=(const OtherReader&) = delete;

    bool ok() const { return fd_ >= 0; }
    std::atomic<int> taken{0};

  private:
    int fd_;
    std::jthread thread_;
};

// The port under test with what it hands over recorded.
struct Watched {
    QtSerialPort port;
    std::string received;
    std::vector<std::string> disconnects;
    std::vector<std::string> notices;

    Watched() {
        port.setBlockHandler([this](std::span<const std::uint8_t> block) {
            received.append(block.begin(), block.end());
        });
        port.setDisconnectHandler(
            [this](const std::string& reason) { disconnects.push_back(reason); });
        port.setNoticeHandler([this](const std::string& text) { notices.push_back(text); });
    }
};

// The module answering: a few bytes every 20 ms for as long as it lives.
struct Talker {
    QTimer timer;
    explicit Talker(PtyPair& pty) {
        QObject::connect(&timer, &QTimer::timeout, [&pty] { pty.write("ABCD"); });
        timer.start(20);
    }
};

}  // namespace

class SharedPortTest : public QObject {
    Q_OBJECT

  private slots:
    void aSecondReaderIsNotedOnceAndThePortReadsOn() {
        PtyPair pty;
        QVERIFY2(pty.ok(), "no pseudo-terminal");
        Watched w;
        QCOMPARE(w.port.open(PortSettings{pty.path(), 9600, kt730::Parity::None}),
                 std::optional<std::string>());
        {
            OtherReader other(pty.path());
            QVERIFY(other.ok());
            Talker talker(pty);
            QTRY_COMPARE_WITH_TIMEOUT(w.notices.size(), std::size_t{1}, kWait);
            QVERIFY2(w.notices[0].find("another program may be reading") != std::string::npos,
                     w.notices[0].c_str());
            QVERIFY2(w.notices[0].find(pty.path()) != std::string::npos, w.notices[0].c_str());
            // The other program goes on taking bytes: still open, and no second notice.
            const int takenAtNotice = other.taken;
            QTRY_VERIFY_WITH_TIMEOUT(other.taken >= takenAtNotice + 40, kWait);
            QVERIFY(w.port.isOpen());
            QCOMPARE(w.disconnects, std::vector<std::string>());
            QCOMPARE(w.notices.size(), std::size_t{1});
        }
        // The other program has ended: the port reads what comes next.
        w.received.clear();
        pty.write("after");
        QTRY_VERIFY_WITH_TIMEOUT(w.received.find("after") != std::string::npos, kWait);
        QVERIFY(w.port.isOpen());
        QCOMPARE(w.disconnects, std::vector<std::string>());
        QCOMPARE(w.notices.size(), std::size_t{1});
    }

    void aDeviceThatGoesStillClosesThePort_data() {
        QTest::addColumn<bool>("removeNode");
        QTest::newRow("its node removed") << true;
        QTest::newRow("its line hung up") << false;
    }
    // Reached through a link, as /dev/serial/by-id/... names an adapter, so that its node can go.
    void aDeviceThatGoesStillClosesThePort() {
        QFETCH(bool, removeNode);
        PluggableAdapter adapter;
        QVERIFY2(adapter.ok(), "no pseudo-terminal behind a link");
        Watched w;
        QCOMPARE(w.port.open(PortSettings{adapter.link().toStdString(), 9600, kt730::Parity::None}),
                 std::optional<std::string>());
        OtherReader other(adapter.pty().path());
        QVERIFY(other.ok());
        auto talker = std::make_unique<Talker>(adapter.pty());
        QTRY_VERIFY_WITH_TIMEOUT(other.taken > 0, kWait);

        if (removeNode) {
            QVERIFY(adapter.removeName());
        } else {
            talker.reset();
            adapter.pull();
        }
        QTRY_COMPARE_WITH_TIMEOUT(w.disconnects.size(), std::size_t{1}, kWait);
        QVERIFY(!w.port.isOpen());
    }
};

QTEST_GUILESS_MAIN(SharedPortTest)
#include "shared_port_test.moc"
