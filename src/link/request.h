#pragma once

#include <cstdint>
#include <functional>

#include "link/reply.h"

namespace kt730 {

// Which reply is awaited. The engine treats a code as an opaque key: each tab names its own codes
// (`constexpr RequestCode kSystemQuery{202};`) and registers, once per code, how its replies are
// handled. 0 is "nothing pending".
enum class RequestCode : std::int32_t { None = 0 };

// Which time-out message applies when no reply comes.
enum class TimeoutKind : std::int32_t {
    None = 0,        // nothing is shown
    Connection = 1,  // "Connection Timeout!"
    Query = 2,       // Label68 emptied, then "Parameter Query Timeout!"
    SetOrHart = 3,   // Label68 reads "Set Timeout", then "!"
};

// How Edit8 and Memo10 show bytes: one character per byte, or hexadecimal pairs.
enum class ShowForm { Text, Hex };

// What becomes of the request once its parse has run.
enum class AfterParse {
    StaysPending,  // a later block is shown and parsed again by the same code
    Ends,          // the request is over before the parse runs: nothing pending, no time-out
};

// How a reply to one request code is handled by the receive step and the parse dispatch. A code
// that nobody registered (0, or a set command's) is shown as text and ends the request.
struct ReplyRoute {
    ShowForm form = ShowForm::Text;
    // Reads the reply; empty: the reply is only shown, and the code stays pending.
    std::function<void(const Reply&)> parse;
    AfterParse after = AfterParse::StaysPending;
};

}  // namespace kt730
