#pragma once

#include <string>
#include <string_view>

namespace kt730 {

// The fixed texts of the module's command language. A command text opens with its head: a query
// "QQQ#", a set "QQS#" or a factory command "KVRTNB#"; then its keyword, its parameters, and the
// closing "#" (the two sets that carry raw bytes have none: their count says where they end).

inline constexpr std::string_view kQueryHead = "QQQ#";
inline constexpr std::string_view kSetHead = "QQS#";
inline constexpr std::string_view kFactoryHead = "KVRTNB#";
inline constexpr std::string_view kCommandEnd = "#";

// Inside a command: after a keyword (with its device or row), between parameters, and before the
// byte count of a raw-byte set.
inline constexpr char kKeywordEnd = ':';
inline constexpr char kParameterSeparator = ',';
inline constexpr char kCountOpen = '<';

// "QQQ#" keyword "#": a query ("QQQ#QV#" for the keyword "QV").
inline std::string queryText(std::string_view keyword) {
    std::string text(kQueryHead);
    text += keyword;
    text += kCommandEnd;
    return text;
}

// "QQS#" keyword parameters "#": a set with its parameters as text ("QQS#JTM:010#").
inline std::string setCommandText(std::string_view keyword, std::string_view parameters) {
    std::string text(kSetHead);
    text += keyword;
    text += parameters;
    text += kCommandEnd;
    return text;
}

// Keywords that more than one tab sends.
inline constexpr std::string_view kModeKeyword = "MD:";  // the module operation mode

}  // namespace kt730
