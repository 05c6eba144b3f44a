#pragma once

#include <string>
#include <string_view>

#include "link/link_observer.h"
#include "link/messages.h"
#include "tabkit/translated_text.h"

namespace kt730 {

// The window's messages as they are shown, told to the link's observers first (the session log
// keeps each message box's text as the box shows it). A text the pure code built (the engine's, a
// conversion's, a job's) is put in the window's language here, where the window shows it; the
// window's own texts come translated already. Without a translation every text is unchanged.
class ObservedMessages : public Messages {
  public:
    explicit ObservedMessages(Messages& shown) : shown_(shown) {}

    void setObserver(LinkObserver* observer) { observer_ = observer; }

    void message(std::string_view text) override {
        const std::string shown = translatedUtf8(text);
        if (observer_ != nullptr) observer_->messageShown(MessageKind::Message, shown);
        shown_.message(shown);
    }
    void error(std::string_view text) override {
        const std::string shown = translatedUtf8(text);
        if (observer_ != nullptr) observer_->messageShown(MessageKind::Error, shown);
        shown_.error(shown);
    }
    void withdraw(std::string_view text) override { shown_.withdraw(translatedUtf8(text)); }

  private:
    Messages& shown_;
    LinkObserver* observer_ = nullptr;
};

}  // namespace kt730
