#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/clock.h"
#include "link/link_observer.h"
#include "link/reply_shape.h"
#include "link/serial_port.h"

namespace kt730 {

// What a request is, which decides how long its reply may take and what the reply looks like.
enum class RequestKind {
    TextQuery,        // "QQQ#...": a text reply
    SetCommand,       // "QQS#...", "KVRTNB#...": a text acknowledgement
    HartPassThrough,  // a HART frame through the module in transparent mode: a HART reply frame
    ModbusRead,       // a Modbus RTU request: a Modbus reply frame
};

std::string_view requestKindName(RequestKind kind);

// What a text reply's reader makes of the reply as it stands.
struct TextReading {
    // It holds everything the reader reads, so the reply is whole now, without waiting for the
    // line to go quiet.
    bool whole = false;
    // Why the reply, as it stands, cannot be taken ("" when it can): a reply that ends like this
    // was cut short or garbled.
    std::string problem;
};

// One request of a job.
struct ModuleRequest {
    std::vector<std::uint8_t> bytes;
    RequestKind kind = RequestKind::TextQuery;
    // A text reply starts with the burst of bytes that holds this marker (a burst ends where the
    // line was quiet for the module's quiet time); earlier bursts are skipped. Empty: the reply is
    // whatever comes.
    std::string marker;
    // Reads a text reply as it stands. Absent: a text reply is whole once the line has been quiet
    // for the module's quiet time after it, and is taken as it is.
    std::function<TextReading(std::string_view)> reader;
    std::optional<Millis> timeout;  // the kind's time-out when absent
    int retries = 1;                // further tries after a time-out or a garbled frame
    std::string label;              // what the request does, for the log ("system query")

    static ModuleRequest text(std::string_view command, RequestKind kind = RequestKind::TextQuery,
                              std::string_view marker = {});
    static ModuleRequest frame(std::span<const std::uint8_t> bytes, RequestKind kind);
    ReplyShape shape() const;
};

enum class ExchangeOutcome {
    Replied,   // a complete reply
    TimedOut,  // no complete reply in time, on every try
    Garbled,  // a frame of the right length whose check byte or CRC was wrong, or a text reply that
              // came but its reader cannot take (cut short, its marker missing), on the last try
    PortGone,   // the port closed or its device went away
    Cancelled,  // cancelled before or while it ran
};

std::string_view outcomeName(ExchangeOutcome outcome);

struct ExchangeResult {
    ExchangeOutcome outcome = ExchangeOutcome::Cancelled;
    // How the exchange on the line ended, also when it was cancelled while there: Replied (its
    // answer in `reply`), TimedOut or Garbled; Cancelled when no try went out. A set
    // command cancelled on the line is thus still known as answered, refused or unanswered.
    ExchangeOutcome exchanged = ExchangeOutcome::Cancelled;
    // The reply (Replied, Garbled), or what came before the time-out (TimedOut).
    std::vector<std::uint8_t> reply;
    int attempts = 0;
    Millis elapsed{0};
    // Why a text reply that came could not be taken (Garbled): the reader's words.
    std::string problem;  // from the first write to the result, on the client's clock

    bool ok() const { return outcome == ExchangeOutcome::Replied; }
    std::string_view text() const {
        return {reinterpret_cast<const char*>(reply.data()), reply.size()};
    }
};

// How long each kind of request may wait for its reply. The module answers a query or a set
// command within its response time (at most 500 ms) plus the reply's bytes; a HART request waits
// for the module to pass it on at 1200 baud and the instrument to answer; a Modbus read is
// answered from the module's registers.
struct ClientTimeouts {
    Millis textQuery{1500};
    Millis setCommand{3000};
    Millis hartPassThrough{3000};
    Millis modbusRead{1000};

    Millis of(RequestKind kind) const;
};

// The client that jobs run on: it sends one request at a time from its queue and hands back, for
// each, a result. The next request goes out as soon as the previous reply is complete: a frame at
// its last byte, a text reply when its reader holds everything it reads, else once the line has
// been quiet for textQuietTime() (the module's own 100 ms, and for as long again as the port may
// hold bytes back: SerialPort::deliveryDelay()). A set or factory command goes out only
// on a line that has been quiet that long, so that its answer holds nothing of an earlier one. It
// reads the port raw for as long as it lives, so the window's engine sees none of its bytes; it
// needs no widgets.
class ModuleClient {
  public:
    using Done = std::function<void(const ExchangeResult&)>;

