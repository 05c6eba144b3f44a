/*
 * Tells the kind of a request an engineer typed from its bytes, and turns typed hexadecimal text
 * into bytes. requestForBytes checks the opening byte for HART first, then a trailing Modbus CRC,
 * and otherwise treats the bytes as text for requestForText, which tells set and factory commands
 * from queries by their head.
 */
#include "link/raw_request.h"

#include <algorithm>

#include "link/command_language.h"
#include "link/modbus_crc.h"

namespace kt730 {

namespace {

constexpr std::uint8_t kPreamble = 0xFF;
constexpr std::uint8_t kShortRequestDelimiter = 0x02;
constexpr std::uint8_t kLongRequestDelimiter = 0x82;
// One slave byte, one function byte and two CRC bytes.
constexpr std::size_t kShortestModbusFrame = 4;  // slave, function, CRC

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == ','; }

}  // namespace

ModuleRequest requestForText(std::string_view text) {
    const bool set = text.starts_with(kSetHead) || text.starts_with(kFactoryHead);
    return ModuleRequest::text(text, set ? RequestKind::SetCommand : RequestKind::TextQuery);
}

ModuleRequest requestForBytes(std::span<const std::uint8_t> bytes) {
    // The opening-byte test comes first, so a frame opening with 0xFF is taken as HART even if its
    // last two bytes happen to be a correct CRC.
    if (!bytes.empty() && (bytes[0] == kPreamble || bytes[0] == kShortRequestDelimiter ||
                           bytes[0] == kLongRequestDelimiter)) {
        return ModuleRequest::frame(bytes, RequestKind::HartPassThrough);
    }
    if (bytes.size() >= kShortestModbusFrame) {
        // For a 6-byte input the CRC of bytes 0 to 3 is compared with byte 4 (first) and byte 5
        // (second).
        const ModbusCrc crc = modbusCrc16(bytes.first(bytes.size() - 2));
        if (crc.first == bytes[bytes.size() - 2] && crc.second == bytes[bytes.size() - 1]) {
            return ModuleRequest::frame(bytes, RequestKind::ModbusRead);
        }
    }
    // Empty input also ends here, as empty text.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return requestForText(text);
}

std::optional<std::vector<std::uint8_t>> parseHexPairs(std::string_view text, std::string& error) {
    std::vector<std::uint8_t> bytes;
    std::size_t i = 0;
    while (i < text.size()) {
        // Blanks may stand between pairs but not inside one: "F F" fails at the first F.
        if (isBlank(text[i])) {
            ++i;
            continue;
        }
        const int high = hexDigit(text[i]);
        // A lone digit at the end has no partner, so it fails like a non-digit.
        const int low = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
        if (high < 0 || low < 0) {
            // At most two characters are quoted, and the position counts from 1: "FF G1" reports
            // 'G1' at character 4.
            const std::size_t shown = std::min<std::size_t>(2, text.size() - i);
            error = "'" + std::string(text.substr(i, shown)) + "' at character " +
                    std::to_string(i + 1) +
                    " is not a pair of hexadecimal digits (write bytes as FF FF 02 80)";
            return std::nullopt;
        }
        // e.g. '8' and '2' give 8*16+2 = 130, 0x82.
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
        i += 2;
    }
    // Text that is empty or all blanks yields no bytes and is refused.
    if (bytes.empty()) {
        error = "no bytes given (write them as hexadecimal pairs, e.g. FF FF 02 80 00 00 82)";
        return std::nullopt;
    }
    return bytes;
}

}  // namespace kt730
