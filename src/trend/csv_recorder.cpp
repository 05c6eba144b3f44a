/*
 * Turns trend rounds into CSV text. Free functions build each piece: quoted fields, RFC 3339
 * stamps at the local offset, column titles, the header and the rows. CsvRecorder joins them and
 * hands each finished line to its sink. writeHeader must come first: it stores the series list and
 * whether a Differs column exists, and every later row reuses both so that rows and header have
 * the same columns. The offset is worked out again for each round, so rows after a daylight-saving
 * change carry the new offset.
 */
#include "trend/csv_recorder.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

namespace kt730::trend {

namespace {

constexpr std::string_view kLineEnd = "\r\n";  // RFC 4180 ends every line with CR LF
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr int kSecondsPerMinute = 60;
constexpr int kMinutesPerHour = 60;

// Days since 1970-01-01 of a civil date, and back (the proleptic Gregorian calendar).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Counting the year from March moves February, and its leap day, to the end of the year, so
    // January and February count in the year before.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // The day within that March-based year: March 1 gives (153*0+2)/5 + 1 - 1 = 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month, day;
};

Civil civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // Adding (m <= 2) moves January and February back into the calendar year that the March-based
    // count had left one behind.
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    // Rounds toward negative infinity, which / does not: floorDiv(-1500, 1000) is -1 - 1 = -2, so
    // instants before 1970 still get a millisecond and a time of day that are not negative.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

void appendNumber(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "Inf" : "-Inf";
        return;
    }
    char buffer[64];
    std::to_chars_result r{};
    // A float widened to double passes this round trip, so 0.1f prints as "0.1" and not as the
    // double's seventeen digits.
    const auto narrow = static_cast<float>(value);
    if (static_cast<double>(narrow) == value) {
        // A value the instrument or the module sent as a float: its shortest exact text.
        r = std::to_chars(buffer, buffer + sizeof buffer, narrow);
    } else {
        // A whole number of the unsigned formats, which a float cannot hold exactly.
        r = std::to_chars(buffer, buffer + sizeof buffer, value);
    }
    out.append(buffer, r.ptr);
}

}  // namespace

std::string csvField(std::string_view text) {
    // Example: a"b becomes "a""b", with its own quotes.
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string rfc3339(std::chrono::system_clock::time_point at, int offsetSeconds) {
    const std::int64_t millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count() +
        static_cast<std::int64_t>(offsetSeconds) * 1000;
    // The offset is already in millis, so the date and the clock come out as local wall time:
    // 1234567 ms gives second 1234 and millisecond 567.
    const std::int64_t seconds = floorDiv(millis, 1000);
    const std::int64_t days = floorDiv(seconds, kSecondsPerDay);
    const std::int64_t ofDay = seconds - days * kSecondsPerDay;
    const Civil date = civilFromDays(days);
    // The sign is written on its own, so -5400 gives 90 minutes and "-01:30".
    const int offsetMinutes = std::abs(offsetSeconds) / kSecondsPerMinute;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02d:%02d:%02d.%03d%c%02d:%02d",
                  static_cast<long long>(date.year), date.month, date.day,
                  static_cast<int>(ofDay / 3600), static_cast<int>(ofDay / 60 % 60),
                  static_cast<int>(ofDay % 60), static_cast<int>(millis - seconds * 1000),
                  offsetSeconds < 0 ? '-' : '+', offsetMinutes / kMinutesPerHour,
                  offsetMinutes % kMinutesPerHour);
    return buffer;
}

int localOffsetSeconds(std::chrono::system_clock::time_point at) {
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    // The local calendar time read as if it were UTC, less the real instant.
    const std::int64_t asUtc =
        daysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                      static_cast<unsigned>(local.tm_mday)) *
            kSecondsPerDay +
        local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    // tm_year counts from 1900 and tm_mon from 0, hence the corrections. A local 01:00 at 00:00
    // UTC gives 3600.
    return static_cast<int>(asUtc - static_cast<std::int64_t>(t));
}

std::string seriesTitle(const SeriesInfo& series) {
    std::string title(variableName(series.variable));
    if (!series.unit.empty()) title += " [" + series.unit + "]";
    title += " (" + std::string(sourceName(series.source)) + ")";
    return title;
}

bool hasBothSources(const std::vector<SeriesInfo>& series) {
    bool hart = false;
    bool modbus = false;
    for (const SeriesInfo& s : series) {
        (s.source == Source::Hart ? hart : modbus) = true;
    }
    return hart && modbus;
}

std::string csvHeader(const std::vector<SeriesInfo>& series) {
    std::string line = "Time";
    for (const SeriesInfo& s : series) line += "," + csvField(seriesTitle(s));
    if (hasBothSources(series)) line += ",Differs";
    line += kLineEnd;
    return line;
}

std::string csvRow(const Round& round, const std::vector<SeriesInfo>& series, bool withDiffers,
                   int offsetSeconds) {
    std::string line = rfc3339(round.at, offsetSeconds);
    for (std::size_t k = 0; k < series.size(); ++k) {
        line += ',';
        // A missing or failed value leaves its cell empty, but the comma stays so the columns line
        // up. Values beyond the series list are not written.
        if (k < round.values.size() && round.values[k]) appendNumber(line, *round.values[k]);
    }
    if (withDiffers) {
        std::string marks;
        // differs is indexed by Variable, and entries past kVariableCount are ignored.
        for (std::size_t v = 0; v < round.differs.size() && v < kVariableCount; ++v) {
            if (!round.differs[v]) continue;
            if (!marks.empty()) marks += ' ';
            marks += variableName(static_cast<Variable>(v));
        }
        line += "," + csvField(marks);
    }
    line += kLineEnd;
    return line;
}

CsvRecorder::CsvRecorder(LineSink sink) : sink_(std::move(sink)) {}

bool CsvRecorder::writeHeader(const std::vector<SeriesInfo>& series) {
    // A later call keeps the first series list, so the rows always match the first header.
    if (headerWritten_) return true;
    series_ = series;
    withDiffers_ = hasBothSources(series);
    // The flag is set before the write, so rounds are accepted even when the header's write
    // failed.
    headerWritten_ = true;
    return writeLine(csvHeader(series_));
}

bool CsvRecorder::writeRound(const Round& round) {
    if (!headerWritten_) {
        error_ = "a row before the header";
        return false;
    }
    // rows_ counts only the lines the sink accepted.
    if (!writeLine(csvRow(round, series_, withDiffers_, localOffsetSeconds(round.at)))) {
        return false;
    }
    ++rows_;
    return true;
}

bool CsvRecorder::writeLine(const std::string& line) {
    // The sink gives a message on failure and nothing on success.
    if (auto error = sink_(line)) {
        error_ = std::move(*error);
        return false;
    }
    return true;
}

}  // namespace kt730::trend
