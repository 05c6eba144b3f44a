// kt730-sim: plays the KT730-T-B-2 converter module and the HART instrument
// behind it on a pseudo-terminal (or a serial device).
//
// A request is one block of bytes: it is complete once the line has been
// quiet for the framing gap (20 ms unless --gap says otherwise).

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "command_language.hpp"
#include "line_settings.hpp"
#include "module.hpp"
#include "preset.hpp"
#include "serial_line.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using kt730sim::Bytes;
using kt730sim::ByteView;

// Printed by --version.
constexpr const char* kVersion = "kt730-sim 1.0.0";
// A peer that keeps sending without a quiet gap has its bytes handled as one request once the
// pending bytes reach this size.
constexpr std::size_t kMaxRequest = 4096;  // a block this long is handled at once
// Poll timeout while no request is pending, so stopRequested is checked at least this often.
constexpr auto kIdlePoll = 200ms;          // poll period while nothing is pending
constexpr auto kHangupPause = 50ms;        // back-off on a line without peer
constexpr auto kWriteLimit = 1000ms;       // a reply that cannot go out in this time is dropped
constexpr auto kNoisePause = 150ms;        // garbage and reply arrive as separate blocks
// Used as random_() % kNoiseOneIn == 0.
constexpr unsigned kNoiseOneIn = 4;        // about one reply in four is preceded by garbage

// Set by the signal handler and read by the main loop, pause and send; atomic because the handler
// writes it while they read it.
std::atomic<bool> stopRequested{false};

void onSignal(int) { stopRequested = true; }

// Command-line settings, filled by parseOptions. Simulator keeps a reference to them for its whole
// life.
struct Options {
    std::optional<std::string> link;
    std::optional<std::string> device;
    int baud = 9600;
    // Records an explicit --baud, so it is refused together with --preset even when it equals the
    // default.
    bool baudGiven = false;
    bool silent = false;
    // -1 means answers are not split; 0 splits them with no pause between the parts.
    int splitMs = -1;
    int delayMs = 0;
    int lateSetMs = 0;
    bool noise = false;
    int gapMs = 20;
    bool frozen = false;
    std::optional<unsigned> seed;
    bool quiet = false;
    std::optional<std::uint32_t> preset;
    kt730sim::KeywordSet refused;
    std::optional<kt730sim::LineSettings> line;
    // Polling addresses of the instruments: a single one at 0 unless --instruments replaces the
    // list.
    std::vector<std::uint8_t> instruments{0};
    std::optional<std::uint8_t> garbleAddress;
    // Indexed in the order of parseSkew's names: Current, PV, SV, TV, QV.
    kt730sim::Skew skew = kt730sim::kNoSkew;
    // Rates for PV, SV, TV and QV in units a second; 0 leaves that variable without a ramp.
    std::array<double, 4> ramps{};
    bool republish = false;
};

