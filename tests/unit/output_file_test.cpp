// Writing an output file so that it is never lost: a full disk, a failing sync, close or rename
// leave the old file whole and no temporary file behind; a device or FIFO is written where it
// stands and never replaced.
#include "link/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kt730 {
namespace {

namespace fs = std::filesystem;

// Makes a fresh folder under the system's temporary directory with mkdtemp and removes it, with
// everything inside, when the object is destroyed. If mkdtemp fails the path stays empty, which is
// why every test asserts it is not empty before using it.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "kt730-output-test-XXXXXX").string();
        // mkdtemp rewrites the six X characters in place, so the pattern has to be a mutable
        // string passed through data().
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        // remove_all is given an error_code so a failed cleanup reports into it instead of
        // throwing out of a destructor.
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    // Lists the bare names in the folder. The tests compare the result to a single name or to an
    // empty list, so directory order never matters, and any leftover temporary file would show up
    // as an extra name.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(path_)) {
            out.push_back(entry.path().filename().string());
        }
        return out;
    }

  private:
    fs::path path_;
};

// Reads the whole file as bytes. A file that cannot be opened gives an empty string rather than an
// error.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Writes the text as bytes over anything already at the path. It lays down the old contents that a
// test expects to survive.
void put(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The system's calls with one of them failing as a disk would make it fail.
enum class Fault { WriteFull, WriteNothing, Sync, Close, Rename };

// Starts from the real system calls and swaps in a failing version of exactly one of them, so
// every step before the fault really happens on disk.
FileCalls failing(Fault fault) {
    FileCalls calls = systemFileCalls();
    switch (fault) {
        case Fault::WriteFull:
            // The first few bytes go out, then the disk is full: a cut file if it were kept.
            calls.write = [written = std::size_t{0}](int fd, const void* data,
                                                     std::size_t size) mutable -> long {
                if (written >= 5) {
                    errno = ENOSPC;
                    return -1;
                }
                const std::size_t now = std::min<std::size_t>(size, 5 - written);
                written += now;
                return ::write(fd, data, now);
            };
            break;
        case Fault::WriteNothing:
            // Returning 0 without setting errno models a write that makes no progress. The cases
            // below expect it to be reported as "No space left on device" too.
            calls.write = [](int, const void*, std::size_t) -> long { return 0; };
            break;
        case Fault::Sync:
            calls.fsync = [](int) {
                errno = EIO;
                return -1;
            };
            break;
        case Fault::Close:
            // The descriptor is really closed before the failure is reported, so the test leaks
            // nothing and only the reported error is left for the code to handle.
            calls.close = [](int fd) {
                ::close(fd);
                errno = EIO;  // as a network file system reports a write it could not make
                return -1;
            };
            break;
        case Fault::Rename:
            calls.rename = [](const char*, const char*) {
                errno = EACCES;
                return -1;
            };
            break;
    }
    return calls;
}

struct FaultCase {
    const char* name;
    Fault fault;
    const char* message;  // what the message says after "cannot write <path>: "
};

// Value-parameterized, so both tests below run once for each fault listed in
// INSTANTIATE_TEST_SUITE_P.
class OutputFileFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(OutputFileFaults, TheOldFileStaysWholeAndNoTemporaryFileIsLeft) {
    const FaultCase& c = GetParam();
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const fs::path path = folder.path() / "module.json";
    put(path, "the old configuration\n");

    // The new text is longer than five bytes, so the WriteFull fault cuts it part way. That is the
    // case where keeping the file would leave it truncated.
    const auto error = writeWholeFile(path.string(), "the new configuration, longer than five\n",
                                      failing(c.fault));
    ASSERT_TRUE(error.has_value());
    // The message gives the cause after "cannot write <path>: " and then states that the old file
    // is unchanged.
    EXPECT_EQ(*error, "cannot write " + path.string() + ": " + c.message + "; " + path.string() +
                          " is as it was");
    EXPECT_EQ(contents(path), "the old configuration\n");
    // Only the original name is left, so the temporary file written before the fault has been
    // removed.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"module.json"});
}

// The same faults, with no file at the name beforehand.
TEST_P(OutputFileFaults, ANewNameIsNotMade) {
    const FaultCase& c = GetParam();
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const fs::path path = folder.path() / "new.json";

    const auto error = writeWholeFile(path.string(), "the new configuration, longer than five\n",
                                      failing(c.fault));
    ASSERT_TRUE(error.has_value());
    // With no old file, the message ends with "no file was made" instead, and the folder must be
    // empty.
    EXPECT_EQ(*error, "cannot write " + path.string() + ": " + c.message + "; no file was made");
    EXPECT_TRUE(folder.names().empty());
}

// The last argument names each instance after its case, giving test names ending in /full, /sync
// and so on.
INSTANTIATE_TEST_SUITE_P(
    EachFault, OutputFileFaults,
    testing::Values(FaultCase{"full", Fault::WriteFull, "No space left on device"},
                    FaultCase{"nothing_written", Fault::WriteNothing, "No space left on device"},
                    FaultCase{"sync", Fault::Sync, "the sync to disk failed: Input/output error"},
                    FaultCase{"close", Fault::Close, "closing it failed: Input/output error"},
                    FaultCase{"rename", Fault::Rename,
                              "renaming the new file onto it failed: Permission denied"}),
    [](const testing::TestParamInfo<FaultCase>& c) { return std::string(c.param.name); });

// Writing through a symbolic link replaces the file it points to. The link stays a link, and the
// target keeps its mode of 0640.
TEST(OutputFile, ReplacesAFileWithItsPermissionsAndFollowsALink) {
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const fs::path path = folder.path() / "module.json";
    put(path, "old\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const fs::path link = folder.path() / "latest.json";
    fs::create_symlink(path, link);

    // nullopt means success; a failure comes back as its message text.
    ASSERT_EQ(writeWholeFile(link.string(), "new\n"), std::nullopt);
    EXPECT_EQ(contents(path), "new\n");
    EXPECT_TRUE(fs::is_symlink(link));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Two names remain, the target and the link, so no temporary file is left behind.
    EXPECT_EQ(folder.names().size(), 2u);
}

// With umask 022 the new file is expected to get mode 0644. The old mask is restored straight
// after the write so other tests are not affected.
TEST(OutputFile, ANewFileGetsWhatTheUmaskAllows) {
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const fs::path path = folder.path() / "new.json";
    // umask returns the previous mask, which is kept here so it can be put back.
    const mode_t mask = ::umask(022);
    const auto error = writeWholeFile(path.string(), "new\n");
    ::umask(mask);
    ASSERT_EQ(error, std::nullopt);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(contents(path), "new\n");
}

// A growing record replaces the old file with its first part and goes on appending there.
TEST(OutputFile, APublishedFileTakesTheNameAndGrowsInPlace) {
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const fs::path path = folder.path() / "trend.csv";
    put(path, "an old record\n");
    // The order is open, write, publish, then more writes and finish. Until publish, the written
    // text stays hidden and the old contents remain under the name.
    OutputFile file;
    ASSERT_EQ(file.open(path.string()), std::nullopt);
    // An existing regular file is of kind Replaced: the new text is written elsewhere and takes
    // the name at publish.
    EXPECT_EQ(file.kind(), OutputKind::Replaced);
    ASSERT_EQ(file.write("header\nround 1\n"), std::nullopt);
    EXPECT_EQ(contents(path), "an old record\n");  // nothing replaced before the publish
    ASSERT_EQ(file.publish(), std::nullopt);
    EXPECT_EQ(contents(path), "header\nround 1\n");
    // After publish, later writes go onto the end of the file that now holds the name.
    ASSERT_EQ(file.write("round 2\n"), std::nullopt);
    ASSERT_EQ(file.finish(), std::nullopt);
    EXPECT_EQ(contents(path), "header\nround 1\nround 2\n");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"trend.csv"});
}

