#pragma once

#include <string_view>

namespace kt730 {

// The modal messages of the window: the handlers' own texts ("Connection Timeout!") and the error
// box for failed conversions.
class Messages {
  public:
    virtual ~Messages() = default;
    virtual void message(std::string_view text) = 0;
    virtual void error(std::string_view text) = 0;
    // A box that `text` shows and that is no longer true (the port it calls closed is open
    // again) closes itself, where the boxes do not block and one still shows.
    virtual void withdraw(std::string_view /*text*/) {}
};

}  // namespace kt730
