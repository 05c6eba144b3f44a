#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/clock.h"
#include "link/command_buffer.h"
#include "link/link_observer.h"
#include "link/messages.h"
#include "link/module_timer.h"
#include "link/request.h"
#include "link/serial_port.h"

namespace kt730 {

inline constexpr std::string_view kConnectionTimeoutMessage = "Connection Timeout!";
inline constexpr std::string_view kQueryTimeoutMessage = "Parameter Query Timeout!";
inline constexpr std::string_view kSetTimeoutCaption = "Set Timeout";
inline constexpr std::string_view kSetTimeoutMessage = "!";

// The window's side of the engine: the send and receive buffer fields and the time-out caption.
struct EngineView {
    std::function<void(std::string_view)> showSend;            // Edit8
    std::function<void(std::string_view)> showReply;           // Memo10
    std::function<void(std::string_view)> showTimeoutCaption;  // Label68 of the Modbus tab
};

// The transaction engine: one request, at most one reply. It owns the work buffer and the state
// that says what is awaited, the send step, the receive step with its 300 ms deferral, the deferred
// parse dispatch (Timer2), the reply time-out (Timer3) and the automatic-close timer (Timer4).
// It knows nothing of what a command means: the tabs register how each of their request codes is
// answered, and change the engine's state only through the operations below.
class Engine {
  public:
    static constexpr std::size_t kWorkBufferSize = 916;
    static constexpr std::size_t kSendAreaOffset = 8;
    static constexpr std::size_t kSendAreaSize = CommandBuffer::kCapacity;
    static constexpr std::size_t kReceiveAreaOffset = 512;
    static constexpr std::size_t kReceiveAreaSize = 404;
    static constexpr std::size_t kReplyTextLimit = 255;

    static constexpr Millis kReceiveDelay{300};     // wait at the head of the receive step
    static constexpr Millis kParseDelay{300};       // Timer2
    static constexpr Millis kFirstTimeout{1000};    // Timer3 until a sender sets it
    static constexpr Millis kReplyTimeout{3000};    // Timer3 as the send step sets it
    static constexpr Millis kAutoCloseDelay{2000};  // Timer4 after an RS485 baud command

    Engine(Clock& clock, SerialPort& port, Messages& messages, EngineView view);

    // How replies to `code` are handled. Each code is registered once; a second registration, or
    // one for RequestCode::None, throws std::logic_error.
    void registerRequest(RequestCode code, ReplyRoute route);
    // What Timer4 does when it fires (the automatic close of the port).
    void setAutoCloseHandler(std::function<void()> handler);

    // --- State, read-only.
    RequestCode requestCode() const { return requestCode_; }
    TimeoutKind timeoutKind() const { return timeoutKind_; }
    // The last block as the receive step stored it, as a parse is given it.
    Reply lastReply() const;
    const ModuleTimer& timer2() const { return timer2_; }
    const ModuleTimer& timer3() const { return timer3_; }
    const ModuleTimer& timer4() const { return timer4_; }

    // --- The work buffer: bytes 0..7 (the module keeps the HART instrument's identity there; the
    // engine leaves them alone), then the send area (which holds the last command sent, from its
    // first byte), then the receive area.
    std::span<const std::uint8_t, kSendAreaSize> sendArea() const;
    std::span<const std::uint8_t, kWorkBufferSize> workBuffer() const { return work_; }

    Messages& messages() { return messages_; }
    SerialPort& port() { return port_; }
    // Who watches the traffic (the session log, the status bar). The engine tells them of every
    // write, every block as it arrives, every request that starts to wait and every time-out; the
    // window adds the port's open and close and the message boxes.
    LinkObservers& observers() { return observers_; }

