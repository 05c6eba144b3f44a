// The simulator program over a real pseudo-terminal: start, the first line of
// output, exchanges through a port that is opened and closed again, the fault
// modes, presets and refused commands, bad options and a clean end on SIGTERM.
// Only this file knows the program's path.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "command_language.hpp"
#include "line_settings.hpp"
#include "preset.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string textOf(const Bytes& b) { return std::string(b.begin(), b.end()); }

class SimProcess {
  public:
    explicit SimProcess(std::vector<std::string> args) {
        int out[2];
        int err[2];
        if (pipe(out) != 0) return;
        if (pipe(err) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        args.insert(args.begin(), KT730_SIM_EXE);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, KT730_SIM_EXE, &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
        path_ = readLine(out_, 5s);
    }

    ~SimProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
        if (err_ >= 0) close(err_);
    }

    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    const std::string& path() const { return path_; }

    // Sends SIGTERM and gives the exit status, or -1 when it did not end.
    int terminate() {
        if (pid_ <= 0) return -1;
        kill(pid_, SIGTERM);
        const auto until = Clock::now() + 5s;
        while (Clock::now() < until) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }

    // The exit status of a program that ends by itself, or -1 when it does not end in time.
    int exitStatus(std::chrono::milliseconds limit = 5s) {
        if (pid_ <= 0) return -1;
        const auto until = Clock::now() + limit;
        while (Clock::now() < until) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }

    // Waits for a line of the simulator's log that holds `text`; false when none comes in time.
    bool logShows(const std::string& text, std::chrono::milliseconds limit = 5s) {
        const auto until = Clock::now() + limit;
        while (Clock::now() < until) {
            const std::string line = readLine(
                err_, std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()));
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

  private:
    static std::string readLine(int fd, std::chrono::milliseconds limit) {
        std::string line;
        const auto until = Clock::now() + limit;
        while (Clock::now() < until) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char c = 0;
            if (read(fd, &c, 1) != 1) break;
            if (c == '\n') return line;
            line += c;
        }
        return {};
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::string path_;
};

class Port {
  public:
    explicit Port(const std::string& path, speed_t speed = B9600, tcflag_t parity = 0)
        : fd_(open(path.c_str(), O_RDWR | O_NOCTTY)) {
        if (fd_ >= 0) setLine(speed, parity);
    }

    // Baud rate and parity bits (PARENB, PARODD) of this side of the line.
    void setLine(speed_t speed, tcflag_t parity) {
        termios tio{};
        tcgetattr(fd_, &tio);
        cfmakeraw(&tio);
        cfsetispeed(&tio, speed);
        cfsetospeed(&tio, speed);
        tio.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD);
        tio.c_cflag |= parity;
        tcsetattr(fd_, TCSANOW, &tio);
    }
    ~Port() {
        if (fd_ >= 0) close(fd_);
    }
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    bool isOpen() const { return fd_ >= 0; }

    void send(const Bytes& request) {
        ASSERT_EQ(write(fd_, request.data(), request.size()), ssize_t(request.size()));
    }

    // The next block: bytes until the line has been quiet for `quiet`;
    // empty when nothing comes within `first`.
    Bytes block(std::chrono::milliseconds first = 3000ms, std::chrono::milliseconds quiet = 100ms) {
        Bytes got;
        std::chrono::milliseconds wait = first;
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(wait.count())) <= 0) return got;
            std::uint8_t buf[512];
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) return got;
            got.insert(got.end(), buf, buf + n);
            wait = quiet;
        }
    }

    Bytes exchange(const Bytes& request) {
        send(request);
        return block();
    }

  private:
    int fd_;
};

