#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace kt730 {

// Reading fields out of the module's reply texts. A reply text holds one character per received
// byte; zero bytes are characters like any other.

// Counts, while it lives, the lookups of a reply's fields on this thread: how many times a parse
// looked for a field's marker (or a frame's start) and how many times it found one. The engine
// counts around each parse, so that a reply which held none of the fields its parse looks for can
// be told apart from one that filled them, whatever the parse does with what it finds. Counts
// nest: an inner count takes the lookups while it lives.
class FieldLookupCount {
  public:
    FieldLookupCount();
    ~FieldLookupCount();
    FieldLookupCount(const FieldLookupCount&) = delete;
    FieldLookupCount& operator=(const FieldLookupCount&) = delete;

    int looked() const { return looked_; }
    int found() const { return found_; }
    // Looked for fields and found none.
    bool foundNone() const { return looked_ > 0 && found_ == 0; }

    // Every finder of a reply's fields says here what it looked for and whether it found it;
    // with no count living, nothing is kept.
    static void note(bool found);

  private:
    FieldLookupCount* outer_;
    int looked_ = 0;
    int found_ = 0;
};

// The position of the first occurrence of `marker` standing wholly inside `text`.
std::optional<std::size_t> findMarker(std::string_view text, std::string_view marker);

// The character at `pos` as a decimal digit. A reply that ends before `pos` gives nothing (the
// field is skipped); any character other than '0'..'9' throws the integer conversion error.
std::optional<int> replyDigit(std::string_view text, std::size_t pos);

// Up to `count` characters from `pos`: fewer when the reply ends first, none when it ended before.
std::string_view replyChars(std::string_view text, std::size_t pos, std::size_t count);

}  // namespace kt730
