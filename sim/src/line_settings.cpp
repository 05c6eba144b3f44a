/*
 * Parses and prints the module's baud rate and parity, turns a port's stored baud and parity codes
 * into them, and compares them with what can be seen of the peer's terminal. readAtOtherSettings
 * models a mismatch bit by bit. It lays the sent bytes out as line levels at the sender's rate,
 * then samples them as a UART at the receiver's rate would. The simulator uses this to garble
 * replies to a peer whose baud rate is wrong.
 */
#include "line_settings.hpp"

#include <charconv>
#include <cstdint>
#include <vector>

namespace kt730sim {

namespace {

// Baud codes run from 0 to 7; baudCodeOfRate searches exactly these through baudRateOfCode.
constexpr int kBaudCodes = 8;

// Counts the set data bits. Even parity makes the total even (bit = ones % 2) and odd makes it
// odd; e.g. 0x03 has two ones, so even gives 0 and odd gives 1.
int parityBit(std::uint8_t byte, Parity parity) {
    int ones = 0;
    for (int i = 0; i < 8; ++i) ones += (byte >> i) & 1;
    return parity == Parity::Even ? ones % 2 : 1 - ones % 2;
}

}  // namespace

// Reads the leading digits as the baud rate, then at most one parity letter in either case.
// "19200e" gives 19200 with even parity and "9600" gives 9600 with none. "9600NN", "9600X" and a
// rate without a baud code, such as 1000, all fail. `error` is written only on failure.
std::optional<LineSettings> parseLineSettings(std::string_view text, std::string& error) {
    const auto fail = [&](const std::string& why) -> std::optional<LineSettings> {
        error = why;
        return std::nullopt;
    };
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0) return fail("no baud rate");
    int baud = 0;
    // A digit string too long for an int fails here with an out-of-range error and gets the same
    // message.
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + digits, baud);
    if (ec != std::errc{} || baudCodeOfRate(baud) < 0) {
        return fail("baud rate " + std::string(text.substr(0, digits)) +
                    " is none of the module's (1200, 2400, 4800, 9600, 19200, 38400, 57600, "
                    "115200)");
    }
    LineSettings line{baud, Parity::None};
    const std::string_view rest = text.substr(digits);
    if (rest.empty()) return line;
    if (rest.size() > 1) return fail("more than one character after the baud rate");
    switch (rest[0]) {
        case 'N':
        case 'n':
            break;
        case 'O':
        case 'o':
            line.parity = Parity::Odd;
            break;
        case 'E':
        case 'e':
            line.parity = Parity::Even;
            break;
        default:
            return fail("parity " + std::string(rest) + " is none of N, O, E");
    }
    return line;
}

std::string lineText(const LineSettings& line) {
    // Uses the letters that parseLineSettings reads, so lineText of the result of parsing "19200e"
    // is "19200E".
    const char parity = line.parity == Parity::Odd ? 'O' : line.parity == Parity::Even ? 'E' : 'N';
    return std::to_string(line.baud) + parity;
}

// Parity codes 1 and 2 are odd and even; 0 and any other code read as none. This follows the order
// of the Parity enum, so a cast of a Parity gives its code.
LineSettings lineOfPort(const SerialPortSettings& port) {
    const Parity parity = port.parityCode == 1   ? Parity::Odd
                          : port.parityCode == 2 ? Parity::Even
                                                 : Parity::None;
    return {baudRateOfCode(port.baudCode), parity};
}

// Returns the first code whose rate matches, or -1 if none does.
int baudCodeOfRate(int baud) {
    for (int code = 0; code < kBaudCodes; ++code)
        if (baudRateOfCode(code) == baud) return code;
    return -1;
}

// When the line keeps the enable bit, parity is seen in full. Otherwise only the odd flag counts:
// odd is still recognised, and everything else is NoneOrEven.
SeenParity seenParity(bool parityEnable, bool parityOdd, bool lineKeepsParityEnable) {
    if (lineKeepsParityEnable) {
        if (!parityEnable) return SeenParity::None;
        return parityOdd ? SeenParity::Odd : SeenParity::Even;
    }
    return parityOdd ? SeenParity::Odd : SeenParity::NoneOrEven;
}