TEST(SimProcess, AnswersOverPseudoTerminalThatIsReopened) {
    SimProcess sim({"--frozen"});
    ASSERT_FALSE(sim.path().empty());
    {
        Port port(sim.path());
        ASSERT_TRUE(port.isOpen());
        EXPECT_EQ(textOf(port.exchange(bytesOf("QQQ#QV#"))).substr(0, 3), "QV:");
    }
    {
        Port port(sim.path());
        ASSERT_TRUE(port.isOpen());
        // 01 03 14, then the floats 12.0 and 12.5 in the first four registers.
        const Bytes reply = port.exchange({0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD});
        ASSERT_EQ(reply.size(), 25U);
        EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 11),
                  (Bytes{0x01, 0x03, 0x14, 0x41, 0x40, 0x00, 0x00, 0x41, 0x48, 0x00, 0x00}));
    }
    {
        Port port(sim.path());
        EXPECT_EQ(textOf(port.exchange(bytesOf("QQS#MD:9#"))), "ERR");
        EXPECT_EQ(textOf(port.exchange(bytesOf("QQS#MD:0#"))), "OK MD");
        // A HART identification in transparent mode: preambles, then 06 80 00.
        const Bytes reply =
            port.exchange({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x80, 0x00, 0x00, 0x82});
        ASSERT_GE(reply.size(), 8U);
        EXPECT_EQ(Bytes(reply.begin() + 4, reply.begin() + 8), (Bytes{0xFF, 0x06, 0x80, 0x00}));
    }
    EXPECT_EQ(sim.terminate(), 0);
}

TEST(SimProcess, SplitAnswerComesInTwoBlocks) {
    // The parts come 1500 ms apart and a block ends after 100 ms of quiet: only a reader stalled
    // for well over a second could see them as one.
    SimProcess sim({"--split", "1500"});
    Port port(sim.path());
    ASSERT_TRUE(port.isOpen());
    port.send(bytesOf("QQQ#QX#"));
    const Bytes first = port.block(3000ms, 100ms);
    const Bytes second = port.block(5000ms, 100ms);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    const std::string whole = textOf(first) + textOf(second);
    EXPECT_EQ(whole.substr(0, 3), "QX:");
    EXPECT_NE(whole.find("AADR:"), std::string::npos);
    EXPECT_EQ(sim.terminate(), 0);
}

// Only set and factory commands' answers are held back; a query asked meanwhile is answered after.
TEST(SimProcess, LateSetHoldsBackOnlyTheSetCommandsAnswer) {
    SimProcess sim({"--late-set", "600"});
    Port port(sim.path());
    ASSERT_TRUE(port.isOpen());
    EXPECT_EQ(textOf(port.exchange(bytesOf("QQQ#QV#"))).substr(0, 3), "QV:");
    port.send(bytesOf("QQS#MD:1#"));
    ASSERT_TRUE(sim.logShows("held back 600 ms"));
    EXPECT_TRUE(port.block(250ms).empty());
    port.send(bytesOf("QQQ#QV#"));
    // The query's answer may follow in the same block.
    std::string answers = textOf(port.block(5000ms));
    if (answers.find("QV:") == std::string::npos) answers += textOf(port.block(5000ms));
    EXPECT_EQ(answers.substr(0, 5), "OK MD");
    EXPECT_EQ(answers.find("QV:"), 5u);
    EXPECT_EQ(sim.terminate(), 0);
}

TEST(SimProcess, SilentNeverAnswers) {
    SimProcess sim({"--silent"});
    Port port(sim.path());
    ASSERT_TRUE(port.isOpen());
    port.send(bytesOf("QQQ#QV#"));
    // Once the simulator has decided, nothing is on its way.
    ASSERT_TRUE(sim.logShows("answer withheld"));
    EXPECT_TRUE(port.block(0ms).empty());
    EXPECT_EQ(sim.terminate(), 0);
}

TEST(SimProcess, DelayHoldsTheAnswerBack) {
    SimProcess sim({"--delay", "600"});
    Port port(sim.path());
    ASSERT_TRUE(port.isOpen());
    port.send(bytesOf("QQQ#QV#"));
    EXPECT_TRUE(port.block(250ms).empty());
    EXPECT_EQ(textOf(port.block(5000ms)).substr(0, 3), "QV:");
    EXPECT_EQ(sim.terminate(), 0);
}