void printUsage(std::FILE* out) {
    std::fputs(
        "Usage: kt730-sim [options]\n"
        "Simulates the KT730-T-B-2 converter module and its HART instruments.\n"
        "Prints the serial device to open as the first line of standard output,\n"
        "logs every exchange to standard error, and runs until SIGINT or SIGTERM.\n"
        "\n"
        "  --link PATH     keep a symbolic link PATH to the pseudo-terminal\n"
        "  --device PATH   use an existing serial device instead of a pseudo-terminal\n"
        "  --baud N        baud rate of --device (default 9600)\n"
        "  --gap MS        quiet time that ends a request (default 20)\n"
        "  --silent        never answer\n"
        "  --delay MS      wait MS before each answer\n"
        "  --split MS      send each answer in two blocks, MS apart\n"
        "  --late-set MS   answer set and factory commands MS late (after --delay)\n"
        "  --noise         now and then send a block of garbage before an answer\n"
        "  --seed N        seed of the --noise generator\n"
        "  --frozen        instrument values stand still at their centre values\n"
        "  --preset SEED   start with every setting at a pseudo-random valid value\n"
        "  --refuse KEYWORD  answer ERR to every set or factory command KEYWORD\n"
        "                  (BA1, HART, CAMD, PCBSN, IA01, ...); may be repeated\n"
        "  --line BAUD[PARITY]  the module's RS485 settings (e.g. 19200E; parity N, O\n"
        "                  or E, default N): a peer at other settings gets garbled\n"
        "                  answers or none\n"
        "  --instruments ADDR[,ADDR...]  HART instruments at these polling addresses\n"
        "                  (0-63, default 0)\n"
        "  --garble-address ADDR  the instrument at ADDR answers with a wrong check byte\n"
        "  --skew VAR:FACTOR  publish variable VAR (Current, PV, SV, TV or QV) in the\n"
        "                  Modbus registers FACTOR times its value (e.g. PV:1.1), so\n"
        "                  that they disagree with the instrument; may be repeated\n"
        "  --ramp VAR:RATE  make variable VAR (PV, SV, TV or QV) rise steadily by RATE\n"
        "                  units a second (negative falls), also with --frozen; may be\n"
        "                  repeated\n"
        "  --republish     the registers hold the values of the module's last poll,\n"
        "                  refreshed every polling interval (JTM x 0.02 s)\n"
        "  --quiet         log nothing\n"
        "  --help          show this text\n"
        "  --version       show the version\n",
        out);
}

// Accepts only a text that is entirely a decimal number within [low, high]; "12x", "" and "+5" all
// fail.
std::optional<int> parseInt(const char* text, int low, int high) {
    int value = 0;
    const char* end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, value);
    if (ec != std::errc{} || ptr != end || value < low || value > high) return std::nullopt;
    return value;
}

// Unlike parseInt, takes the full unsigned 32-bit range. A leading '-' fails, because from_chars
// for unsigned types does not accept it.
std::optional<std::uint32_t> parseSeed(const char* text) {
    std::uint32_t value = 0;
    const char* end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, value);
    if (ec != std::errc{} || ptr != end || ptr == text) return std::nullopt;
    return value;
}

// "0,5,12": distinct polling addresses 0-63.
std::vector<std::uint8_t> parseAddressList(const std::string& text) {
    // Items are split at commas without trimming, so "0, 5" fails on " 5" and "0,,5" fails on the
    // empty item.
    const std::string bad = "bad value for --instruments: " + text + " (";
    std::vector<std::uint8_t> addresses;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = text.find(',', from);
        // For the last item, npos as the count takes the rest of the text.
        const std::string item =
            text.substr(from, comma == std::string::npos ? comma : comma - from);
        const auto address = parseInt(item.c_str(), 0, kt730sim::kMaxPollingAddress);
        if (!address) {
            throw std::invalid_argument(bad + "polling addresses 0-63 separated by commas)");
        }
        // A repeated address is refused, since both instruments would match the same short-frame
        // address.
        if (std::find(addresses.begin(), addresses.end(), *address) != addresses.end())
            throw std::invalid_argument(bad + "address " + item + " twice)");
        addresses.push_back(static_cast<std::uint8_t>(*address));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return addresses;
}

// Space-separated keywords for the --refuse error message, in command table order.
std::string keywordList() {
    std::string list;
    for (const std::string_view k : kt730sim::commandKeywords()) {
        if (!list.empty()) list += ' ';
        list += k;
    }
    return list;
}

// "PV:1.1": the variable (Current, PV, SV, TV, QV) and a finite factor.
void parseSkew(const std::string& text, kt730sim::Skew& skew) {
    static constexpr std::array<const char*, 5> kNames = {"Current", "PV", "SV", "TV", "QV"};
    const std::string bad = "bad value for --skew: " + text +
                            " (VAR:FACTOR, VAR one of Current, PV, SV, TV, QV; e.g. PV:1.1)";
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) throw std::invalid_argument(bad);
    const std::string name = text.substr(0, colon);
    const auto found =
        std::find_if(kNames.begin(), kNames.end(), [&](const char* n) { return name == n; });
    if (found == kNames.end()) throw std::invalid_argument(bad);
    const std::string factorText = text.substr(colon + 1);
    double factor = 0;
    const char* end = factorText.data() + factorText.size();
    const auto [ptr, ec] = std::from_chars(factorText.data(), end, factor);
    if (factorText.empty() || ec != std::errc{} || ptr != end || !std::isfinite(factor))
        throw std::invalid_argument(bad);
    skew[static_cast<std::size_t>(found - kNames.begin())] = factor;
}

