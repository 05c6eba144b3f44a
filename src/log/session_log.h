#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "log/log_entry.h"

namespace kt730::sessionlog {

// The session log: what went over the line and what the tool did, oldest first, bounded. When an
// entry beyond the bound comes in, the oldest drops, so memory stays bounded however long the
// session runs. Nothing is allocated up front.
class SessionLog {
  public:
    static constexpr std::size_t kDefaultBound = 10'000;
    // Gets each new entry's line as it is appended (the pane, the --log file): the same text for
    // all of them.
    using Listener = std::function<void(const std::string& line)>;

    explicit SessionLog(std::size_t bound = kDefaultBound);

    // Told after each append, with the entry already stored (and the oldest already dropped).
    using ChangeListener = std::function<void()>;

    // Listeners are called in the order they were added and must outlive the log. The line is
    // made only when a line listener exists.
    void addListener(Listener listener);
    void addChangeListener(ChangeListener listener);
    void append(LogEntry entry);
    // Empties the log; listeners are not told (each view clears itself), and entries dropped so
    // far are forgotten too.
    void clear();

    std::size_t bound() const { return bound_; }
    std::size_t size() const { return entries_.size(); }
    const LogEntry& at(std::size_t index) const { return entries_.at(index); }
    const std::deque<LogEntry>& entries() const { return entries_; }
    // How many entries have dropped off the front since the start or the last clear().
    std::uint64_t dropped() const { return dropped_; }
    // Every entry's line, each ended by "\n".
    std::string text() const;

  private:
    std::size_t bound_;
    std::deque<LogEntry> entries_;
    std::uint64_t dropped_ = 0;
    std::vector<Listener> listeners_;
    std::vector<ChangeListener> changeListeners_;
};

}  // namespace kt730::sessionlog