TEST(SimProcess, NoiseComesAsBlocksOfItsOwnBeforeAnswers) {
    SimProcess sim({"--noise", "--seed", "7"});
    Port port(sim.path());
    ASSERT_TRUE(port.isOpen());
    // Read by content, not by block boundaries, so a stalled reader cannot flip the result:
    // everything before the answer is garbage, and some answers have some.
    int noisy = 0;
    for (int i = 0; i < 16; ++i) {
        port.send(bytesOf("QQS#MD:0#"));
        std::string got;
        while (got.size() < 5 || got.substr(got.size() - 5) != "OK MD") {
            const Bytes more = port.block();
            ASSERT_FALSE(more.empty()) << "no answer after " << got.size() << " bytes";
            got += textOf(more);
        }
        if (got.size() > 5) ++noisy;
    }
    EXPECT_GT(noisy, 0);
    EXPECT_EQ(sim.terminate(), 0);
}

TEST(SimProcess, LinkExistsWhileRunningAndIsRemovedAtExit) {
    const std::string link = "/tmp/kt730-sim-test-link-" + std::to_string(getpid());
    SimProcess sim({"--link", link});
    ASSERT_FALSE(sim.path().empty());
    char target[256] = {};
    ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), sim.path());
    {
        Port port(link);
        EXPECT_EQ(textOf(port.exchange(bytesOf("QQQ#QV#"))).substr(0, 3), "QV:");
    }
    EXPECT_EQ(sim.terminate(), 0);
    struct stat st {};
    EXPECT_NE(lstat(link.c_str(), &st), 0);
}

// The module starts with the preset's settings, as the pure module object builds them.
TEST(SimProcess, PresetSettingsAreWhatTheQueriesShow) {
    SimProcess sim({"--preset", "4242"});
    Port port(sim.path());
    ASSERT_TRUE(port.isOpen());
    const kt730sim::ModuleState expected = kt730sim::presetModuleState(4242);
    EXPECT_EQ(textOf(port.exchange(bytesOf("QQQ#QX#"))), kt730sim::systemReply(expected));
    EXPECT_EQ(textOf(port.exchange(bytesOf("QQQ#QQ3#"))), kt730sim::deviceReply(expected, 3));
    EXPECT_EQ(textOf(port.exchange(bytesOf("QQQ#RCAD05#"))),
              kt730sim::commandStringReply(expected, 5));
    EXPECT_EQ(textOf(port.exchange(bytesOf("QQQ#QX2#"))), kt730sim::outputSettingsReply(expected));
    EXPECT_EQ(sim.terminate(), 0);
}

TEST(SimProcess, RefusedCommandsAnswerErr) {
    SimProcess sim({"--refuse", "FMU", "--refuse", "MD"});
    Port port(sim.path());
    ASSERT_TRUE(port.isOpen());
    EXPECT_EQ(textOf(port.exchange(bytesOf("QQS#FMU:2.000,1.000,1.000#"))), "ERR");
    EXPECT_EQ(textOf(port.exchange(bytesOf("QQS#MD:2#"))), "ERR");
    EXPECT_EQ(textOf(port.exchange(bytesOf("QQS#MDBS0:8,0000,0000,0000,0000#"))), "OK MDBS");
    EXPECT_EQ(textOf(port.exchange(bytesOf("QQS#FMW:1,0.001#"))), "OK FMW");
    const std::string qq = textOf(port.exchange(bytesOf("QQQ#QQ0#")));
    EXPECT_NE(qq.find("FMW:1,0.001;FMU:1.000,1.000,1.000;"), std::string::npos) << qq;
    EXPECT_NE(qq.find(";MD:0;"), std::string::npos) << qq;
    EXPECT_EQ(sim.terminate(), 0);
}

