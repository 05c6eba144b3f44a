// The command line against a scripted RFC 2217 server on loopback, for what a real server does not
// do on demand: refuse Com Port Control, split a subnegotiation or a doubled 0xFF across reads,
// put Telnet commands inside a reply, close the connection in the middle of a reply.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtTest>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/telnet_codec.h"
#include "support/headless_run.h"
#include "support/hex_bytes.h"

using kt730::telnet::Bytes;
using kt730::telnet::Event;
using kt730::testing::HeadlessRun;
using kt730::testing::runHeadless;

namespace {

using namespace std::chrono_literals;

// The longest a script waits for the program's next bytes.
constexpr int kPeerWaitMs = 10000;
// A pause between two pieces of the server's bytes, so that the program reads them apart.
constexpr auto kBetweenReads = 60ms;

Bytes hex(const char* text) {
    const std::string raw = kt730::testing::bytes(text);
    return Bytes(raw.begin(), raw.end());
}

// One accepted connection, read through the Telnet decoder.
class PeerLink {
  public:
    explicit PeerLink(int fd) : fd_(fd) { decoder_.setPeerBinary(true); }

    void send(const char* hexText) {
        const Bytes bytes = hex(hexText);
        (void)::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    void pause() { std::this_thread::sleep_for(kBetweenReads); }
    // Reads until `done` holds; false when the connection ends or the wait runs out first.
    bool readUntil(const std::function<bool()>& done) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kPeerWaitMs);
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            std::uint8_t buffer[512];
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got <= 0) return false;
            std::span<const std::uint8_t> rest(buffer, static_cast<std::size_t>(got));
            while (!rest.empty()) {
                std::optional<Event> event;
                rest = rest.subspan(decoder_.feed(rest, data, event));
                if (event) events.push_back(*event);
            }
        }
        return true;
    }
    bool saw(std::uint8_t verb, std::uint8_t option) const {
        for (const Event& e : events) {
            if (e.kind == Event::Kind::Negotiation && e.verb == verb && e.option == option) {
                return true;
            }
        }
        return false;
    }
    std::vector<Bytes> subnegotiations() const {
        std::vector<Bytes> found;
        for (const Event& e : events) {
            if (e.kind == Event::Kind::Subnegotiation) found.push_back(e.payload);
        }
        return found;
    }

    Bytes data;
    std::vector<Event> events;

  private:
    int fd_;
    kt730::telnet::Decoder decoder_;
};

// A server on a loopback port that accepts one connection and runs `script` on it, in a thread of
// its own so that the program under test may block on it. What the script finds wrong is kept.
class ScriptedPeer {
  public:
    using Script = std::function<void(PeerLink&, std::string& failure)>;

    explicit ScriptedPeer(Script script) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            failure_ = "no loopback port to listen on";
            return;
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this, script = std::move(script)] {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, kPeerWaitMs) <= 0) {
                failure_ = "nobody connected";
                return;
            }
            const int fd = ::accept(listener_, nullptr, nullptr);
            PeerLink link(fd);
            script(link, failure_);
            ::close(fd);
        });
    }
    ~ScriptedPeer() {
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }

    QString name() const { return QStringLiteral("rfc2217://127.0.0.1:%1").arg(port_); }
    // Waits for the script's end; what it found wrong, or nothing.
    std::string finish() {
        if (thread_.joinable()) thread_.join();
        return failure_;
    }

  private:
    int listener_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
    std::string failure_;
};

// The server's side of a good start: it agrees to what the program offers, takes the line
// settings at 9600 8N1 with no flow control and confirms them, the first confirmation cut in the
// middle of its value.
bool agree(PeerLink& link, std::string& failure) {
    if (!link.readUntil(
            [&] { return link.saw(kt730::telnet::kWill, kt730::telnet::kComPortOption); })) {
        failure = "no offer of com port control";
        return false;
    }
    link.send("FF FD 2C FF FB 00 FF FD 00 FF FB 03 FF FD 03");
    if (!link.readUntil([&] { return link.subnegotiations().size() >= 5; })) {
        failure = "the line settings did not come";
        return false;
    }
    const std::vector<Bytes> expected{hex("01 00 00 25 80"), hex("02 08"), hex("03 01"),
                                      hex("04 01"), hex("05 01")};
    if (link.subnegotiations() != expected) {
        failure = "line settings other than 9600 baud, 8 data bits, no parity, 1 stop bit";
        return false;
    }
    link.send("FF FA 2C 65 00 00");
    link.pause();
    link.send("25 80 FF F0 FF FA 2C 66 08 FF F0 FF FA 2C 67 01 FF F0 FF FA 2C 68 01 FF F0");
    return true;
}

