#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "link/clock.h"
#include "link/request.h"
#include "link/serial_port.h"

namespace kt730 {

// Which kind of box a message was shown in.
enum class MessageKind { Message, Error };

// Why the port was closed.
enum class CloseCause { Button, AutoClose };

// Where a baud rate command told one of the module's RS485 ports to go: the settings the module
// talks at on that port from then on.
struct ModuleLineMove {
    char port = 'A';  // the module's RS485 port, 'A' or 'B'
    std::int32_t baudRate = 0;
    Parity parity = Parity::None;
};

// Watches the traffic and the window's port state without changing either: the session log and the
// status bar. Each notice comes from one place: writes from the engine's send step, blocks as they
// arrive at the engine, request and time-out from the engine, messages from the window's message
// boxes, and port state from the window's Open/Close. Every notice has an empty default, so an
// observer overrides only what it shows.
class LinkObserver {
  public:
    virtual ~LinkObserver() = default;

    // A command handed to the port; `written` is false when the port was closed and nothing went
    // out.
    virtual void bytesWritten(std::span<const std::uint8_t> /*bytes*/, bool /*written*/) {}
    // A block as the serial port delivered it, before the receive step's wait.
    virtual void blockReceived(std::span<const std::uint8_t> /*block*/) {}
    // A request now waits for its reply under `kind`.
    virtual void requestPending(RequestCode /*code*/, TimeoutKind /*kind*/) {}
    // Timer3 fired: no reply came in time for `code`.
    virtual void timedOut(RequestCode /*code*/, TimeoutKind /*kind*/) {}
    // A modal message or an error box is shown with `text`.
    virtual void messageShown(MessageKind /*kind*/, std::string_view /*text*/) {}
    virtual void portOpened(const PortSettings& /*settings*/, bool /*dtr*/, bool /*rts*/) {}
    // An opening that takes time (a device server's connection) has begun; portOpened() or
    // portOpenFailed() follows, or portClosed() when it is given up.
    virtual void portOpening(const PortSettings& /*settings*/) {}
    virtual void portOpenFailed(const PortSettings& /*settings*/, std::string_view /*error*/) {}
    virtual void portClosed(CloseCause /*cause*/) {}
    // The device went away while open (an adapter pulled out).
    virtual void portDisconnected(std::string_view /*reason*/) {}
    // Something a job's client did that the traffic alone does not show: bytes it skipped before
    // a reply, a time-out and its retry, a job's start and end.
    virtual void eventNoted(std::string_view /*text*/) {}
    // The automatic close after a baud rate command that moved the module's port as `move` says;
    // follows portClosed(CloseCause::AutoClose) when the command's settings are known.
    virtual void moduleLineMoved(const ModuleLineMove& /*move*/) {}
    // The adapter came back after it was pulled out and the port is open again with `settings`,
    // by the window itself; follows portOpened(). Nothing was sent.
    virtual void portReopened(const PortSettings& /*settings*/) {}
    // The parse of a reply to `code` looked for its fields and found none of them (a reply cut in
    // two blocks of which only the last is parsed, or another reply altogether).
    virtual void replyUnparsed(RequestCode /*code*/) {}

    // A set or factory command named `name` ("Set slave address") is about to be written as
    // `bytes`; its answer is awaited for `answerTimeout` (zero: a factory command, which awaits no
    // answer of its own). Given by the tabs' set-command path.
    virtual void setCommandSending(std::string_view /*name*/,
                                   std::span<const std::uint8_t> /*bytes*/,
                                   Millis /*answerTimeout*/) {}
    // The module answered the named command with `answer`: the first block after its write.
    virtual void setCommandAnswered(std::string_view /*name*/,
                                    std::span<const std::uint8_t> /*answer*/) {}
    // No answer to the named set command came in `waited`.
    virtual void setCommandUnanswered(std::string_view /*name*/, Millis /*waited*/) {}
};

// The observers of one engine, notified in the order they were added. Observers are not owned and
// must outlive their registration (remove() them first otherwise).
//
// It also pairs a named set command with its answer: once the announced bytes are written, the
// next block is the command's answer and a time-out means none came. Every observer hears the
// block or the time-out itself first, then the answer or its absence. Any other write, and the
// port's close, end the wait for it: what comes after cannot be told to be its answer.
class LinkObservers final : public LinkObserver {
  public:
    void add(LinkObserver& observer) { observers_.push_back(&observer); }
    void remove(LinkObserver& observer) { std::erase(observers_, &observer); }

