// The trend's CSV: fields escaped as RFC 4180 has it, RFC 3339 local times, the header's units,
// empty cells for failed reads, the difference column, and whole lines only after a kill.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "link/output_file.h"
#include "trend/csv_recorder.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kt730::trend {
namespace {

using namespace std::chrono;

TEST(TrendCsv, FieldsAreQuotedOnlyWhereRfc4180AsksIt) {
    struct Case {
        const char* text;
        const char* field;
    };
    const Case cases[] = {
        {"PV [m3/h] (HART)", "PV [m3/h] (HART)"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {"\"", "\"\"\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(csvField(c.text), c.field) << c.text;
}

system_clock::time_point utc(int y, unsigned m, unsigned d, int h, int min, int s, int ms) {
    const auto days = sys_days{year{y} / month{m} / day{d}};
    return system_clock::time_point(days + hours{h} + minutes{min} + seconds{s} + milliseconds{ms});
}

TEST(TrendCsv, Rfc3339LocalTimes) {
    struct Case {
        system_clock::time_point at;
        int offset;
        const char* text;
    };
    const Case cases[] = {
        {utc(2026, 12, 13, 3, 5, 6, 123), 3600, "2026-12-13T04:05:06.123+01:00"},
        {utc(2026, 12, 13, 3, 5, 6, 7), 0, "2026-12-13T03:05:06.007+00:00"},
        // The offset moves the date back over midnight and the year's end.
        {utc(2027, 1, 1, 2, 0, 0, 999), -5 * 3600 - 1800, "2026-12-31T20:30:00.999-05:30"},
        {utc(2028, 2, 29, 23, 59, 59, 0), 13 * 3600 + 2700, "2028-03-01T13:44:59.000+13:45"},
        {utc(1969, 12, 31, 23, 59, 59, 500), 0, "1969-12-31T23:59:59.500+00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(rfc3339(c.at, c.offset), c.text);
}

#ifndef _WIN32
TEST(TrendCsv, LocalOffsetFollowsTheTimeZonesRules) {
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
    EXPECT_EQ(localOffsetSeconds(utc(2026, 12, 13, 12, 0, 0, 0)), 3600);
    EXPECT_EQ(localOffsetSeconds(utc(2026, 7, 1, 12, 0, 0, 0)), 7200);
    ::setenv("TZ", "<-0330>3:30", 1);
    ::tzset();
    EXPECT_EQ(localOffsetSeconds(utc(2026, 7, 1, 12, 0, 0, 0)), -12600);
    if (before) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}
#endif

const std::vector<SeriesInfo> kBoth = {
    {Variable::Current, Source::Hart, "mA"}, {Variable::Current, Source::Modbus, "mA"},
    {Variable::PV, Source::Hart, "m3/h"},    {Variable::PV, Source::Modbus, "m3/h*3600"},
    {Variable::TV, Source::Hart, "°C"},      {Variable::TV, Source::Modbus, ""},
};

TEST(TrendCsv, HeaderNamesEachSeriesWithItsUnit) {
    EXPECT_EQ(csvHeader(kBoth),
              "Time,Current [mA] (HART),Current [mA] (Modbus),PV [m3/h] (HART),"
              "PV [m3/h*3600] (Modbus),TV [°C] (HART),TV (Modbus),Differs\r\n");
    // One source: no difference column.
    EXPECT_EQ(csvHeader({{Variable::QV, Source::Modbus, "%"}}), "Time,QV [%] (Modbus)\r\n");
    // A unit that holds a comma is quoted in the header.
    EXPECT_EQ(csvHeader({{Variable::SV, Source::Hart, "a,b"}}), "Time,\"SV [a,b] (HART)\"\r\n");
}

TEST(TrendCsv, RowsHaveEmptyCellsForFailedReadsAndTheDifferences) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const auto at = utc(2026, 12, 13, 3, 5, 6, 123);
    struct Case {
        std::vector<std::optional<double>> values;
        std::vector<bool> differs;
        const char* line;
    };
    const Case cases[] = {
        {{12.0, 12.0, 12.5, 45000.0, 21.0, 21.0},
         {false, false, false, false, false},
         "2026-12-13T04:05:06.123+01:00,12,12,12.5,45000,21,21,\r\n"},
        // A failed HART read: its cells empty, Modbus stands.
        {{std::nullopt, 12.0, std::nullopt, 45000.0, std::nullopt, 21.0},
         {false, false, false, false, false},
         "2026-12-13T04:05:06.123+01:00,,12,,45000,,21,\r\n"},
        // Floats at their shortest exact text, the decimal point a point; two variables differ.
        {{12.345678f, 0.1f, 1e-7f, 4294967295.0, nan, -inf},
         {true, false, false, true, false},
         "2026-12-13T04:05:06.123+01:00,12.345678,0.1,1e-07,4294967295,NaN,-Inf,Current TV\r\n"},
        // Fewer values than series (a round cut short): the rest are empty.
        {{1.0}, {}, "2026-12-13T04:05:06.123+01:00,1,,,,,,\r\n"},
    };
    for (const Case& c : cases) {
        Round round;
        round.at = at;
        round.values = c.values;
        round.differs = c.differs;
        EXPECT_EQ(csvRow(round, kBoth, true, 3600), c.line);
    }
}

#ifndef _WIN32
// A process that records rows as fast as it can is killed outright mid-run (SIGKILL, which no
// program can catch): every row before the last is whole, each with every field. The kernel may
// stop the write of the last row at a page boundary when the kill lands during it, so that row
// may end early, never in the middle of an earlier one. (Ctrl+C, SIGTERM and SIGHUP are caught:
// the trend ends after its round and the file ends with a whole row, see the command's test.)
TEST(TrendCsv, AKilledRecordingKeepsEveryRowBeforeItsLast) {
    char path[] = "/tmp/kt730_trend_csv_XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    std::vector<SeriesInfo> series;
    for (int v = 0; v < kVariableCount; ++v) {
        series.push_back({static_cast<Variable>(v), Source::Hart, "unit with a long name"});
        series.push_back({static_cast<Variable>(v), Source::Modbus, "unit with a long name"});
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As the trend records: through OutputFile, its first round putting it in place.
        OutputFile out;
        if (out.open(path)) ::_exit(3);
        CsvRecorder recorder([&out](std::string_view line) { return out.write(line); });
        recorder.writeHeader(series);
        Round round;
        round.differs.assign(kVariableCount, true);
        for (long k = 0;; ++k) {
            round.at = system_clock::now();
            round.values.assign(series.size(), 1.0 / 3.0 + static_cast<double>(k));
            if (!recorder.writeRound(round)) ::_exit(4);
            if (k == 0 && out.publish()) ::_exit(5);
        }
    }
    // Wait until the child has written a good number of rows, then kill it.
    const auto deadline = steady_clock::now() + seconds(20);
    for (;;) {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        if (in && in.tellg() > 200000) break;
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the writer ended by itself";
        ASSERT_LT(steady_clock::now(), deadline);
        std::this_thread::yield();
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    ::unlink(path);
    ASSERT_FALSE(text.empty());
    const std::size_t lastEnd = text.rfind("\r\n");
    ASSERT_NE(lastEnd, std::string::npos) << "not even the header is whole";
    const std::string cut = text.substr(lastEnd + 2);
    EXPECT_LT(std::count(cut.begin(), cut.end(), ','), static_cast<long>(series.size()) + 1)
        << "the text after the last row's end is more than a row: " << cut;
    std::size_t lines = 0;
    for (std::size_t start = 0; start < lastEnd + 2;) {
        const std::size_t end = text.find("\r\n", start);
        const std::string line = text.substr(start, end - start);
        const auto commas = std::count(line.begin(), line.end(), ',');
        ASSERT_EQ(commas, static_cast<long>(series.size()) + 1) << "line " << lines << ": " << line;
        start = end + 2;
        ++lines;
    }
    EXPECT_GT(lines, 100u);
}
#endif

}  // namespace
}  // namespace kt730::trend