// "QV:0.5": the variable (PV, SV, TV, QV) and a finite rate in units a second.
void parseRamp(const std::string& text, std::array<double, 4>& ramps) {
    static constexpr std::array<const char*, 4> kNames = {"PV", "SV", "TV", "QV"};
    const std::string bad =
        "bad value for --ramp: " + text + " (VAR:RATE, VAR one of PV, SV, TV, QV; e.g. QV:0.5)";
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) throw std::invalid_argument(bad);
    const std::string name = text.substr(0, colon);
    const auto found =
        std::find_if(kNames.begin(), kNames.end(), [&](const char* n) { return name == n; });
    if (found == kNames.end()) throw std::invalid_argument(bad);
    const std::string rateText = text.substr(colon + 1);
    double rate = 0;
    const char* end = rateText.data() + rateText.size();
    const auto [ptr, ec] = std::from_chars(rateText.data(), end, rate);
    if (rateText.empty() || ec != std::errc{} || ptr != end || !std::isfinite(rate))
        throw std::invalid_argument(bad);
    ramps[static_cast<std::size_t>(found - kNames.begin())] = rate;
}

// Returns the exit code when the program should end right away.
std::optional<int> parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Advances i past the value, so the loop does not read the value as an option.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
            return argv[++i];
        };
        auto number = [&](int low, int high) {
            const char* text = value();
            const auto v = parseInt(text, low, high);
            if (!v) throw std::invalid_argument("bad value for " + arg + ": " + text);
            return *v;
        };
        if (arg == "--help" || arg == "-h") {
            printUsage(stdout);
            return 0;
        } else if (arg == "--version") {
            std::puts(kVersion);
            return 0;
        } else if (arg == "--link") {
            o.link = value();
        } else if (arg == "--device") {
            o.device = value();
        } else if (arg == "--baud") {
            o.baud = number(50, 4000000);
            o.baudGiven = true;
        } else if (arg == "--gap") {
            o.gapMs = number(1, 10000);
        } else if (arg == "--silent") {
            o.silent = true;
        } else if (arg == "--delay") {
            o.delayMs = number(0, 600000);
        } else if (arg == "--split") {
            o.splitMs = number(0, 600000);
        } else if (arg == "--late-set") {
            o.lateSetMs = number(0, 600000);
        } else if (arg == "--noise") {
            o.noise = true;
        } else if (arg == "--seed") {
            // Bounded to the positive int range, because number parses an int.
            o.seed = static_cast<unsigned>(number(0, 2147483647));
        } else if (arg == "--frozen") {
            o.frozen = true;
        } else if (arg == "--preset") {
            const char* text = value();
            o.preset = parseSeed(text);
            if (!o.preset) {
                throw std::invalid_argument("bad value for --preset: " + std::string(text) +
                                            " (a whole number 0-4294967295)");
            }
        } else if (arg == "--refuse") {
            const std::string keyword = value();
            const auto known = kt730sim::commandKeywords();
            // Checked against the command table, so a misspelt keyword fails here rather than
            // never matching.
            if (std::find(known.begin(), known.end(), keyword) == known.end()) {
                throw std::invalid_argument("--refuse: no set or factory command " + keyword +
                                            "; one of: " + keywordList());
            }
            o.refused.insert(keyword);
        } else if (arg == "--line") {
            const char* text = value();
            std::string error;
            o.line = kt730sim::parseLineSettings(text, error);
            if (!o.line) {
                throw std::invalid_argument("bad value for --line: " + std::string(text) + ": " +
                                            error);
            }
        } else if (arg == "--instruments") {
            o.instruments = parseAddressList(value());
        } else if (arg == "--garble-address") {
            o.garbleAddress = static_cast<std::uint8_t>(number(0, kt730sim::kMaxPollingAddress));
        } else if (arg == "--skew") {
            parseSkew(value(), o.skew);
        } else if (arg == "--ramp") {
            parseRamp(value(), o.ramps);
        } else if (arg == "--republish") {
            o.republish = true;
        } else if (arg == "--quiet") {
            o.quiet = true;
        } else {
            throw std::invalid_argument("unknown option " + arg);
        }
    }
    // The cross-option checks run after all arguments are read, so the order of options on the
    // command line does not matter.
    if (o.link && o.device) throw std::invalid_argument("--link and --device exclude each other");
    if (o.line && o.device)
        throw std::invalid_argument("--line and --device exclude each other: use --baud");
    // A preset supplies the RS485A port settings, and --line also writes them in Simulator's
    // constructor, so only one of the two is allowed.
    if (o.line && o.preset) {
        throw std::invalid_argument(
            "--line and --preset exclude each other: the preset sets the RS485A line");
    }
    // Checked against the final instrument list, so --garble-address may come before
    // --instruments.
    if (o.garbleAddress && std::find(o.instruments.begin(), o.instruments.end(),
                                     *o.garbleAddress) == o.instruments.end()) {
        throw std::invalid_argument("--garble-address " + std::to_string(*o.garbleAddress) +
                                    ": no instrument at that polling address");
    }
    if (o.preset && o.baudGiven) {
        throw std::invalid_argument(
            "--baud and --preset exclude each other: the line takes the preset's RS485A settings");
    }
    return std::nullopt;
}