    void bytesWritten(std::span<const std::uint8_t> bytes, bool written) override {
        each([&](LinkObserver& o) { o.bytesWritten(bytes, written); });
        if (announced_ && std::ranges::equal(bytes, announced_->bytes)) {
            answerAwaited_ = std::move(announced_);
        } else {
            answerAwaited_.reset();
        }
        announced_.reset();
    }
    void blockReceived(std::span<const std::uint8_t> block) override {
        each([&](LinkObserver& o) { o.blockReceived(block); });
        if (const std::optional<Announced> set = std::exchange(answerAwaited_, std::nullopt)) {
            each([&](LinkObserver& o) { o.setCommandAnswered(set->name, block); });
        }
    }
    void requestPending(RequestCode code, TimeoutKind kind) override {
        each([&](LinkObserver& o) { o.requestPending(code, kind); });
    }
    void timedOut(RequestCode code, TimeoutKind kind) override {
        each([&](LinkObserver& o) { o.timedOut(code, kind); });
        // A factory command's answer may still come after another request's time-out.
        if (answerAwaited_ && answerAwaited_->answerTimeout > Millis{0}) {
            const Announced set = *std::exchange(answerAwaited_, std::nullopt);
            each([&](LinkObserver& o) { o.setCommandUnanswered(set.name, set.answerTimeout); });
        }
    }
    void messageShown(MessageKind kind, std::string_view text) override {
        each([&](LinkObserver& o) { o.messageShown(kind, text); });
    }
    void portOpened(const PortSettings& settings, bool dtr, bool rts) override {
        each([&](LinkObserver& o) { o.portOpened(settings, dtr, rts); });
    }
    void portOpening(const PortSettings& settings) override {
        each([&](LinkObserver& o) { o.portOpening(settings); });
    }
    void portOpenFailed(const PortSettings& settings, std::string_view error) override {
        each([&](LinkObserver& o) { o.portOpenFailed(settings, error); });
    }
    void portClosed(CloseCause cause) override {
        each([&](LinkObserver& o) { o.portClosed(cause); });
        forgetSetCommand();
    }
    void portDisconnected(std::string_view reason) override {
        each([&](LinkObserver& o) { o.portDisconnected(reason); });
        forgetSetCommand();
    }
    void eventNoted(std::string_view text) override {
        each([&](LinkObserver& o) { o.eventNoted(text); });
    }
    void moduleLineMoved(const ModuleLineMove& move) override {
        each([&](LinkObserver& o) { o.moduleLineMoved(move); });
    }
    void portReopened(const PortSettings& settings) override {
        each([&](LinkObserver& o) { o.portReopened(settings); });
    }
    void replyUnparsed(RequestCode code) override {
        each([&](LinkObserver& o) { o.replyUnparsed(code); });
    }
    void setCommandSending(std::string_view name, std::span<const std::uint8_t> bytes,
                           Millis answerTimeout) override {
        each([&](LinkObserver& o) { o.setCommandSending(name, bytes, answerTimeout); });
        announced_ = Announced{std::string(name), {bytes.begin(), bytes.end()}, answerTimeout};
    }
    void setCommandAnswered(std::string_view name, std::span<const std::uint8_t> answer) override {
        each([&](LinkObserver& o) { o.setCommandAnswered(name, answer); });
    }
    void setCommandUnanswered(std::string_view name, Millis waited) override {
        each([&](LinkObserver& o) { o.setCommandUnanswered(name, waited); });
    }

  private:
    struct Announced {
        std::string name;
        std::vector<std::uint8_t> bytes;
        Millis answerTimeout{0};
    };

    void forgetSetCommand() {
        announced_.reset();
        answerAwaited_.reset();
    }

    // By index, so that an observer added during a notice does not invalidate the walk.
    template <typename Fn>
    void each(Fn&& fn) {
        for (std::size_t i = 0; i < observers_.size(); ++i) fn(*observers_[i]);
    }

    std::vector<LinkObserver*> observers_;
    std::optional<Announced> announced_;      // named, not yet written
    std::optional<Announced> answerAwaited_;  // written, its answer not yet come
};

}  // namespace kt730
