#include "link/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace kt730 {

namespace {

constexpr int kStandardOutput = 1;
constexpr mode_t kNewFileMode = 0666;  // less the umask, as any program's new file
constexpr mode_t kModeBits = 07777;

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t currentUmask() {
    // The umask can only be read by setting it; it is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// A sync of the folder makes the rename itself last; a file system that cannot sync a folder
// says so with EINVAL, which is no failure of the file.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

const FileCalls& systemFileCalls() {
    static const FileCalls calls{
        [](int fd, const void* data, std::size_t size) -> long { return ::write(fd, data, size); },
        [](int fd) { return ::fsync(fd); },
        [](int fd) { return ::close(fd); },
        [](const char* from, const char* to) { return std::rename(from, to); },
    };
    return calls;
}

OutputFile::OutputFile(FileCalls calls) : calls_(std::move(calls)) {}

OutputFile::~OutputFile() { discard(); }

std::string OutputFile::failure(const std::string& what, int error) {
    std::string text = "cannot write " + name_ + ": " + what;
    if (error != 0) text += (what.empty() ? "" : ": ") + std::string(std::strerror(error));
    if (kind_ == OutputKind::Replaced && !published_) {
        text += existed_ ? "; " + name_ + " is as it was" : "; no file was made";
    }
    if (error == EPIPE) readerGone_ = true;
    discard();
    return text;
}

std::optional<std::string> OutputFile::open(const std::string& path, FifoReader fifoReader) {
    discard();
    published_ = false;
    readerGone_ = false;
    written_ = 0;
    existed_ = false;
    temporary_.clear();
    if (path == "-") {
        kind_ = OutputKind::StandardOutput;
        name_ = "standard output";
        std::fflush(stdout);  // what the program printed before comes first
        fd_ = kStandardOutput;
        return std::nullopt;
    }
    name_ = path;
    target_ = path;
    struct stat st {};
    if (path.empty()) return "cannot write: no file name given";
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            kind_ = OutputKind::InPlace;
            return failure("it is a folder", 0);
        }
        if (!S_ISREG(st.st_mode)) {
            // A device, FIFO or socket is the reader itself: it is written, never replaced.
            kind_ = OutputKind::InPlace;
            if (S_ISFIFO(st.st_mode) && fifoReader == FifoReader::Required) {
                // Without a reader a non-blocking open fails with ENXIO instead of waiting; the
                // writes then block as they would on any FIFO.
                fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
                if (fd_ < 0 && errno == ENXIO) {
                    return failure("it is a FIFO that no program reads from", 0);
                }
                if (fd_ < 0) return failure("", errno);
                const int flags = ::fcntl(fd_, F_GETFL);
                if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) < 0) {
                    return failure("", errno);
                }
                return std::nullopt;
            }
            fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (fd_ < 0) return failure("", errno);
            return std::nullopt;
        }
        existed_ = true;
        // A link is followed: the file it leads to is replaced, and the link stays a link.
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target_ = real;
            std::free(real);
        }
        // Refused now, as a plain open would refuse it, rather than replaced behind its back.
        if (::access(target_.c_str(), W_OK) != 0) {
            kind_ = OutputKind::Replaced;
            const int error = errno;
            existed_ = true;
            return failure("", error);
        }
    } else if (errno != ENOENT) {
        kind_ = OutputKind::Replaced;
        return failure("", errno);
    }
    kind_ = OutputKind::Replaced;
    const std::string folder = folderOf(target_);
    std::string pattern = folder + "/." + baseOf(target_) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) return failure("cannot make a file in " + folder, errno);
    temporary_ = name.data();
    const mode_t mode = existed_ ? (st.st_mode & kModeBits) : (kNewFileMode & ~currentUmask());
    if (existed_ && ::geteuid() == 0 && (st.st_uid != 0 || st.st_gid != 0)) {
        // The superuser keeps the owner of the file it replaces; nobody else can.
        if (::fchown(fd_, st.st_uid, st.st_gid) != 0)
            return failure("cannot keep its owner", errno);
    }
    if (::fchmod(fd_, mode) != 0) return failure("cannot set its permissions", errno);
    return std::nullopt;
}

std::optional<std::string> OutputFile::write(std::string_view bytes) {
    if (fd_ < 0) return "cannot write " + name_ + ": it is not open";
    const std::uint64_t before = written_;
    while (!bytes.empty()) {
        errno = 0;
        const long written = calls_.write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            const int error = written == 0 ? ENOSPC : errno;
            // A published file keeps what was written before: whole lines, not part of one.
            if (kind_ == OutputKind::Replaced && published_) {
                static_cast<void>(::ftruncate(fd_, static_cast<off_t>(before)));
            }
            return failure("", error);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        written_ += static_cast<std::uint64_t>(written);
    }
    return std::nullopt;
}

std::optional<std::string> OutputFile::renameOntoTarget() {
    errno = 0;
    if (calls_.rename(temporary_.c_str(), target_.c_str()) != 0) {
        return failure("renaming the new file onto it failed", errno);
    }
    temporary_.clear();
    published_ = true;
    syncFolder(folderOf(target_));
    return std::nullopt;
}

std::optional<std::string> OutputFile::publish() {
    if (fd_ < 0) return "cannot write " + name_ + ": it is not open";
    if (kind_ != OutputKind::Replaced || published_) return std::nullopt;
    errno = 0;
    if (calls_.fsync(fd_) != 0) return failure("the sync to disk failed", errno);
    return renameOntoTarget();
}

std::optional<std::string> OutputFile::finish() {
    if (fd_ < 0) return "cannot write " + name_ + ": it is not open";
    if (kind_ == OutputKind::StandardOutput) {
        fd_ = -1;  // standard output stays open for what the program says after
        return std::nullopt;
    }
    // Synced before it is closed and renamed: a failure after the rename could not be undone.
    // A device or FIFO has nothing to sync.
    errno = 0;
    if (kind_ == OutputKind::Replaced && calls_.fsync(fd_) != 0) {
        return failure("the sync to disk failed", errno);
    }
    errno = 0;
    if (calls_.close(std::exchange(fd_, -1)) != 0) return failure("closing it failed", errno);
    if (kind_ != OutputKind::Replaced || published_) return std::nullopt;
    return renameOntoTarget();
}

void OutputFile::discard() {
    if (fd_ >= 0 && kind_ != OutputKind::StandardOutput) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

std::optional<std::string> writeWholeFile(const std::string& path, std::string_view text,
                                          const FileCalls& calls) {
    OutputFile file(calls);
    if (auto error = file.open(path)) return error;
    if (auto error = file.write(text)) return error;
    return file.finish();
}

std::optional<std::string> writeWholeFile(const std::string& path, std::string_view text,
                                          FifoReader fifoReader) {
    OutputFile file;
    if (auto error = file.open(path, fifoReader)) return error;
    if (auto error = file.write(text)) return error;
    return file.finish();
}

}  // namespace kt730