// A full disk in the middle of a line leaves the lines before it, not part of that line.
TEST(OutputFile, APublishedFileThatCannotGrowKeepsItsWholeLines) {
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const fs::path path = folder.path() / "trend.csv";
    // With the WriteFull fault only five bytes in total reach the disk. "abc\n" takes four, so one
    // byte of "defgh\n" would fit.
    OutputFile file(failing(Fault::WriteFull));  // five bytes fit
    ASSERT_EQ(file.open(path.string()), std::nullopt);
    ASSERT_EQ(file.write("abc\n"), std::nullopt);
    ASSERT_EQ(file.publish(), std::nullopt);
    EXPECT_EQ(file.write("defgh\n"), "cannot write " + path.string() + ": No space left on device");
    // The file still reads "abc\n", so the one byte of the cut line that did fit is not left in
    // it.
    EXPECT_EQ(contents(path), "abc\n");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"trend.csv"});
}

// The inner scope destroys the OutputFile without calling publish or finish. Afterwards the old
// record and its single name must survive.
TEST(OutputFile, AnOutputNeverFinishedLeavesTheOldFile) {
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const fs::path path = folder.path() / "trend.csv";
    put(path, "an old record\n");
    {
        OutputFile file;
        ASSERT_EQ(file.open(path.string()), std::nullopt);
        ASSERT_EQ(file.write("header\n"), std::nullopt);
    }
    EXPECT_EQ(contents(path), "an old record\n");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"trend.csv"});
}