// The module at 19200 even: a peer at the same baud rate gets clean answers,
// one at another rate what its UART makes of them, one at odd parity none.
// (A Linux pseudo-terminal shows odd parity but not even from none.)
TEST(SimProcess, LineAnswersOnlyAtTheModulesSettings) {
    SimProcess sim({"--line", "19200E"});
    Port port(sim.path(), B19200, PARENB);
    ASSERT_TRUE(port.isOpen());
    const Bytes version = bytesOf(kt730sim::connectionReply());
    EXPECT_EQ(port.exchange(bytesOf("QQQ#QV#")), version);

    port.setLine(B9600, 0);
    const kt730sim::Bytes garbled = kt730sim::readAtOtherSettings(
        version, {19200, kt730sim::Parity::Even}, {9600, kt730sim::Parity::None});
    ASSERT_FALSE(garbled.empty());
    EXPECT_EQ(port.exchange(bytesOf("QQQ#QV#")), Bytes(garbled.begin(), garbled.end()));
    // Nothing asked at the wrong rate is carried out.
    port.send(bytesOf("QQS#MD:2#"));
    ASSERT_TRUE(sim.logShows("not carried out"));
    port.block();

    port.setLine(B19200, PARENB | PARODD);
    port.send(bytesOf("QQQ#QV#"));
    ASSERT_TRUE(sim.logShows("answer lost to the wrong parity"));
    EXPECT_TRUE(port.block(0ms).empty());

    // The module moves to 9600 without parity once it has acknowledged the change at 19200E.
    port.setLine(B19200, PARENB);
    const std::string system = textOf(port.exchange(bytesOf("QQQ#QX#")));
    EXPECT_NE(system.find("BA1:42,"), std::string::npos) << system;
    EXPECT_NE(system.find("MD:0,"), std::string::npos) << system;
    EXPECT_EQ(textOf(port.exchange(bytesOf("QQS#BA1:30#"))), "OK BA1");
    EXPECT_NE(port.exchange(bytesOf("QQQ#QV#")), version);
    port.setLine(B9600, 0);
    EXPECT_EQ(port.exchange(bytesOf("QQQ#QV#")), version);
    EXPECT_EQ(sim.terminate(), 0);
}

TEST(SimProcess, WithoutLineEverySettingIsAnswered) {
    SimProcess sim({});
    const Bytes version = bytesOf(kt730sim::connectionReply());
    for (const speed_t speed : {B1200, B9600, B115200}) {
        for (const tcflag_t parity : {tcflag_t{0}, tcflag_t{PARENB | PARODD}}) {
            Port port(sim.path(), speed, parity);
            ASSERT_TRUE(port.isOpen());
            EXPECT_EQ(port.exchange(bytesOf("QQQ#QV#")), version);
        }
    }
    EXPECT_EQ(sim.terminate(), 0);
}

// Instruments at 3 and 9, the one at 9 with a wrong check byte.
TEST(SimProcess, InstrumentsAnswerAtTheirAddresses) {
    SimProcess sim({"--instruments", "3,9", "--garble-address", "9"});
    Port port(sim.path());
    ASSERT_TRUE(port.isOpen());
    // Command 0 to 3: device id 01 02 06, check byte 0x5C ^ 0x03 ^ (0x03 ^ 0x06).
    const Bytes at3 = port.exchange({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x83, 0x00, 0x00, 0x81});
    ASSERT_EQ(at3.size(), 24U);
    EXPECT_EQ(at3[22], 0x06);
    EXPECT_EQ(at3[23], 0x5C ^ 0x03 ^ 0x03 ^ 0x06);
    // Command 0 to 9: device id 01 02 0C, the check byte inverted.
    const Bytes at9 = port.exchange({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x89, 0x00, 0x00, 0x8B});
    ASSERT_EQ(at9.size(), 24U);
    EXPECT_EQ(at9[22], 0x0C);
    EXPECT_EQ(at9[23], static_cast<std::uint8_t>(~(0x5C ^ 0x09 ^ 0x03 ^ 0x0C)));
    port.send({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x80, 0x00, 0x00, 0x82});
    ASSERT_TRUE(sim.logShows("no answer"));
    EXPECT_TRUE(port.block(0ms).empty());
    EXPECT_EQ(sim.terminate(), 0);
}