// Writes timestamped lines to standard error and flushes each one, so whoever reads the stream
// sees every exchange at once; quiet drops everything.
class Log {
  public:
    explicit Log(bool quiet) : quiet_(quiet) {}

    void line(const std::string& text) const {
        if (quiet_) return;
        std::fprintf(stderr, "%s %s\n", stamp().c_str(), text.c_str());
        std::fflush(stderr);
    }

    // Shows the data twice, as hex pairs and as text with non-printable bytes shown as '.'; the
    // note, if any, follows the byte count.
    void bytes(const char* direction, ByteView data, const std::string& note = {}) const {
        if (quiet_) return;
        std::string hex;
        std::string text;
        static constexpr char kHex[] = "0123456789ABCDEF";
        for (std::uint8_t b : data) {
            if (!hex.empty()) hex += ' ';
            hex += kHex[b >> 4];
            hex += kHex[b & 0x0F];
            text += (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '.';
        }
        line(std::string(direction) + " " + std::to_string(data.size()) + " bytes" +
             (note.empty() ? "" : " " + note) + "\n    hex:  " + hex + "\n    text: " + text);
    }

  private:
    // Local wall-clock time to the millisecond, as HH:MM:SS.mmm.
    static std::string stamp() {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        tm local{};
        localtime_r(&ts.tv_sec, &local);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03ld", local.tm_hour, local.tm_min,
                      local.tm_sec, ts.tv_nsec / 1000000L);
        return buf;
    }
    bool quiet_;
};

// Sleeps, but wakes early when the program is asked to stop.
void pause(std::chrono::milliseconds total) {
    // Sleeps at most 10 ms at a time, so a signal ends a long --delay or --split pause within
    // about 10 ms.
    const auto until = Clock::now() + total;
    while (!stopRequested && Clock::now() < until) {
        std::this_thread::sleep_for(std::min<Clock::duration>(10ms, until - Clock::now()));
    }
}