// A baud mismatch is reported before parity, and a peer baud of 0 never matches. NoneOrEven
// matches any module parity except odd, so it counts as Same for a module at none or at even.
LineMatch compareLine(const LineSettings& module, const SeenLine& peer) {
    if (peer.baud != module.baud) return LineMatch::WrongBaud;
    bool same = false;
    switch (peer.parity) {
        case SeenParity::None:
            same = module.parity == Parity::None;
            break;
        case SeenParity::Odd:
            same = module.parity == Parity::Odd;
            break;
        case SeenParity::Even:
            same = module.parity == Parity::Even;
            break;
        case SeenParity::NoneOrEven:
            same = module.parity != Parity::Odd;
            break;
    }
    return same ? LineMatch::Same : LineMatch::WrongParity;
}

Bytes readAtOtherSettings(ByteView bytes, const LineSettings& sender,
                          const LineSettings& receiver) {
    // The line, one level per sender bit.
    std::vector<std::uint8_t> levels;
    levels.reserve(bytes.size() * 11);
    for (const std::uint8_t byte : bytes) {
        levels.push_back(0);
        for (int i = 0; i < 8; ++i) levels.push_back((byte >> i) & 1);
        if (sender.parity != Parity::None)
            levels.push_back(static_cast<std::uint8_t>(parityBit(byte, sender.parity)));
        levels.push_back(1);
    }
    // A zero or negative rate on either side reads nothing.
    if (sender.baud <= 0 || receiver.baud <= 0) return {};

    // Time in ticks of 1 / (2 * sender baud * receiver baud) s: a sender bit
    // lasts 2 * receiver baud ticks, a receiver bit 2 * sender baud ticks.
    const std::int64_t senderBit = 2LL * receiver.baud;
    const std::int64_t receiverBit = 2LL * sender.baud;
    const std::int64_t bitCount = static_cast<std::int64_t>(levels.size());
    // Past the last sender bit the line idles high.
    const auto levelAt = [&](std::int64_t tick) -> int {
        const std::int64_t i = tick / senderBit;
        return i < bitCount ? levels[static_cast<std::size_t>(i)] : 1;
    };
    // The receiver frames by its own parity setting. Its stop bit is sampled one bit later when it
    // expects parity, whatever the sender sent.
    const int framedBits = 8 + (receiver.parity != Parity::None ? 1 : 0);

    Bytes read;
    std::int64_t ready = 0;  // the receiver looks for a start bit from here on
    for (;;) {
        // The next falling edge at or after `ready`: the line only changes
        // where a sender bit begins, and before the first it is idle high.
        std::int64_t i = (ready + senderBit - 1) / senderBit;
        while (i < bitCount && !(levels[static_cast<std::size_t>(i)] == 0 &&
                                 (i == 0 || levels[static_cast<std::size_t>(i - 1)] == 1)))
            ++i;
        if (i >= bitCount) break;
        const std::int64_t edge = i * senderBit;
        // The start bit is checked half a receiver bit after the edge. If the line is high there,
        // the low was too short to be a start bit, and the search resumes from that sample.
        const std::int64_t startSample = edge + receiverBit / 2;
        if (levelAt(startSample) != 0) {  // a glitch, not a start bit
            ready = startSample;
            continue;
        }
        std::uint8_t byte = 0;
        for (int k = 0; k < 8; ++k) {
            // Data bit k is sampled k + 1 receiver bits after the start sample, i.e. in the middle
            // of each receiver bit.
            const std::int64_t sample = startSample + (k + 1) * receiverBit;
            byte = static_cast<std::uint8_t>(byte | (levelAt(sample) << k));
        }
        // The stop bit is sampled after the 8 data bits and the receiver's parity bit, if it
        // expects one; a 0 there loses the byte. The search resumes from this sample, so the next
        // start bit must come later.
        const std::int64_t stopSample = startSample + (framedBits + 1) * receiverBit;
        if (levelAt(stopSample) == 1) read.push_back(byte);
        ready = stopSample;
    }
    return read;
}

}  // namespace kt730sim
