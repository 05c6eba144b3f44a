/*
 * Carries one request and its reply over the serial port. Each send is a step that may be held by
 * the line gate; it writes the command, records the awaited code and time-out kind, and arms
 * Timer3. Each arriving block is queued and handled after its own 300 ms receive wait: it is
 * stored, shown, and matched with the pending code's registered route, which may enable Timer2 for
 * a deferred parse. Timer expiries that fall inside a receive wait are held and run afterwards,
 * but only if their timer is still enabled.
 */
#include "link/engine.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "link/guard.h"
#include "link/hex_text.h"
#include "link/reply_fields.h"

namespace kt730 {

// find gives npos when there is no zero byte, and substr then keeps everything; "AB\0C" gives
// "AB".
std::string_view shownText(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

// Each timer and the port's block handler captures this, so they all call back into this object.
Engine::Engine(Clock& clock, SerialPort& port, Messages& messages, EngineView view)
    : port_(port),
      messages_(messages),
      view_(std::move(view)),
      timer2_(clock, kParseDelay, [this] { expired(TimerId::Timer2); }),
      timer3_(clock, kFirstTimeout, [this] { expired(TimerId::Timer3); }),
      timer4_(clock, kAutoCloseDelay, [this] { expired(TimerId::Timer4); }),
      receiveWait_(clock.createTimer([this] { receiveWaitOver(); })) {
    port_.setBlockHandler([this](std::span<const std::uint8_t> block) { receiveBlock(block); });
}

std::span<const std::uint8_t, Engine::kSendAreaSize> Engine::sendArea() const {
    return std::span<const std::uint8_t, kWorkBufferSize>(work_)
        .subspan<kSendAreaOffset, kSendAreaSize>();
}

std::span<const std::uint8_t, Engine::kReceiveAreaSize> Engine::receiveArea() const {
    return std::span<const std::uint8_t, kWorkBufferSize>(work_)
        .subspan<kReceiveAreaOffset, kReceiveAreaSize>();
}

// The area beyond storedLength_ keeps bytes from earlier, longer blocks, because handleBlock
// copies only what the new block holds.
Reply Engine::lastReply() const {
    const auto area = receiveArea();
    return {replyText_, area.first(storedLength_), area};
}

void Engine::registerRequest(RequestCode code, ReplyRoute route) {
    if (code == RequestCode::None) {
        throw std::logic_error("request code 0 means nothing pending and cannot be registered");
    }
    // emplace leaves the first route in place when the code already exists, and reports that with
    // a false second.
    if (!routes_.emplace(code, std::move(route)).second) {
        throw std::logic_error("request code " + std::to_string(static_cast<std::int32_t>(code)) +
                               " is registered twice");
    }
}

const ReplyRoute* Engine::route(RequestCode code) const {
    const auto found = routes_.find(code);
    return found == routes_.end() ? nullptr : &found->second;
}

void Engine::setAutoCloseHandler(std::function<void()> handler) { autoClose_ = std::move(handler); }

void Engine::clearBuffers() {
    view_.showSend("");
    view_.showReply("");
}

void Engine::clearReplyView() { view_.showReply(""); }

// A gate may run the step later, so every caller gives it a lambda that owns its own copy of the
// bytes.
void Engine::throughGate(SendStep step) {
    if (lineGate_) {
        lineGate_(std::move(step));
    } else {
        step();
    }
}

// Timer2 enabled means a parse is pending, and Timer3 enabled means a reply is awaited.
bool Engine::exchangeOpen() const {
    return timer2_.isEnabled() || timer3_.isEnabled() || waiting_ || !queued_.empty();
}

void Engine::showAndWrite(std::span<const std::uint8_t> command, ShowForm form) {
    throughGate([this, bytes = std::vector<std::uint8_t>(command.begin(), command.end()), form] {
        writeNow(bytes, form);
    });
}

void Engine::writeNow(std::span<const std::uint8_t> command, ShowForm form) {
    if (form == ShowForm::Hex) {
        view_.showSend(hexPairs(command));
    } else {
        const std::string text(command.begin(), command.end());
        view_.showSend(shownText(text));
    }
    // The port's openness is read before the write, so observers learn whether this write could
    // reach the line.
    const bool written = port_.isOpen();
    port_.write(command);
    observers_.bytesWritten(command, written);
}

// Any earlier pending code is replaced, so a late reply to it is routed under the new code.
void Engine::expectReply(RequestCode code, TimeoutKind kind) {
    requestCode_ = code;
    timeoutKind_ = kind;
    observers_.requestPending(code, kind);
}

// Timer2 and Timer4 are left running.
void Engine::finishRequest() {
    requestCode_ = RequestCode::None;
    timeoutKind_ = TimeoutKind::None;
    timer3_.setEnabled(false);
}

void Engine::armReplyTimeout() {
    timer3_.setInterval(kReplyTimeout);
    timer3_.setEnabled(true);
}

void Engine::armAutoClose() {
    timer4_.setInterval(kAutoCloseDelay);
    timer4_.setEnabled(true);
}

void Engine::stopAutoClose() { timer4_.setEnabled(false); }

// Queued blocks are kept; with no code pending they are shown as text and nothing else happens.
void Engine::abandonRequest() {
    finishRequest();
    stopTimers();
}

void Engine::stopTimers() {
    timer2_.setEnabled(false);
    timer3_.setEnabled(false);
    timer4_.setEnabled(false);
}

void Engine::putShowAndWrite(std::span<const std::uint8_t> command, ShowForm form) {
    // A command longer than the send area is cut, and only the cut part is shown and written.
    command = command.first(std::min(command.size(), kSendAreaSize));
    std::copy(command.begin(), command.end(), work_.begin() + kSendAreaOffset);
    writeNow(command, form);
}

void Engine::send(std::span<const std::uint8_t> command, ShowForm form, RequestCode code,
                  TimeoutKind kind) {
    throughGate([this, bytes = std::vector<std::uint8_t>(command.begin(), command.end()), form,
                 code, kind] {
        // The write comes before Timer3 is armed, so the time-out counts from the real write.
        putShowAndWrite(bytes, form);
        expectReply(code, kind);
        armReplyTimeout();
    });
}

void Engine::sendText(std::string_view text, RequestCode code, TimeoutKind kind) {
    send(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), ShowForm::Text,
         code, kind);
}

void Engine::sendHartFrame(std::span<const std::uint8_t> frame, RequestCode code) {
    throughGate([this, bytes = std::vector<std::uint8_t>(frame.begin(), frame.end()), code] {
        putShowAndWrite(bytes, ShowForm::Hex);
        // The interval is left as it is: 1000 ms until armReplyTimeout has run once, 3000 ms after
        // that.
        timer3_.setEnabled(true);
        expectReply(code, TimeoutKind::SetOrHart);
    });
}

void Engine::receiveBlock(std::span<const std::uint8_t> block) {
    observers_.blockReceived(block);
    queued_.emplace_back(block.begin(), block.end());
    // Observers see the block at once, but its handling waits; if a wait is already running,
    // receiveWaitOver starts the next one.
    if (!waiting_) startReceiveWait();
}

void Engine::startReceiveWait() {
    waiting_ = true;
    receiveWait_->start(kReceiveDelay);
}

void Engine::receiveWaitOver() {
    receiveWait_->stop();
    std::vector<std::uint8_t> block = std::move(queued_.front());
    queued_.pop_front();
    handleBlock(block);
    // waiting_ is cleared before the held expiries run, so any timer that fires from now on goes
    // straight to runTimer.
    waiting_ = false;
    // Timer expiries held during the wait take effect now, if their timer still runs: a reply
    // whose wait spans the time-out has stopped Timer3 before it could fire.
    std::vector<TimerId> held;
    held.swap(heldExpiries_);
    for (TimerId id : held) {
        const ModuleTimer& t = id == TimerId::Timer2   ? timer2_
                               : id == TimerId::Timer3 ? timer3_
                                                       : timer4_;
        // For example, Timer3 expires while a reply waits; handleBlock disables Timer3, so the
        // held expiry is dropped and no time-out message appears.
        if (t.isEnabled()) runTimer(id);
    }
    // The waiting_ check is there in case a block that arrived while held expiries ran has already
    // started a wait.
    if (!waiting_ && !queued_.empty()) startReceiveWait();
}

void Engine::handleBlock(std::span<const std::uint8_t> block) {
    // Only what fits the receive area is stored; the reply text keeps the first 255 bytes.
    const std::size_t stored = std::min(block.size(), kReceiveAreaSize);
    std::copy_n(block.begin(), stored, work_.begin() + kReceiveAreaOffset);
    storedLength_ = stored;
    const std::size_t textLength = std::min(block.size(), kReplyTextLimit);
    replyText_.assign(block.begin(), block.begin() + static_cast<long>(textLength));

    // A code with no registered route, RequestCode::None included, takes this path.
    const ReplyRoute* r = route(requestCode_);
    if (r == nullptr) {
        // Nothing pending, or a set command's acknowledgement: shown, and the request is over.
        view_.showReply(shownText(replyText_));
        // The time-out kind is left as it was.
        requestCode_ = RequestCode::None;
        timer3_.setEnabled(false);
        return;
    }
    if (r->form == ShowForm::Hex) {
        showReplyHex();
    } else {
        view_.showReply(shownText(replyText_));
    }
    timer3_.setEnabled(false);
    // The code stays pending until the parse runs. Without a parse, it stays pending, and later
    // blocks are routed under it too.
    if (r->parse) timer2_.setEnabled(true);
}

// replyText_ holds at most 255 bytes, so at most that many pairs are shown.
void Engine::showReplyHex() { view_.showReply(hexPairs(receiveArea().first(replyText_.size()))); }

void Engine::expired(TimerId id) {
    if (waiting_) {
        // Each timer is held at most once, in the order of its first expiry.
        if (std::find(heldExpiries_.begin(), heldExpiries_.end(), id) == heldExpiries_.end()) {
            heldExpiries_.push_back(id);
        }
        return;
    }
    runTimer(id);
}

void Engine::runTimer(TimerId id) {
    switch (id) {
        case TimerId::Timer2:
            parseDelayOver();
            break;
        case TimerId::Timer3:
            replyTimedOut();
            break;
        case TimerId::Timer4:
            if (autoClose_) guarded(messages_, autoClose_);
            break;
    }
}

void Engine::parseDelayOver() {
    timer2_.setEnabled(false);
    const ReplyRoute* r = route(requestCode_);
    if (r == nullptr || !r->parse) return;
    // The code is saved first because finishRequest clears it before the parse runs. As a result,
    // a request sent from inside the parse keeps its own code.
    const RequestCode code = requestCode_;
    if (r->after == AfterParse::Ends) finishRequest();
    const FieldLookupCount lookups;
    guarded(messages_, [&] { r->parse(lastReply()); });
    // Observers are told the reply went unparsed when the lookup count reports nothing found
    // during the parse.
    if (lookups.foundNone()) observers_.replyUnparsed(code);
}

void Engine::replyTimedOut() {
    timer3_.setEnabled(false);
    // requestCode_ is left set, so a reply that comes after the time-out is still routed under it.
    observers_.timedOut(requestCode_, timeoutKind_);
    switch (timeoutKind_) {
        case TimeoutKind::Connection:
            messages_.message(kConnectionTimeoutMessage);
            break;
        case TimeoutKind::Query:
            view_.showTimeoutCaption("");
            messages_.message(kQueryTimeoutMessage);
            break;
        case TimeoutKind::SetOrHart:
            view_.showTimeoutCaption(kSetTimeoutCaption);
            messages_.message(kSetTimeoutMessage);
            break;
        case TimeoutKind::None:
            break;
    }
}

}  // namespace kt730