// Owns the module and its instruments and runs the read-and-reply loop on one line. The Options go
// into the module once, in the constructor. run then gathers bytes into a request until the gap
// passes, and exchange answers that request and may switch the line afterwards.
class Simulator {
  public:
    // The preset replaces the whole state first, and the setters and port settings that follow are
    // applied on top of it; the instrument list is rebuilt last. --seed makes the noise
    // repeatable; without it the seed comes from random_device.
    Simulator(const Options& o, kt730sim::SerialLine& line)
        : options_(o),
          line_(line),
          log_(o.quiet),
          started_(Clock::now()),
          random_(o.seed ? *o.seed : std::random_device{}()) {
        if (o.preset) module_.state() = kt730sim::presetModuleState(*o.preset);
        module_.setRefusedKeywords(o.refused);
        module_.setSkew(o.skew);
        module_.setMotion({o.frozen, o.ramps});
        module_.setRepublishing(o.republish);
        if (o.line) {
            auto& port = module_.state().rs485a;
            // The rate is one that parseLineSettings accepted, so its code is never -1. Parity
            // None, Odd and Even cast to the codes 0, 1 and 2 that lineOfPort reads back.
            port.baudCode = kt730sim::baudCodeOfRate(o.line->baud);
            port.parityCode = static_cast<int>(o.line->parity);
        }
        // Whatever instruments the module starts with are replaced by those from --instruments.
        // Each one garbles only if its address equals --garble-address.
        module_.instruments().clear();
        for (const std::uint8_t address : o.instruments) {
            kt730sim::HartInstrument instrument(address);
            instrument.setGarbling(o.garbleAddress == address);
            module_.instruments().push_back(instrument);
        }
        // Starting point for followLineSettings, which acts only when a command changes these
        // codes.
        lastBaud_ = module_.state().rs485a.baudCode;
        lastParity_ = module_.state().rs485a.parityCode;
    }

