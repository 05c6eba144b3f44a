/*
 * Finds markers in reply text and reads digits or runs of characters from it. Each marker search
 * reports to the innermost FieldLookupCount living on this thread. Those counts form a stack
 * through outer_: each constructor pushes itself and each destructor restores the one it replaced.
 */
#include "link/reply_fields.h"

#include <string>

#include "link/int_text.h"
#include "link/user_error.h"

namespace kt730 {

namespace {

thread_local FieldLookupCount* currentCount = nullptr;

}  // namespace

// Counts must end in the reverse order of their making, since each destructor puts back whatever
// count was current when it was built.
FieldLookupCount::FieldLookupCount() : outer_(currentCount) { currentCount = this; }

FieldLookupCount::~FieldLookupCount() { currentCount = outer_; }

void FieldLookupCount::note(bool found) {
    if (currentCount == nullptr) return;
    ++currentCount->looked_;
    if (found) ++currentCount->found_;
}

std::optional<std::size_t> findMarker(std::string_view text, std::string_view marker) {
    const std::size_t pos = text.find(marker);
    FieldLookupCount::note(pos != std::string_view::npos);
    if (pos == std::string_view::npos) return std::nullopt;
    return pos;
}

std::optional<int> replyDigit(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return std::nullopt;
    const char c = text[pos];
    if (c < '0' || c > '9') throw UserError(notAnIntegerMessage(std::string(1, c)));
    return c - '0';
}

std::string_view replyChars(std::string_view text, std::size_t pos, std::size_t count) {
    if (pos >= text.size()) return {};
    return text.substr(pos, count);
}

}  // namespace kt730
