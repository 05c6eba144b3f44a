#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/module_client.h"

namespace kt730 {

// Requests typed by an engineer on the command line, whose kind is told from their bytes.

// A command text: a set ("QQS#") or factory ("KVRTNB#") command awaits an acknowledgement under
// the set command's time-out, anything else is a query.
ModuleRequest requestForText(std::string_view text);

// Raw bytes: a HART frame when they open with a preamble byte 0xFF or a request delimiter (0x02,
// 0x82); a Modbus frame when their last two bytes are a correct CRC of those before; otherwise
// a command text.
ModuleRequest requestForBytes(std::span<const std::uint8_t> bytes);

// Hexadecimal pairs such as "FF FF 02 80 00 00 82" or "ff ff 02 80": pairs of digits in either
// case, separated by blanks or not. Nothing, with `error` saying where, for anything else.
std::optional<std::vector<std::uint8_t>> parseHexPairs(std::string_view text, std::string& error);

}  // namespace kt730
