#pragma once

// Writing a file so that it is never lost: the command line's -o and the window's Save both go
// through OutputFile.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kt730 {

// The system calls the writer makes once the file is open, replaceable so that a test can play a
// full disk, a failing sync, a refused rename or a failing close. Each sets errno as the system
// call does.
struct FileCalls {
    std::function<long(int fd, const void* data, std::size_t size)> write;
    std::function<int(int fd)> fsync;
    std::function<int(int fd)> close;
    std::function<int(const char* from, const char* to)> rename;
};

// The system's own calls.
const FileCalls& systemFileCalls();

// How an output is written, found when it is opened.
enum class OutputKind {
    StandardOutput,  // "-": written where it stands, never closed
    InPlace,         // an existing device, FIFO or socket: written where it stands, never replaced
    Replaced,        // a regular file or a new name: a temporary file in the same folder, which
                     // takes the name's place only when everything before was written and synced
};

// What opening a FIFO does when no program reads from it yet: the command line waits for its
// reader, as a shell's redirection does; the window must never freeze, so there it is refused.
enum class FifoReader { Wait, Required };

// One output, "-" for standard output. A regular file keeps its old content whole until the new
// one is written and synced; every write, sync, close and rename is checked, and after a failure
// the temporary file is removed and the old file stays as it was. The new file gets the old one's
// permissions (and, for the superuser, its owner); a new name gets what the umask allows.
class OutputFile {
  public:
    explicit OutputFile(FileCalls calls = systemFileCalls());
    ~OutputFile();  // an output never finished: its temporary file is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens `path`; nothing is replaced yet. Gives the message when it cannot be written.
    std::optional<std::string> open(const std::string& path,
                                    FifoReader fifoReader = FifoReader::Wait);
    // Writes all of `bytes`. Gives the message when it failed; the output is then given up (a file
    // already published keeps what was written before this call).
    std::optional<std::string> write(std::string_view bytes);
    // Makes what is written so far take the name's place (synced, then renamed over the old file);
    // later writes append to it there. For a record that grows: its first part replaces the old
    // file, and a run killed later leaves the lines written. Nothing to do for other kinds.
    std::optional<std::string> publish();
    // Ends the output: synced, closed and (not yet published) renamed over the old file.
    std::optional<std::string> finish();
    // Gives up the output: a temporary file is removed and the old file stays as it was.
    void discard();

    OutputKind kind() const { return kind_; }
    bool isOpen() const { return fd_ >= 0; }
    // True once a write failed because the reader of standard output or a FIFO went away.
    bool readerGone() const { return readerGone_; }
    // "standard output" or the path as given.
    const std::string& name() const { return name_; }

  private:
    std::string failure(const std::string& what, int error);
    std::optional<std::string> renameOntoTarget();

    FileCalls calls_;
    OutputKind kind_ = OutputKind::Replaced;
    std::string name_;
    std::string target_;     // the file replaced: the path with its links followed
    std::string temporary_;  // while it is not yet renamed
    std::uint64_t written_ = 0;
    bool existed_ = false;
    bool published_ = false;
    bool readerGone_ = false;
    int fd_ = -1;
};

// Writes `text` to `path` ("-": standard output) whole, or gives the message and leaves the old
// file as it was.
std::optional<std::string> writeWholeFile(const std::string& path, std::string_view text,
                                          const FileCalls& calls = systemFileCalls());
// The same from the window: a FIFO nobody reads from is refused at once.
std::optional<std::string> writeWholeFile(const std::string& path, std::string_view text,
                                          FifoReader fifoReader);

}  // namespace kt730