    // Logs the settings in effect, then loops until a signal. While nothing is pending, poll waits
    // up to the idle period. While a request is pending, poll waits only until its gap would end,
    // so the request is handled as soon as the line goes quiet.
    int run() {
        if (options_.preset) {
            log_.line("settings from preset " + std::to_string(*options_.preset));
            // A module that powers up with these settings talks at its RS485A baud and parity.
            const auto& port = module_.state().rs485a;
            // A pseudo-terminal has no real rate to set. A device, opened at the default baud
            // since --baud is refused with --preset, is switched to the preset's RS485A rate and
            // parity.
            if (!line_.isPseudoTerminal() &&
                !line_.setLineSettings(kt730sim::baudRateOfCode(port.baudCode), port.parityCode))
                log_.line("could not change the line settings");
        }
        for (const std::string& keyword : options_.refused) log_.line("refusing " + keyword);
        static constexpr std::array<const char*, 5> kSkewed = {"Current", "PV", "SV", "TV", "QV"};
        for (std::size_t v = 0; v < options_.skew.size(); ++v) {
            if (options_.skew[v] == 1.0) continue;
            char factor[32];
            std::snprintf(factor, sizeof factor, "%g", options_.skew[v]);
            log_.line(std::string("registers publish ") + kSkewed[v] + " at " + factor +
                      " times the instrument's value");
        }
        for (std::size_t v = 0; v < options_.ramps.size(); ++v) {
            if (options_.ramps[v] == 0.0) continue;
            char rate[32];
            std::snprintf(rate, sizeof rate, "%g", options_.ramps[v]);
            // Uses kSkewed[v + 1] because the ramps start at PV, while the skew names start at
            // Current.
            log_.line(std::string(kSkewed[v + 1]) + " rises by " + rate + " a second");
        }
        if (options_.republish)
            log_.line("registers republished every polling interval (JTM x 0.02 s)");
        for (const auto& instrument : module_.instruments()) {
            char id[16];
            std::snprintf(id, sizeof id, "%02X %02X %02X", instrument.deviceId()[0],
                          instrument.deviceId()[1], instrument.deviceId()[2]);
            log_.line("instrument " + instrument.tag() + " at polling address " +
                      std::to_string(instrument.pollingAddress()) + ", device id " + id +
                      (options_.garbleAddress == instrument.pollingAddress()
                           ? ", answers with a wrong check byte"
                           : ""));
        }
        if (options_.line) {
            log_.line("line " + kt730sim::lineText(*options_.line) +
                      (line_.keepsParityEnable()
                           ? ""
                           : "; this pseudo-terminal shows odd parity only, none and even alike"));
        }
        Bytes pending;
        Clock::time_point lastByte{};
        while (!stopRequested) {
            auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kIdlePoll);
            if (!pending.empty()) {
                // Remaining gap time, rounded up to whole milliseconds so poll does not wake a
                // fraction early and spin; e.g. a 20 ms gap with 7.3 ms since the last byte gives
                // 13 ms.
                const auto left =
                    std::chrono::milliseconds(options_.gapMs) - (Clock::now() - lastByte);
                wait = std::max(0ms, std::chrono::ceil<std::chrono::milliseconds>(left));
            }
            pollfd p{line_.fd(), POLLIN, 0};
            // EINTR, as after a signal, simply goes round the loop again, where stopRequested is
            // checked.
            const int ready = poll(&p, 1, static_cast<int>(wait.count()));
            if (ready < 0 && errno != EINTR) {
                log_.line(std::string("poll failed: ") + std::strerror(errno));
                return 1;
            }
            if (ready > 0 && (p.revents & POLLIN) != 0) {
                std::uint8_t buf[512];
                const ssize_t n = read(line_.fd(), buf, sizeof buf);
                if (n > 0) {
                    pending.insert(pending.end(), buf, buf + n);
                    lastByte = Clock::now();
                } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                    pause(kHangupPause);  // no peer on the line (EIO): wait for one
                }
            } else if (ready > 0 && (p.revents & (POLLHUP | POLLERR)) != 0) {
                pause(kHangupPause);
            }
            // Bytes that arrive within the gap extend the request; a block that reaches
            // kMaxRequest is handled before the gap has passed.
            const bool quiet = Clock::now() - lastByte >= std::chrono::milliseconds(options_.gapMs);
            if (!pending.empty() && (quiet || pending.size() >= kMaxRequest)) {
                exchange(pending);
                pending.clear();
            }
        }
        log_.line("stopping");
        return 0;
    }

  private:
    // Decides what reaches the peer. The module answers, on a copy when the line settings don't
    // match. The answer is then dropped for a wrong parity, garbled for a wrong baud rate,
    // withheld for --silent, delayed, optionally preceded by noise and split. Last, the line may
    // follow new RS485A settings.
    void exchange(const Bytes& request) {
        // --frozen holds the waves, not the ramps: the module knows (setMotion).
        const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
        const kt730sim::LineSettings moduleLine = kt730sim::lineOfPort(module_.state().rs485a);
        // Without --line the peer's settings are not compared at all, and a peer whose settings
        // cannot be read counts as matching.
        const auto peer = options_.line ? peerLine() : std::nullopt;
        const auto match =
            peer ? kt730sim::compareLine(moduleLine, *peer) : kt730sim::LineMatch::Same;
        // A request at the wrong line settings is answered, if at all, as a
        // module that had heard it would; nothing that it asks is carried out.
        std::optional<kt730sim::Module> scratch;
        // The copy takes any state change the request makes and is then discarded, so the real
        // module stays as it was.
        if (match != kt730sim::LineMatch::Same) scratch = module_;
        kt730sim::Exchange ex = (scratch ? *scratch : module_).handle(request, seconds);
        log_.bytes("RX", request, std::string("(") + kt730sim::requestKindName(ex.kind) + ")");
        if (match != kt730sim::LineMatch::Same) {
            log_.line("   the peer's line is " + peerText(*peer) + ", the module's " +
                      kt730sim::lineText(moduleLine) + "; the request is not carried out");
        }
        // A peer at the right baud rate but the wrong parity is taken to read nothing of the
        // answer.
        if (ex.reply && match == kt730sim::LineMatch::WrongParity) {
            log_.line("   answer lost to the wrong parity");
            ex.reply.reset();
        }
        if (ex.reply && match == kt730sim::LineMatch::WrongBaud) {
            // The module sends at its own settings. What the peer's UART makes of that replaces
            // the answer, and if not a single byte is read, nothing is sent.
            ex.reply = kt730sim::readAtOtherSettings(*ex.reply, moduleLine, readerOf(*peer));
            log_.line("   answer garbled by the wrong baud rate");
            if (ex.reply->empty()) ex.reply.reset();
        }
        if (!ex.reply) {
            log_.line("   no answer");
            return;
        }
        if (options_.silent) {
            log_.line("   answer withheld (--silent)");
            return;
        }
        if (options_.delayMs > 0) pause(std::chrono::milliseconds(options_.delayMs));
        // This hold comes on top of --delay. isSetOrFactory checks only the request's prefix, so
        // the hold also applies when the command got ERR.
        if (options_.lateSetMs > 0 && isSetOrFactory(request)) {
            log_.line("   answer held back " + std::to_string(options_.lateSetMs) +
                      " ms (--late-set)");
            pause(std::chrono::milliseconds(options_.lateSetMs));
        }
        line_.discardUnreadReplies();
        if (options_.noise && random_() % kNoiseOneIn == 0) sendNoise();
        const Bytes& reply = *ex.reply;
        // Splits only with --split and a reply of at least two bytes; a 5-byte reply goes out as 2
        // bytes, then 3.
        if (options_.splitMs >= 0 && reply.size() >= 2) {
            const std::size_t half = reply.size() / 2;
            send(ByteView(reply).first(half), "(first part)");
            pause(std::chrono::milliseconds(options_.splitMs));
            send(ByteView(reply).subspan(half), "(second part)");
        } else {
            send(reply, "");
        }
        // Runs after the reply, so the acknowledgement of a baud change still goes out at the old
        // settings.
        followLineSettings();
    }

    // Returns nothing when the line cannot report the peer's settings, which exchange treats as a
    // match.
    std::optional<kt730sim::SeenLine> peerLine() const {
        const auto settings = line_.peerSettings();
        if (!settings) return std::nullopt;
        return kt730sim::SeenLine{settings->baud,
                                  kt730sim::seenParity(settings->parityEnable, settings->parityOdd,
                                                       line_.keepsParityEnable())};
    }

    static std::string peerText(const kt730sim::SeenLine& peer) {
        // A baud of 0 prints as "an unknown rate ", whose trailing blank separates it from the
        // parity letter.
        const std::string baud = peer.baud > 0 ? std::to_string(peer.baud) : "an unknown rate ";
        switch (peer.parity) {
            case kt730sim::SeenParity::None:
                return baud + "N";
            case kt730sim::SeenParity::Odd:
                return baud + "O";
            case kt730sim::SeenParity::Even:
                return baud + "E";
            case kt730sim::SeenParity::NoneOrEven:
                break;
        }
        // NoneOrEven names both possibilities, e.g. "9600N or 9600E".
        return baud + "N or " + baud + "E";
    }

    // The peer's UART as far as its settings can be seen.
    static kt730sim::LineSettings readerOf(const kt730sim::SeenLine& peer) {
        // NoneOrEven is read as no parity, so garbling assumes a receiver that expects no parity
        // bit.
        const auto parity = peer.parity == kt730sim::SeenParity::Odd    ? kt730sim::Parity::Odd
                            : peer.parity == kt730sim::SeenParity::Even ? kt730sim::Parity::Even
                                                                        : kt730sim::Parity::None;
        return {peer.baud, parity};
    }

    // Nothing is sent after a stop request. A write that does not finish within kWriteLimit is
    // logged, and those bytes are not logged as sent.
    void send(ByteView bytes, const std::string& note) {
        if (stopRequested) return;
        if (!line_.writeAll(bytes, kWriteLimit)) {
            log_.line("   write failed or blocked; answer dropped");
            return;
        }
        log_.bytes("TX", bytes, note);
    }

    static bool isSetOrFactory(ByteView request) {
        // Reads the raw bytes as text, so a request shorter than a prefix simply does not match
        // it.
        const std::string_view text(reinterpret_cast<const char*>(request.data()), request.size());
        return text.starts_with("QQS#") || text.starts_with("KVRTNB#");
    }

    // Sends 3 to 12 random bytes, then pauses so that the garbage and the answer arrive as two
    // blocks.
    void sendNoise() {
        std::uniform_int_distribution<int> length(3, 12);
        std::uniform_int_distribution<int> byte(0, 0xFE);  // never 0xFF: no fake HART preamble
        Bytes garbage(static_cast<std::size_t>(length(random_)));
        for (auto& b : garbage) b = static_cast<std::uint8_t>(byte(random_));
        send(garbage, "(noise)");
        pause(kNoisePause);
    }

    // On a real serial device the line follows the RS485A settings once the
    // acknowledgement of a change has gone out.
    void followLineSettings() {
        // Compares with the codes last followed, so repeated acknowledgements of the same settings
        // change nothing.
        const auto& port = module_.state().rs485a;
        if (port.baudCode == lastBaud_ && port.parityCode == lastParity_) return;
        lastBaud_ = port.baudCode;
        lastParity_ = port.parityCode;
        if (line_.isPseudoTerminal()) {
            // With --line the module now expects the peer at the new settings.
            if (options_.line)
                log_.line("line now " + kt730sim::lineText(kt730sim::lineOfPort(port)));
            return;
        }
        // The line switches only after the acknowledgement has been written at the old rate.
        const int baud = kt730sim::baudRateOfCode(port.baudCode);
        if (line_.setLineSettings(baud, port.parityCode)) {
            log_.line("line now " + std::to_string(baud) + " baud, parity code " +
                      std::to_string(port.parityCode));
        } else {
            log_.line("could not change the line settings");
        }
    }

    // A reference, so the Options must outlive the Simulator, as main's do.
    const Options& options_;
    kt730sim::SerialLine& line_;
    Log log_;
    Clock::time_point started_;
    // Used only for noise: whether to send it, and which bytes.
    std::mt19937 random_;
    kt730sim::Module module_;
    int lastBaud_ = 0;
    int lastParity_ = 0;
};