    // --- Sending.
    // Steps 1 and 2 of every send: empty Edit8 and Memo10, before any input control is read.
    void clearBuffers();
    // The standard send step: `command` (at most the send area's size of it) is put into the send
    // area, shown in `form`, written, and `code` awaited under `kind` with Timer3 set to 3000 ms
    // and enabled.
    void send(std::span<const std::uint8_t> command, ShowForm form, RequestCode code,
              TimeoutKind kind);
    // The same for a command text, shown as text.
    void sendText(std::string_view text, RequestCode code, TimeoutKind kind);
    // The send step of a HART frame: as send() in hexadecimal form, but Timer3 is enabled without
    // setting its interval (1000 ms until any sender has set it), and `code` is awaited under
    // TimeoutKind 3.
    void sendHartFrame(std::span<const std::uint8_t> frame, RequestCode code);
    // Shows `command` in Edit8 and writes it, and nothing else: the factory commands await no
    // reply of their own.
    void showAndWrite(std::span<const std::uint8_t> command, ShowForm form);
    void clearReplyView();  // empty Memo10 only

    // --- Timers and request state.
    void armReplyTimeout();  // Timer3 to 3000 ms, enabled
    void armAutoClose();     // Timer4 to 2000 ms, enabled; a second call does not postpone it
    void stopTimers();       // Timer2, Timer3 and Timer4 disabled
    void stopAutoClose();    // Timer4 disabled
    // The line is gone (the adapter was pulled out): the waiting request ends with no reply and no
    // time-out, and no parse or automatic close is left to run. A block that had already arrived
    // is still shown when its receive wait ends, as text, like a reply nothing waits for.
    void abandonRequest();

    // --- Sharing the line with a job (a trend polling while the tabs stay usable).
    // A step that sends: it shows, writes and arms the wait, all at once.
    using SendStep = std::function<void()>;
    // While a job shares the line, every send step goes through `gate`, which runs it once the
    // job's exchange in flight has ended (at once when nothing is in flight), so the request's
    // time-out counts from its real write. An empty gate runs every step at once.
    void setLineGate(std::function<void(SendStep)> gate) { lineGate_ = std::move(gate); }
    // Whether an exchange of the engine still runs: a reply awaited, a block in its receive wait,
    // a parse pending.
    bool exchangeOpen() const;

    // --- Receiving.
    // A block from the serial port. Blocks are handled in arrival order, each 300 ms after it came
    // or after the previous block was handled, whichever is later.
    void receiveBlock(std::span<const std::uint8_t> block);

    // The engine's timer handlers, public so tests can name what fires: Timer2 ends the parse
    // delay and runs the pending code's parse, Timer3 is the reply time-out.
    void parseDelayOver();
    void replyTimedOut();

  private:
    enum class TimerId { Timer2, Timer3, Timer4 };
    void expired(TimerId id);
    void runTimer(TimerId id);
    void startReceiveWait();
    void receiveWaitOver();
    void handleBlock(std::span<const std::uint8_t> block);
    void showReplyHex();
    std::span<const std::uint8_t, kReceiveAreaSize> receiveArea() const;
    void expectReply(RequestCode code, TimeoutKind kind);
    void finishRequest();
    // Puts `command` (what fits of it) into the send area, shows and writes it.
    void putShowAndWrite(std::span<const std::uint8_t> command, ShowForm form);
    void writeNow(std::span<const std::uint8_t> command, ShowForm form);
    void throughGate(SendStep step);
    const ReplyRoute* route(RequestCode code) const;

    SerialPort& port_;
    Messages& messages_;
    EngineView view_;
    std::array<std::uint8_t, kWorkBufferSize> work_{};
    std::string replyText_;
    std::size_t storedLength_ = 0;  // of the last block, in the receive area
    RequestCode requestCode_ = RequestCode::None;
    TimeoutKind timeoutKind_ = TimeoutKind::None;
    std::map<RequestCode, ReplyRoute> routes_;
    std::function<void()> autoClose_;
    std::function<void(SendStep)> lineGate_;
    LinkObservers observers_;

    ModuleTimer timer2_;
    ModuleTimer timer3_;
    ModuleTimer timer4_;

    // The receive deferral: queued blocks, and timer expiries that fell inside a wait and take
    // effect once the block has been handled.
    std::unique_ptr<ClockTimer> receiveWait_;
    std::deque<std::vector<std::uint8_t>> queued_;
    bool waiting_ = false;
    std::vector<TimerId> heldExpiries_;
};

// The text a single-line or memo field shows for raw bytes: one character per byte, ending at the
// first zero byte as the edit control takes it.
std::string_view shownText(std::string_view bytes);

}  // namespace kt730
