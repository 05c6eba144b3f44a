// The --log file: lines appended and flushed one by one, paths that cannot be opened, and a write
// that fails.
#include "log/log_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kt730::sessionlog {
namespace {

namespace fs = std::filesystem;

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "kt730-log-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(LogFile, EachLineIsInTheFileAsSoonAsItIsWritten) {
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const fs::path path = folder.path() / "session.log";
    {
        std::ofstream earlier(path);
        earlier << "an earlier session\n";
    }
    LogFile file(path.string());
    ASSERT_TRUE(file.isOpen()) << file.error();
    ASSERT_TRUE(file.writeLine("2024-08-20 14:03:07.123 TX 2 bytes: 51 51 |QQ|"));
    // Read back while the file is still open: the line is not waiting in a buffer.
    EXPECT_EQ(contents(path),
              "an earlier session\n2024-08-20 14:03:07.123 TX 2 bytes: 51 51 |QQ|\n");
    ASSERT_TRUE(file.writeLine("2024-08-20 14:03:07.456 -- port closed"));
    EXPECT_EQ(contents(path),
              "an earlier session\n2024-08-20 14:03:07.123 TX 2 bytes: 51 51 |QQ|\n"
              "2024-08-20 14:03:07.456 -- port closed\n");
}

TEST(LogFile, PathsThatCannotBeOpenedSayWhy) {
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const fs::path readOnly = folder.path() / "read-only";
    fs::create_directory(readOnly);
    ::chmod(readOnly.c_str(), S_IRUSR | S_IXUSR);
    struct Case {
        std::string path;
        std::string error;
    };
    const Case cases[] = {
        {"", "no file name given"},
        {(folder.path() / "no-such-folder" / "session.log").string(), "No such file or directory"},
        {folder.path().string(), "Is a directory"},
        {(readOnly / "session.log").string(), ::geteuid() == 0 ? "" : "Permission denied"},
    };
    for (const Case& c : cases) {
        if (c.error.empty()) continue;  // root writes anywhere
        LogFile file(c.path);
        EXPECT_FALSE(file.isOpen()) << c.path;
        EXPECT_EQ(file.error(), c.error) << c.path;
        EXPECT_FALSE(file.writeLine("nothing")) << c.path;
    }
    ::chmod(readOnly.c_str(), S_IRWXU);
}

TEST(LogFile, FailedWriteIsReportedAndEndsTheWriting) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    LogFile file("/dev/full");  // opens, but every write finds the device full
    ASSERT_TRUE(file.isOpen()) << file.error();
    EXPECT_FALSE(file.writeLine("2024-08-20 14:03:07.123 -- port closed"));
    EXPECT_EQ(file.error(), "No space left on device");
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(file.writeLine("later"));
}

}  // namespace
}  // namespace kt730::sessionlog
