#include "log/session_log.h"

#include <algorithm>
#include <utility>

namespace kt730::sessionlog {

SessionLog::SessionLog(std::size_t bound) : bound_(std::max<std::size_t>(bound, 1)) {}

void SessionLog::addListener(Listener listener) { listeners_.push_back(std::move(listener)); }

void SessionLog::addChangeListener(ChangeListener listener) {
    changeListeners_.push_back(std::move(listener));
}

void SessionLog::append(LogEntry entry) {
    // The line is made before the entry is stored: a listener that appends a line of its own (a
    // failing log file says so) must not see this one move or drop under it.
    const std::string line = listeners_.empty() ? std::string() : entryText(entry);
    entries_.push_back(std::move(entry));
    while (entries_.size() > bound_) {
        entries_.pop_front();
        ++dropped_;
    }
    for (std::size_t i = 0; i < listeners_.size(); ++i) listeners_[i](line);
    for (std::size_t i = 0; i < changeListeners_.size(); ++i) changeListeners_[i]();
}

void SessionLog::clear() {
    entries_.clear();
    dropped_ = 0;
}

std::string SessionLog::text() const {
    std::string out;
    for (const LogEntry& entry : entries_) {
        out += entryText(entry);
        out += '\n';
    }
    return out;
}

}  // namespace kt730::sessionlog
