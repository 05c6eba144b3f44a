/*
 * Runs requests to the module one at a time over the port: a queue feeds one in-flight request,
 * whose bytes are written and whose reply is gathered from the port's raw bytes. A text reply ends
 * on its marker followed by a quiet gap, or when its reader accepts it. HART and Modbus replies
 * end when a frame scan completes. Garbled or timed-out attempts are retried up to the request's
 * retry count. Results are posted and run later from a zero-delay timer, and between requests the
 * line can be lent out with the raw handler detached.
 */
#include "link/module_client.h"

#include <algorithm>
#include <utility>

#include "link/hex_text.h"

namespace kt730 {

namespace {

// Bytes gathered for one reply at most; the longest reply of the module is a few hundred bytes,
// so more than this is a line that keeps talking, and its oldest bytes are dropped.
constexpr std::size_t kGatherLimit = 4096;

// Shows bytes for notes both as hex pairs and as text between bars.
std::string quoted(std::span<const std::uint8_t> bytes) {
    return hexPairs(bytes) + " |" + barText(bytes) + "|";
}

}  // namespace

std::string_view requestKindName(RequestKind kind) {
    switch (kind) {
        case RequestKind::TextQuery:
            return "text query";
        case RequestKind::SetCommand:
            return "set command";
        case RequestKind::HartPassThrough:
            return "HART pass-through";
        case RequestKind::ModbusRead:
            return "Modbus read";
    }
    // Reached only for a value outside the named kinds.
    return "request";
}

std::string_view outcomeName(ExchangeOutcome outcome) {
    switch (outcome) {
        case ExchangeOutcome::Replied:
            return "replied";
        case ExchangeOutcome::TimedOut:
            return "no reply in time";
        case ExchangeOutcome::Garbled:
            return "garbled reply";
        case ExchangeOutcome::PortGone:
            return "the port went away";
        case ExchangeOutcome::Cancelled:
            return "cancelled";
    }
    return "unknown";
}

// A text request sends the command's characters unchanged and is labelled by the command itself,
// so notes name what was sent.
ModuleRequest ModuleRequest::text(std::string_view command, RequestKind kind,
                                  std::string_view marker) {
    ModuleRequest r;
    r.bytes.assign(command.begin(), command.end());
    r.kind = kind;
    r.marker = std::string(marker);
    r.label = std::string(command);
    return r;
}

// A frame has no marker; its label is only the kind's name, since its bytes are binary.
ModuleRequest ModuleRequest::frame(std::span<const std::uint8_t> bytes, RequestKind kind) {
    ModuleRequest r;
    r.bytes.assign(bytes.begin(), bytes.end());
    r.kind = kind;
    r.label = std::string(requestKindName(kind));
    return r;
}

// Text queries and set commands both read a textual reply; the other kinds read a binary frame
// that examine() scans.
ReplyShape ModuleRequest::shape() const {
    switch (kind) {
        case RequestKind::HartPassThrough:
            return ReplyShape::HartFrame;
        case RequestKind::ModbusRead:
            return ReplyShape::ModbusFrame;
        case RequestKind::TextQuery:
        case RequestKind::SetCommand:
            break;
    }
    return ReplyShape::Text;
}

// The per-kind default, used by sendAttempt when the request carries no timeout of its own.
Millis ClientTimeouts::of(RequestKind kind) const {
    switch (kind) {
        case RequestKind::TextQuery:
            return textQuery;
        case RequestKind::SetCommand:
            return setCommand;
        case RequestKind::HartPassThrough:
            return hartPassThrough;
        case RequestKind::ModbusRead:
            return modbusRead;
    }
    return textQuery;
}

// quiet_, the gap that ends a text reply, is computed once here: the line's quiet time at this
// baud rate plus the port's delivery delay.
ModuleClient::ModuleClient(Clock& clock, SerialPort& port, LinkObserver* observer,
                           std::int32_t baudRate, ClientTimeouts timeouts)
    : clock_(clock),
      port_(port),
      observer_(observer),
      baudRate_(baudRate),
      quiet_(textQuietTime(baudRate) + port.deliveryDelay(baudRate)),
      timeouts_(timeouts),
      timeout_(clock.createTimer([this] { timeoutOver(); })),
      quietTimer_(clock.createTimer([this] { quietOver(); })),
      hold_(clock.createTimer([this] { holdOver(); })),
      post_(clock.createTimer([this] { runPosted(); })) {
    // From here every raw byte run goes to bytesArrived; takeLineBack installs the same handler
    // again after a loan.
    port_.setRawHandler([this](std::span<const std::uint8_t> bytes) { bytesArrived(bytes); });
}

// Clearing the shared flag lets a runPosted loop whose handler destroyed this client stop without
// touching members; removing the raw handler stops the port calling into it.
ModuleClient::~ModuleClient() {
    *alive_ = false;
    port_.setRawHandler({});
}

void ModuleClient::submit(ModuleRequest request, Done done) {
    queue_.push_back(Pending{std::move(request), std::move(done)});
    startNext();
}

void ModuleClient::startNext() {
    // A request that ends at once (the port is closed) lets the loop take the next one, instead
    // of each ending calling the next.
    if (advancing_) return;
    advancing_ = true;
    // A wanted loan is granted only when nothing is in flight. It runs through the posted queue
    // after results already posted, and the raw handler is detached so bytes during the loan
    // bypass this client.
    if (lendWanted_ && !inFlight_) {
        lent_ = true;
        port_.setRawHandler({});
        posted_.push_back(std::move(lendWanted_));
        lendWanted_ = nullptr;
        post_->start(Millis{0});
    }
    // While lent, requests stay queued. A request that ends synchronously calls finish, then
    // startNext, which returns at once because advancing_ is set, and this loop takes the next
    // request.
    while (!lent_ && !inFlight_ && !queue_.empty()) {
        inFlight_.emplace(std::move(queue_.front()));
        queue_.pop_front();
        inFlight_->startedAt = clock_.now();
        sendAttempt();
    }
    advancing_ = false;
}

// Retries come back here too, so the gathered bytes, problem text and reply state of the previous
// try are dropped.
void ModuleClient::sendAttempt() {
    quietTimer_->stop();
    timeout_->stop();
    hold_->stop();
    gathered_.clear();
    replyStarted_ = false;
    problem_.clear();
    inFlight_->sent = false;
    // Nothing is written and attempt stays unchanged, so a first try on a closed port reports its
    // exchange as Cancelled.
    if (!port_.isOpen()) {
        finish(ExchangeOutcome::PortGone, {});
        return;
    }
    // A set command's answer is only known by the quiet after it, so the line must be quiet
    // before it too: what the module still sends of an earlier reply must not open its answer.
    if (inFlight_->request.kind == RequestKind::SetCommand && lastByteAt_) {
        // Example: with quiet_ at 10 ms and the last byte 4 ms ago, the hold runs 6 ms and
        // holdOver tries again; sent stays false meanwhile.
        const Millis quietFor = clock_.now() - *lastByteAt_;
        if (quietFor < quiet_) {
            hold_->start(quiet_ - quietFor);
            return;
        }
    }
    inFlight_->sent = true;
    // attempt counts writes, not holds; retryOrFinish compares it with the request's retries.
    ++inFlight_->attempt;
    const std::vector<std::uint8_t>& bytes = inFlight_->request.bytes;
    port_.write(bytes);
    if (observer_ != nullptr) observer_->bytesWritten(bytes, true);
    timeout_->start(inFlight_->request.timeout.value_or(timeouts_.of(inFlight_->request.kind)));
}

void ModuleClient::holdOver() {
    hold_->stop();
    // A fire after the request ended or was already written does nothing.
    if (!inFlight_ || inFlight_->sent) return;
    if (inFlight_->cancelled) {
        finish(ExchangeOutcome::Cancelled, {});
        return;
    }
    sendAttempt();
}

void ModuleClient::bytesArrived(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    const Millis now = clock_.now();
    // Judged against the previous byte run before lastByteAt_ moves; the first bytes ever seen
    // count as coming after quiet.
    const bool afterQuiet = !lastByteAt_ || now - *lastByteAt_ >= quiet_;
    lastByteAt_ = now;
    if (!inFlight_ || !inFlight_->sent) {
        // A late answer to a request that has already ended: it answers nothing that is asked.
        note("ignored " + std::to_string(bytes.size()) +
             " bytes that no request awaits: " + quoted(bytes));
        if (inFlight_) hold_->start(quiet_);  // a set command waiting for quiet waits on
        return;
    }
    // A burst of bytes that ended in quiet without the text reply's marker is not its reply (the
    // module's own quiet rule would have handed it over as a block of its own).
    if (inFlight_->request.shape() == ReplyShape::Text && !replyStarted_ && afterQuiet) {
        // Example: stray bytes arrived, the line went quiet, and new bytes come before any marker:
        // the stray bytes are skipped and noted.
        skip(gathered_.size());
    }
    gathered_.insert(gathered_.end(), bytes.begin(), bytes.end());
    // Keeps only the newest kGatherLimit bytes: with 5000 gathered, the oldest 904 are skipped.
    if (gathered_.size() > kGatherLimit) skip(gathered_.size() - kGatherLimit);
    examine();
}

void ModuleClient::examine() {
    const ModuleRequest& request = inFlight_->request;
    switch (request.shape()) {
        case ReplyShape::Text: {
            // A view over gathered_ without a copy; it is valid only until gathered_ changes.
            const std::string_view text(reinterpret_cast<const char*>(gathered_.data()),
                                        gathered_.size());
            if (!replyStarted_) {
                // The reply keeps every byte of the burst that holds its marker, as the window's
                // parse sees the whole block.
                replyStarted_ = request.marker.empty() || text.find(request.marker) != text.npos;
                if (!replyStarted_) return;
            }
            // A reader can end the reply early; otherwise the quiet timer, restarted by each byte
            // run, decides the end.
            if (request.reader) {
                const TextReading reading = request.reader(text);
                if (reading.whole && reading.problem.empty()) {
                    finish(ExchangeOutcome::Replied, gathered_);
                    return;
                }
            }
            quietTimer_->start(quiet_);
            return;
        }
        case ReplyShape::HartFrame:
        case ReplyShape::ModbusFrame: {
            const bool hart = request.shape() == ReplyShape::HartFrame;
            // The request's first two bytes, or 0 when it is shorter, let the Modbus scan match
            // the reply's address and function.
            const std::uint8_t slave = request.bytes.empty() ? 0 : request.bytes[0];
            const std::uint8_t function = request.bytes.size() < 2 ? 0 : request.bytes[1];
            const ReplyScan scan =
                hart ? scanHartReply(gathered_) : scanModbusReply(gathered_, slave, function);
            // An incomplete frame keeps its bytes from its start on and waits for more.
            if (scan.state == ReplyScan::State::Incomplete) {
                if (scan.start > 0) skip(scan.start);
                return;
            }
            if (scan.start > 0) skip(scan.start);
            // After the skip, gathered_ begins at the frame's start, so its first length bytes are
            // the frame.
            const std::size_t length = scan.end - scan.start;
            if (gathered_.size() > length) {
                note("ignored " + std::to_string(gathered_.size() - length) +
                     " bytes after the reply: " + quoted(std::span(gathered_).subspan(length)));
                gathered_.resize(length);
            }
            // Any other scan state counts as a garbled reply and may be retried.
            if (scan.state == ReplyScan::State::Complete) {
                finish(ExchangeOutcome::Replied, gathered_);
            } else {
                retryOrFinish(ExchangeOutcome::Garbled);
            }
            return;
        }
    }
}

// Ends a text reply by quiet or by time-out. An empty problem means the reply is taken; otherwise
// the problem is stored for the garbled note and the result.
void ModuleClient::endTextReply(bool timedOut) {
    const ModuleRequest& request = inFlight_->request;
    const std::string_view text(reinterpret_cast<const char*>(gathered_.data()), gathered_.size());
    std::string problem;
    if (!replyStarted_) {
        problem = "it holds no \"" + request.marker + "\"";
    } else if (request.reader) {
        problem = request.reader(text).problem;
    } else if (timedOut) {
        problem = "it did not end within the time-out";
    }
    if (problem.empty()) {
        finish(ExchangeOutcome::Replied, gathered_);
        return;
    }
    problem_ = std::move(problem);
    retryOrFinish(ExchangeOutcome::Garbled);
}

// The count is clamped to what is gathered, and zero writes no note.
void ModuleClient::skip(std::size_t count) {
    count = std::min(count, gathered_.size());
    if (count == 0) return;
    note("skipped " + std::to_string(count) +
         " bytes before the reply: " + quoted(std::span(gathered_).first(count)));
    gathered_.erase(gathered_.begin(), gathered_.begin() + static_cast<std::ptrdiff_t>(count));
}

void ModuleClient::quietOver() {
    quietTimer_->stop();
    if (!inFlight_ || !inFlight_->sent) return;
    endTextReply(false);
}

void ModuleClient::timeoutOver() {
    timeout_->stop();
    if (!inFlight_ || !inFlight_->sent) return;
    // A text reply that came is read, and says why it cannot be taken, rather than "no reply".
    if (!gathered_.empty() && inFlight_->request.shape() == ReplyShape::Text) {
        endTextReply(true);
        return;
    }
    // Reached when nothing was gathered, or when a frame reply was still incomplete.
    retryOrFinish(ExchangeOutcome::TimedOut);
}

void ModuleClient::retryOrFinish(ExchangeOutcome outcome) {
    const Pending& p = *inFlight_;
    const std::string what =
        outcome == ExchangeOutcome::Garbled
            ? "garbled reply to " + p.request.label + (problem_.empty() ? "" : ": " + problem_)
            : "time-out: no reply to " + p.request.label;
    // A lender waiting for the line gets it now rather than after another try.
    const bool again = !p.cancelled && !lendWanted_ && p.attempt <= p.request.retries;
    note(what + " (" + std::string(requestKindName(p.request.kind)) + ", try " +
         std::to_string(p.attempt) + " of " + std::to_string(p.request.retries + 1) + ")" +
         (again ? "; trying again" : ""));
    // finish reports a block only for Replied, so a garbled reply reaches observers here.
    if (outcome == ExchangeOutcome::Garbled && observer_ != nullptr) {
        observer_->blockReceived(gathered_);
    }
    if (again) {
        // sendAttempt clears gathered_, so the garbled bytes do not carry into the next try.
        sendAttempt();
        return;
    }
    finish(outcome, gathered_);
}

void ModuleClient::finish(ExchangeOutcome outcome, std::vector<std::uint8_t> reply) {
    timeout_->stop();
    quietTimer_->stop();
    hold_->stop();
    if (outcome == ExchangeOutcome::Replied && observer_ != nullptr) {
        observer_->blockReceived(reply);
    }
    // The request is moved out and inFlight_ is cleared before startNext, so the next request can
    // begin.
    Pending p = std::move(*inFlight_);
    inFlight_.reset();
    gathered_.clear();
    ExchangeResult result;
    // Cancellation replaces every outcome but PortGone. exchanged keeps the outcome of the
    // exchange itself, or Cancelled when nothing was ever written.
    result.outcome =
        p.cancelled && outcome != ExchangeOutcome::PortGone ? ExchangeOutcome::Cancelled : outcome;
    result.exchanged = p.attempt > 0 ? outcome : ExchangeOutcome::Cancelled;
    result.reply = std::move(reply);
    result.attempts = p.attempt;
    result.elapsed = clock_.now() - p.startedAt;
    if (outcome == ExchangeOutcome::Garbled) result.problem = std::move(problem_);
    problem_.clear();
    deliver(std::move(p.done), std::move(result));
    startNext();
}

void ModuleClient::lendLine(std::function<void()> lent) {
    // With the line already lent, a further lender is posted at once without waiting for a request
    // to end.
    if (lent_) {
        posted_.push_back(std::move(lent));
        post_->start(Millis{0});
        return;
    }
    lendWanted_ = std::move(lent);
    startNext();
}

void ModuleClient::takeLineBack() {
    // Also withdraws a loan that was wanted but not yet granted.
    lendWanted_ = nullptr;
    if (!lent_) return;
    lent_ = false;
    // What the line carried meanwhile was not seen here: take it as carrying bytes until now.
    lastByteAt_ = clock_.now();
    port_.setRawHandler([this](std::span<const std::uint8_t> bytes) { bytesArrived(bytes); });
    startNext();
}

// Queued requests end as Cancelled unsent. A written in-flight request is only marked, so it gets
// no retry and reports Cancelled when its reply or time-out comes.
void ModuleClient::cancel() {
    std::deque<Pending> queued;
    queued.swap(queue_);
    for (Pending& p : queued) {
        ExchangeResult result;
        result.outcome = ExchangeOutcome::Cancelled;
        deliver(std::move(p.done), std::move(result));
    }
    if (!inFlight_) return;
    inFlight_->cancelled = true;
    // A set command still waiting for a quiet line has sent nothing: it ends at once.
    if (!inFlight_->sent) finish(ExchangeOutcome::Cancelled, {});
}

void ModuleClient::portGone() {
    std::deque<Pending> queued;
    queued.swap(queue_);
    // The queue is swapped out first, so finish's startNext finds it empty and the in-flight
    // result is posted ahead of the queued ones.
    if (inFlight_) finish(ExchangeOutcome::PortGone, {});
    for (Pending& p : queued) {
        ExchangeResult result;
        result.outcome = ExchangeOutcome::PortGone;
        deliver(std::move(p.done), std::move(result));
    }
}

// Results are posted rather than called, so a done handler never runs inside the client's own call
// stack.
void ModuleClient::deliver(Done done, ExchangeResult result) {
    posted_.emplace_back([done = std::move(done), result = std::move(result)] {
        if (done) done(result);
    });
    post_->start(Millis{0});
}

void ModuleClient::runPosted() {
    post_->stop();
    // A result's handler may submit, cancel or even end this client.
    const std::shared_ptr<bool> alive = alive_;
    while (*alive && !posted_.empty()) {
        std::function<void()> next = std::move(posted_.front());
        posted_.pop_front();
        next();
    }
    // idle_ runs only after everything posted has run and no request is busy.
    if (*alive && !busy() && posted_.empty() && idle_) idle_();
}

void ModuleClient::note(const std::string& text) {
    if (observer_ != nullptr) observer_->eventNoted(text);
}

}  // namespace kt730
