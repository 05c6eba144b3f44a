#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "link/request.h"
#include "link/serial_port.h"

namespace kt730 {

// Which kind of box a message was shown in.
enum class MessageKind { Message, Error };

// Why the port was closed.
enum class CloseCause { Button, AutoClose };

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
    virtual void portOpenFailed(const PortSettings& /*settings*/, std::string_view /*error*/) {}
    virtual void portClosed(CloseCause /*cause*/) {}
    // The device went away while open (an adapter pulled out).
    virtual void portDisconnected(std::string_view /*reason*/) {}
    // Something a job's client did that the traffic alone does not show: bytes it skipped before
    // a reply, a time-out and its retry, a job's start and end.
    virtual void eventNoted(std::string_view /*text*/) {}
};

// The observers of one engine, notified in the order they were added. Observers are not owned and
// must outlive their registration (remove() them first otherwise).
class LinkObservers final : public LinkObserver {
  public:
    void add(LinkObserver& observer) { observers_.push_back(&observer); }
    void remove(LinkObserver& observer) { std::erase(observers_, &observer); }

    void bytesWritten(std::span<const std::uint8_t> bytes, bool written) override {
        each([&](LinkObserver& o) { o.bytesWritten(bytes, written); });
    }
    void blockReceived(std::span<const std::uint8_t> block) override {
        each([&](LinkObserver& o) { o.blockReceived(block); });
    }
    void requestPending(RequestCode code, TimeoutKind kind) override {
        each([&](LinkObserver& o) { o.requestPending(code, kind); });
    }
    void timedOut(RequestCode code, TimeoutKind kind) override {
        each([&](LinkObserver& o) { o.timedOut(code, kind); });
    }
    void messageShown(MessageKind kind, std::string_view text) override {
        each([&](LinkObserver& o) { o.messageShown(kind, text); });
    }
    void portOpened(const PortSettings& settings, bool dtr, bool rts) override {
        each([&](LinkObserver& o) { o.portOpened(settings, dtr, rts); });
    }
    void portOpenFailed(const PortSettings& settings, std::string_view error) override {
        each([&](LinkObserver& o) { o.portOpenFailed(settings, error); });
    }
    void portClosed(CloseCause cause) override {
        each([&](LinkObserver& o) { o.portClosed(cause); });
    }
    void portDisconnected(std::string_view reason) override {
        each([&](LinkObserver& o) { o.portDisconnected(reason); });
    }
    void eventNoted(std::string_view text) override {
        each([&](LinkObserver& o) { o.eventNoted(text); });
    }

  private:
    // By index, so that an observer added during a notice does not invalidate the walk.
    template <typename Fn>
    void each(Fn&& fn) {
        for (std::size_t i = 0; i < observers_.size(); ++i) fn(*observers_[i]);
    }

    std::vector<LinkObserver*> observers_;
};

}  // namespace kt730
