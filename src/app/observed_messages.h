#pragma once

#include <string_view>

#include "link/link_observer.h"
#include "link/messages.h"

namespace kt730 {

// The window's messages as they are shown, told to the link's observers first (the session log
// keeps each message box's text). Texts and boxes are those of the wrapped messages, unchanged.
class ObservedMessages : public Messages {
  public:
    explicit ObservedMessages(Messages& shown) : shown_(shown) {}

    void setObserver(LinkObserver* observer) { observer_ = observer; }

    void message(std::string_view text) override {
        if (observer_ != nullptr) observer_->messageShown(MessageKind::Message, text);
        shown_.message(text);
    }
    void error(std::string_view text) override {
        if (observer_ != nullptr) observer_->messageShown(MessageKind::Error, text);
        shown_.error(text);
    }
    void withdraw(std::string_view text) override { shown_.withdraw(text); }

  private:
    Messages& shown_;
    LinkObserver* observer_ = nullptr;
};

}  // namespace kt730