TEST(SimProcess, BadOptionsEndWithAMessage) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--preset"}, "--preset needs a value"},
        {{"--preset", "-1"}, "bad value for --preset: -1"},
        {{"--preset", "4294967296"}, "bad value for --preset: 4294967296"},
        {{"--preset", "12x"}, "bad value for --preset: 12x"},
        {{"--preset", ""}, "bad value for --preset: "},
        {{"--refuse"}, "--refuse needs a value"},
        {{"--refuse", "QV"}, "no set or factory command QV"},
        {{"--refuse", "fmu"}, "no set or factory command fmu"},
        {{"--refuse", "HART0"}, "no set or factory command HART0"},
        {{"--preset", "1", "--baud", "19200"}, "--baud and --preset exclude each other"},
        {{"--line"}, "--line needs a value"},
        {{"--line", "9601"}, "bad value for --line: 9601: baud rate 9601 is none of the module's"},
        {{"--line", "9600X"}, "bad value for --line: 9600X: parity X is none of N, O, E"},
        {{"--line", "9600", "--preset", "3"}, "--line and --preset exclude each other"},
        {{"--line", "9600", "--device", "/dev/null"}, "--line and --device exclude each other"},
        {{"--instruments", ""}, "bad value for --instruments:  (polling addresses 0-63"},
        {{"--instruments", "1,64"}, "bad value for --instruments: 1,64 (polling addresses 0-63"},
        {{"--instruments", "1,,2"}, "bad value for --instruments: 1,,2 (polling addresses"},
        {{"--instruments", "1,2,"}, "bad value for --instruments: 1,2, (polling addresses"},
        {{"--instruments", "4,5,4"}, "bad value for --instruments: 4,5,4 (address 4 twice)"},
        {{"--garble-address", "64"}, "bad value for --garble-address: 64"},
        {{"--instruments", "1,2", "--garble-address", "0"},
         "--garble-address 0: no instrument at that polling address"},
        {{"--garble-address", "3"}, "--garble-address 3: no instrument at that polling address"},
        {{"--skew"}, "--skew needs a value"},
        {{"--skew", "PV"}, "bad value for --skew: PV (VAR:FACTOR"},
        {{"--skew", "XV:1.1"}, "bad value for --skew: XV:1.1 (VAR:FACTOR"},
        {{"--skew", "pv:1.1"}, "bad value for --skew: pv:1.1 (VAR:FACTOR"},
        {{"--skew", "PV:"}, "bad value for --skew: PV: (VAR:FACTOR"},
        {{"--skew", "PV:1.1x"}, "bad value for --skew: PV:1.1x (VAR:FACTOR"},
        {{"--skew", "PV:inf"}, "bad value for --skew: PV:inf (VAR:FACTOR"},
        {{"--ramp"}, "--ramp needs a value"},
        {{"--ramp", "Current:1"}, "bad value for --ramp: Current:1 (VAR:RATE"},
        {{"--ramp", "QV"}, "bad value for --ramp: QV (VAR:RATE"},
        {{"--ramp", "QV:x"}, "bad value for --ramp: QV:x (VAR:RATE"},
        {{"--ramp", "QV:nan"}, "bad value for --ramp: QV:nan (VAR:RATE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        SimProcess sim(c.args);
        EXPECT_TRUE(sim.path().empty());
        EXPECT_TRUE(sim.logShows(c.message));
        EXPECT_EQ(sim.exitStatus(), 2);
    }
}

}  // namespace