// HART command 0 to address 0 with five preambles, as `query --hex` sends it.
constexpr const char* kHartRequest = "FF FF FF FF FF 02 80 00 00 82";

bool takeRequest(PeerLink& link, std::string& failure) {
    const Bytes request = hex(kHartRequest);
    if (!link.readUntil([&] { return link.data.size() >= request.size(); }) ||
        link.data != request) {
        failure = "the request did not arrive whole with its 0xFF doubled";
        return false;
    }
    return true;
}

}  // namespace

class Rfc2217PeerTest : public QObject {
    Q_OBJECT

  private slots:
    // The instrument's answer (five preambles, delimiter 06, address 80, command 0, two status
    // bytes, check byte 06^80^02 = 84) in pieces: the first ends in the lone first IAC of a doubled
    // 0xFF, a modem state notice is cut between two reads, and a NOP sits in the middle.
    void aReplyInPiecesWithCommandsInsideComesWhole() {
        ScriptedPeer peer([](PeerLink& link, std::string& failure) {
            if (!agree(link, failure) || !takeRequest(link, failure)) return;
            link.send("FF FF FF FF FF");
            link.pause();
            link.send("FF FF FF FF FF 06 80 FF FA 2C 6B");
            link.pause();
            link.send("00 FF F0 00 02 00 FF F1 00 84");
            link.readUntil([] { return false; });  // until the program closes
        });
        const HeadlessRun run =
            runHeadless({"query", "--port", peer.name(), "--hex", kHartRequest});
        QCOMPARE(peer.finish(), std::string());
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(run.out, QString("FF FF FF FF FF 06 80 00 02 00 00 84\n"));
    }

    void refusalsAndLossesEndWithOneMessage_data() {
        QTest::addColumn<int>("script");
        QTest::addColumn<QString>("stderrHolds");
        QTest::newRow("com port control refused")
            << 0 << "does not offer RFC 2217 com port control";
        QTest::newRow("closed while negotiating") << 1 << "ended the connection at once";
        QTest::newRow("closed in the middle of a reply") << 2 << "was lost";
    }
    void refusalsAndLossesEndWithOneMessage() {
        QFETCH(int, script);
        QFETCH(QString, stderrHolds);
        ScriptedPeer peer([script](PeerLink& link, std::string& failure) {
            switch (script) {
                case 0:
                    if (!link.readUntil([&] { return link.saw(kt730::telnet::kWill, 44); })) {
                        failure = "no offer of com port control";
                        return;
                    }
                    link.send("FF FE 2C");
                    link.readUntil([] { return false; });
                    return;
                case 1:
                    // What ser2net says when another client holds the device.
                    link.send(
                        "FF FB 03 FF FD 03 FF FD 2C 50 6F 72 74 27 73 20 64 65 76 69 63 65 "
                        "20 61 6C 72 65 61 64 79 20 69 6E 20 75 73 65 0D 0A");
                    return;
                default:
                    if (!agree(link, failure) || !takeRequest(link, failure)) return;
                    link.send("FF FF FF FF FF FF 06 80");
                    return;
            }
        });
        QElapsedTimer took;
        took.start();
        const HeadlessRun run =
            runHeadless({"query", "--port", peer.name(), "--hex", kHartRequest});
        QCOMPARE(peer.finish(), std::string());
        QCOMPARE(run.status, 2);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains(peer.name()), qPrintable(run.err));
        QVERIFY2(run.err.contains(stderrHolds), qPrintable(run.err));
        QVERIFY2(took.elapsed() < 3000, "the end is told as soon as it is known");
    }
};

QTEST_GUILESS_MAIN(Rfc2217PeerTest)
#include "rfc2217_peer_test.moc"
