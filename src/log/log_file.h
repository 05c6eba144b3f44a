#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace kt730::sessionlog {

// The file given with --log: the session log's lines are appended to it as they happen, each one
// flushed at once, so that nothing already logged is lost when the program ends abruptly.
class LogFile {
  public:
    // Opens `path` for appending, creating it if needed. When it cannot be opened, isOpen() is
    // false and error() says why.
    explicit LogFile(const std::string& path);

    bool isOpen() const { return file_ != nullptr; }
    const std::string& error() const { return error_; }

    // Appends `line` and a line end, and flushes. A failed write is kept in error() and ends the
    // writing: later lines are dropped rather than written after a gap. Returns false once failed.
    bool writeLine(std::string_view line);

  private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    std::string error_;
};

}  // namespace kt730::sessionlog