// Keeps a symbolic link to the line's path while it lives and removes it on destruction. An
// existing symbolic link at that path is replaced and any other file is refused. It is not
// copyable, so the link is removed only once.
class LinkGuard {
  public:
    LinkGuard(std::optional<std::string> link, const std::string& target) : link_(std::move(link)) {
        if (!link_) return;
        struct stat st {};
        if (lstat(link_->c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode))
                throw std::runtime_error(*link_ + " exists and is not a symbolic link");
            unlink(link_->c_str());
        }
        if (symlink(target.c_str(), link_->c_str()) != 0) {
            throw std::runtime_error("symlink " + *link_ + ": " + std::strerror(errno));
        }
    }
    ~LinkGuard() {
        if (link_) unlink(link_->c_str());
    }
    LinkGuard(const LinkGuard&) = delete;
    LinkGuard& operator=(const LinkGuard&) = delete;

  private:
    std::optional<std::string> link_;
};

}  // namespace

// Exit codes: 0 after --help, --version or a run ended by a signal, 2 for bad options, and 1 when
// opening the line, creating the link or polling fails.
int main(int argc, char** argv) {
    Options options;
    try {
        if (const auto code = parseOptions(argc, argv, options)) return *code;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kt730-sim: %s\n", e.what());
        printUsage(stderr);
        return 2;
    }

    // SA_RESTART stays unset, so a signal interrupts poll with EINTR and the loop sees
    // stopRequested at once.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // Ignored, so a write to a peer that has gone returns an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    try {
        kt730sim::SerialLine line =
            options.device ? kt730sim::SerialLine::openDevice(*options.device, options.baud)
                           : kt730sim::SerialLine::openPseudoTerminal();
        // Created before the path is printed, so whoever reads that line can open the link at
        // once. The guard lives through run and removes the link on any exit from this block.
        LinkGuard link(options.link, line.path());
        // The path is the first line of standard output and is flushed at once, since a caller may
        // be waiting for it.
        std::printf("%s\n", line.path().c_str());
        std::fflush(stdout);
        Simulator sim(options, line);
        return sim.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kt730-sim: %s\n", e.what());
        return 1;
    }
}
