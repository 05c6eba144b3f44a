#pragma once

#include <string_view>

namespace kt730 {

// The keywords of the system parameter commands, which the System Parameter tab sends and the
// configuration's read and write, the trend and the scans send as well.

// Queries, after "QQQ#": the connection check and the system parameter query.
inline constexpr std::string_view kConnectionQueryKeyword = "QV";
inline constexpr std::string_view kSystemQueryKeyword = "QX";

// Set commands: the keyword part after "QQS#" and before the parameters.
inline constexpr std::string_view kBaudAKeyword = "BA1:";
inline constexpr std::string_view kBaudBKeyword = "BA2:";
inline constexpr std::string_view kSlaveAddressKeyword = "ADR:";
inline constexpr std::string_view kDelayAKeyword = "XY1:";
inline constexpr std::string_view kDelayBKeyword = "XY2:";
inline constexpr std::string_view kPollIntervalKeyword = "JTM:";
inline constexpr std::string_view kBaseAKeyword = "AADR:";
inline constexpr std::string_view kBaseBKeyword = "BADR:";

}  // namespace kt730
