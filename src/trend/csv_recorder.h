#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trend/trend_series.h"

namespace kt730::trend {

// One CSV field as RFC 4180 writes it: as it stands, or in double quotes (each quote doubled)
// when it holds a comma, a quote, a carriage return or a line feed.
std::string csvField(std::string_view text);

// `at` as an RFC 3339 time with milliseconds at `offsetSeconds` east of UTC:
// "2026-12-13T04:05:06.123+01:00" ("Z" is never used: the offset is always written out).
std::string rfc3339(std::chrono::system_clock::time_point at, int offsetSeconds);
// The local time zone's offset east of UTC at `at`, in seconds.
int localOffsetSeconds(std::chrono::system_clock::time_point at);

// The column title of a series: "PV [m3/h] (HART)", or "PV (Modbus)" while its unit is unknown.
std::string seriesTitle(const SeriesInfo& series);

// The header line: "Time", one title per series, and "Differs" when the series hold both
// sources. Ends in CR LF, as every line.
std::string csvHeader(const std::vector<SeriesInfo>& series);

// One round's line: the time, one value per series ('.' for the decimal point, the shortest text
// that reads back as the same float, or double where a whole number needs it; "NaN", "Inf" and
// "-Inf" as such; a failed read an empty cell), and, when
// `withDiffers`, the variables whose sources differ, blank-separated ("PV TV"; empty when none).
std::string csvRow(const Round& round, const std::vector<SeriesInfo>& series, bool withDiffers,
                   int offsetSeconds);

// Whether a series list holds both sources, which gives the difference column.
bool hasBothSources(const std::vector<SeriesInfo>& series);

// Records a trend as CSV: one header, then one line per round, each line handed on whole at once,
// so a run that is killed leaves whole lines only. Time stamps are local time.
class CsvRecorder {
  public:
    // Takes one whole line; gives the message when it could not be written.
    using LineSink = std::function<std::optional<std::string>(std::string_view line)>;

    // The sink is an OutputFile's write, so that the file is never lost (link/output_file.h).
    explicit CsvRecorder(LineSink sink);
    CsvRecorder(const CsvRecorder&) = delete;
    CsvRecorder& operator=(const CsvRecorder&) = delete;

    // Writes the header for `series` (once; later calls change nothing and give true).
    bool writeHeader(const std::vector<SeriesInfo>& series);
    // Writes one round's line (after the header). False when the write failed; error() says why.
    bool writeRound(const Round& round);

    int rowsWritten() const { return rows_; }
    const std::string& error() const { return error_; }

  private:
    bool writeLine(const std::string& line);

    LineSink sink_;
    std::vector<SeriesInfo> series_;
    bool headerWritten_ = false;
    bool withDiffers_ = false;
    int rows_ = 0;
    std::string error_;
};

}  // namespace kt730::trend