TEST(OutputFile, AFifoIsWrittenWhereItStands) {
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const fs::path path = folder.path() / "pipe";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // The reader is opened non-blocking so that opening it does not wait for a writer; the write
    // then has a reader to go to.
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(writeWholeFile(path.string(), "through the pipe\n"), std::nullopt);
    char buffer[64] = {};
    // 17 is the length of "through the pipe\n". The path is still a FIFO afterwards, not a regular
    // file put in its place.
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 17);
    EXPECT_EQ(std::string(buffer), "through the pipe\n");
    ::close(reader);
    EXPECT_TRUE(fs::is_fifo(path));
}

// From the window a FIFO that no program reads from is refused at once rather than waited for
// (which would freeze the window); one with a reader is written as from the command line.
TEST(OutputFile, TheWindowNeverWaitsForAFifosReader) {
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const fs::path path = folder.path() / "pipe";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // With FifoReader::Required and no reader, both writeWholeFile and OutputFile::open return an
    // error at once, and the file stays unopened.
    EXPECT_EQ(writeWholeFile(path.string(), "nobody reads\n", FifoReader::Required),
              "cannot write " + path.string() + ": it is a FIFO that no program reads from");
    OutputFile file;
    EXPECT_NE(file.open(path.string(), FifoReader::Required), std::nullopt);
    EXPECT_FALSE(file.isOpen());

    // Once a non-blocking reader holds the FIFO open, the same Required call succeeds and the 13
    // bytes of "read at last\n" arrive.
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(writeWholeFile(path.string(), "read at last\n", FifoReader::Required), std::nullopt);
    char buffer[64] = {};
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 13);
    EXPECT_EQ(std::string(buffer), "read at last\n");
    ::close(reader);
    EXPECT_TRUE(fs::is_fifo(path));
}

// A device node is the reader: it is written, never replaced by a regular file (which would
// happen to /dev/null for the superuser if it were renamed over).
TEST(OutputFile, ADeviceIsWrittenInPlaceAndItsErrorsAreSeen) {
    ASSERT_EQ(writeWholeFile("/dev/null", "discarded\n"), std::nullopt);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // Skipped where /dev/full does not exist. Every write to that device fails with ENOSPC, which
    // shows how an in-place write reports its error.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    OutputFile file;
    ASSERT_EQ(file.open("/dev/full"), std::nullopt);
    // A device is of kind InPlace, so its write error comes back from write itself, with no
    // publish step.
    EXPECT_EQ(file.kind(), OutputKind::InPlace);
    EXPECT_EQ(file.write("anything\n"), "cannot write /dev/full: No space left on device");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// Each of these is refused before any file is made: a path that is a folder, a missing parent
// folder, and an empty name.
TEST(OutputFile, WhatCannotBeWrittenIsRefusedAtOnce) {
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    EXPECT_EQ(writeWholeFile(folder.path().string(), "x"),
              "cannot write " + folder.path().string() + ": it is a folder");
    const fs::path missing = folder.path() / "no-such-folder" / "a.json";
    EXPECT_EQ(writeWholeFile(missing.string(), "x"),
              "cannot write " + missing.string() + ": cannot make a file in " +
                  missing.parent_path().string() + ": No such file or directory; no file was made");
    // With an empty name there is no path to report, so the colon comes straight after "cannot
    // write".
    EXPECT_EQ(writeWholeFile("", "x"), "cannot write: no file name given");
}

}  // namespace
}  // namespace kt730