    // `observer` (may be null) sees every write, every reply as one block, and a note for skipped
    // bytes, time-outs and retries. `baudRate` sets the text quiet time.
    ModuleClient(Clock& clock, SerialPort& port, LinkObserver* observer, std::int32_t baudRate,
                 ClientTimeouts timeouts = {});
    ~ModuleClient();
    ModuleClient(const ModuleClient&) = delete;
    ModuleClient& operator=(const ModuleClient&) = delete;

    // Queues `request`; `done` runs once with its result, never from within submit().
    void submit(ModuleRequest request, Done done);

    // Queued requests end as Cancelled at once. The one in flight is never cut mid-exchange: it
    // ends as Cancelled when its reply is complete (a set command's answer after the quiet that
    // ends it) or its time-out passes, with no further try, so nothing of it is left on the line;
    // its result keeps the reply and how the exchange ended (`exchanged`).
    void cancel();

    // The port's device went away: the request in flight and every queued one end as PortGone.
    void portGone();

    bool busy() const { return inFlight_.has_value() || !queue_.empty(); }
    // The port now runs at `baudRate` (it was reopened at other settings between requests).
    void setBaudRate(std::int32_t baudRate) {
        baudRate_ = baudRate;
        quiet_ = textQuietTime(baudRate) + port_.deliveryDelay(baudRate);
    }
    std::int32_t baudRate() const { return baudRate_; }
    Millis quietTime() const { return quiet_; }
    const ClientTimeouts& timeouts() const { return timeouts_; }

    // Lends the line to another reader (the window's engine, while a job shares the line): once
    // the exchange in flight has ended (with no further try), the client stops reading the port
    // and starts nothing more, then runs `lent`, outside the caller's stack. Requests submitted
    // meanwhile wait in the queue until takeLineBack().
    void lendLine(std::function<void()> lent);
    void takeLineBack();
    bool lineLent() const { return lent_; }

    // Runs whenever the client has nothing in flight and nothing queued after a result.
    void setIdleHandler(std::function<void()> handler) { idle_ = std::move(handler); }

  private:
    struct Pending {
        ModuleRequest request;
        Done done;
        int attempt = 0;
        Millis startedAt{0};
        bool cancelled = false;
        bool sent = false;  // the current try is on the line (a set command may wait for quiet)
    };

    void startNext();
    void sendAttempt();
    void bytesArrived(std::span<const std::uint8_t> bytes);
    void examine();
    void quietOver();
    void holdOver();
    void endTextReply(bool timedOut);
    void timeoutOver();
    void retryOrFinish(ExchangeOutcome outcome);
    void finish(ExchangeOutcome outcome, std::vector<std::uint8_t> reply);
    void skip(std::size_t count);
    void deliver(Done done, ExchangeResult result);
    void note(const std::string& text);
    void runPosted();

    Clock& clock_;
    SerialPort& port_;
    LinkObserver* observer_;
    std::int32_t baudRate_;
    Millis quiet_;
    ClientTimeouts timeouts_;
    std::function<void()> idle_;

    std::deque<Pending> queue_;
    std::optional<Pending> inFlight_;
    std::vector<std::uint8_t> gathered_;  // bytes of the reply in flight, joined
    bool replyStarted_ = false;           // a text reply's marker has come
    std::string problem_;                 // why the text reply in flight cannot be taken
    std::optional<Millis> lastByteAt_;    // when the line last carried a byte (none: long ago)
    std::unique_ptr<ClockTimer> timeout_;
    std::unique_ptr<ClockTimer> quietTimer_;
    std::unique_ptr<ClockTimer> hold_;  // a set command waits for a quiet line
    std::unique_ptr<ClockTimer> post_;  // hands results over outside the caller's stack
    std::deque<std::function<void()>> posted_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool advancing_ = false;
    std::function<void()> lendWanted_;  // lendLine() waits for the exchange in flight
    bool lent_ = false;
};

}  // namespace kt730
