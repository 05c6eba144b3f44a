/*
 * Appends lines to one file, flushed one by one; the constructor records why opening failed, and
 * the first failed write closes the file for good.
 */
#include "log/log_file.h"

#include <cerrno>
#include <cstring>

namespace kt730::sessionlog {

LogFile::LogFile(const std::string& path) {
    if (path.empty()) {
        error_ = "no file name given";
        return;
    }
    file_.reset(std::fopen(path.c_str(), "a"));
    if (!file_) error_ = std::strerror(errno);
}

bool LogFile::writeLine(std::string_view line) {
    if (!file_) return false;
    // The && chain stops at the first failing step.
    const bool written = std::fwrite(line.data(), 1, line.size(), file_.get()) == line.size() &&
                         std::fputc('\n', file_.get()) != EOF && std::fflush(file_.get()) == 0;
    if (!written) {
        error_ = std::strerror(errno);
        file_.reset();
    }
    return written;
}

}  // namespace kt730::sessionlog
