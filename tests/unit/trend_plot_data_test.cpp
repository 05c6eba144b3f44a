// The trend's values as held and as thinned for drawing: each pixel column gives its least and
// greatest value in the order they came, a gap or a pause breaks the line, a marked value gives a
// mark.
#include "trend/trend_plot_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kt730::trend {
namespace {

constexpr double kGap = std::numeric_limits<double>::quiet_NaN();

// One series, a round per second from t = 100.
TrendPlotData oneSeries(const std::vector<double>& values, const std::vector<int>& marked = {}) {
    TrendPlotData data(1);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint8_t mark = 0;
        for (int m : marked) {
            if (static_cast<std::size_t>(m) == i) mark = 1;
        }
        const double v[] = {values[i]};
        const std::uint8_t f[] = {mark};
        EXPECT_TRUE(data.append(100.0 + static_cast<double>(i), v, f));
    }
    return data;
}

struct Point {
    double t;
    double v;  // NaN: a break
};

void expectPoints(const std::vector<PlotPoint>& got, const std::vector<Point>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].t, want[i].t) << "point " << i;
        if (std::isnan(want[i].v)) {
            EXPECT_TRUE(std::isnan(got[i].v)) << "point " << i << " is no break";
        } else {
            EXPECT_EQ(got[i].v, want[i].v) << "point " << i;
        }
    }
}

struct ThinCase {
    const char* what;
    std::vector<double> values;  // at t = 100, 101, ...
    std::vector<int> marked;
    double t0, t1;
    int columns;
    std::vector<Point> points;
    std::vector<Point> marks;
};

class Thinning : public ::testing::TestWithParam<ThinCase> {};

TEST_P(Thinning, GivesEachColumnsExtremesBreaksAndMarks) {
    const ThinCase& c = GetParam();
    const TrendPlotData data = oneSeries(c.values, c.marked);
    std::vector<PlotPoint> points;
    std::vector<PlotPoint> marks;
    data.decimate(0, c.t0, c.t1, c.columns, points, marks);
    expectPoints(points, c.points);
    expectPoints(marks, c.marks);
}

INSTANTIATE_TEST_SUITE_P(
    TrendPlotData, Thinning,
    ::testing::Values(
        // Fewer rounds than columns: every round as it is, and the rounds on either side of the
        // range so that the line runs on to the edges.
        ThinCase{"sparse",
                 {1, 2, 3, 4, 5},
                 {},
                 100.5,
                 103.5,
                 100,
                 {{100, 1}, {101, 2}, {102, 3}, {103, 4}, {104, 5}},
                 {}},
        // Four rounds a column: the least and the greatest, in the order they came.
        ThinCase{"dense",
                 {5, 9, 1, 6, 2, 2, 8, 0},
                 {},
                 100,
                 108,
                 2,
                 {{101, 9}, {102, 1}, {106, 8}, {107, 0}},
                 {}},
        // A column whose values are all the same gives one point.
        ThinCase{"flat", {3, 3, 3, 3}, {}, 100, 104, 1, {{100, 3}}, {}},
        // A gap in a column breaks the line after the column's points; a column of gaps only
        // breaks it.
        ThinCase{"gaps",
                 {1, kGap, 4, 2, kGap, kGap},
                 {},
                 100,
                 106,
                 3,
                 {{100, 1}, {101, kGap}, {102, 4}, {103, 2}, {105, kGap}},
                 {}},
        // A gap first in a column breaks the line before the column's points: the failed read is
        // not bridged from the column before.
        ThinCase{"gap_first",
                 {1, 2, kGap, 3, 4, 5},
                 {},
                 100,
                 106,
                 3,
                 {{100, 1}, {101, 2}, {102, kGap}, {103, 3}, {104, 4}, {105, 5}},
                 {}},
        // A marked value marks its column once, at the first marked value.
        ThinCase{"marks",
                 {1, 2, 3, 4, 5, 6},
                 {1, 2, 5},
                 100,
                 106,
                 2,
                 {{100, 1}, {102, 3}, {103, 4}, {105, 6}},
                 {{101, 2}, {105, 6}}},
        // Nothing in the range but the rounds either side.
        ThinCase{"between", {1, 2}, {}, 100.2, 100.8, 10, {{100, 1}, {101, 2}}, {}},
        // A range that is empty or backwards, or no columns, gives nothing.
        ThinCase{"backwards", {1, 2, 3}, {}, 102, 100, 10, {}, {}},
        ThinCase{"no_columns", {1, 2, 3}, {}, 100, 102, 0, {}, {}}),
    [](const ::testing::TestParamInfo<ThinCase>& param) { return std::string(param.param.what); });

// Rounds 100..102, then a pause, then rounds 103..105: the line breaks before round 103 however
// the rounds fall into columns, also when 103 is just outside the range on either side.
TEST(TrendPlotData, APauseBreaksTheLine) {
    TrendPlotData data(1);
    data.breakLine();  // nothing held yet: nothing to break from
    for (int i = 0; i < 6; ++i) {
        if (i == 3) data.breakLine();
        const double v[] = {1.0 + i};
        ASSERT_TRUE(data.append(100.0 + i, v));
    }
    EXPECT_FALSE(data.startsLine(0));
    EXPECT_TRUE(data.startsLine(3));
    EXPECT_FALSE(data.startsLine(4));
    struct Case {
        const char* what;
        double t0, t1;
        int columns;
        std::vector<Point> points;
    };
    const Case cases[] = {
        {"a round a column",
         100,
         106,
         100,
         {{100, 1}, {101, 2}, {102, 3}, {103, kGap}, {103, 4}, {104, 5}, {105, 6}}},
        {"three a column", 100, 106, 2, {{100, 1}, {102, 3}, {103, kGap}, {103, 4}, {105, 6}}},
        {"all in one column", 100, 106, 1, {{100, 1}, {102, 3}, {103, kGap}, {103, 4}, {105, 6}}},
        {"from the new line on",
         102.5,
         106,
         100,
         {{102, 3}, {103, kGap}, {103, 4}, {104, 5}, {105, 6}}},
        {"up to the pause", 100, 102.5, 100, {{100, 1}, {101, 2}, {102, 3}, {103, kGap}, {103, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<PlotPoint> points;
        std::vector<PlotPoint> marks;
        data.decimate(0, c.t0, c.t1, c.columns, points, marks);
        expectPoints(points, c.points);
    }
    data.clear();
    const double v[] = {1};
    ASSERT_TRUE(data.append(0, v));
    EXPECT_FALSE(data.startsLine(0));
}

TEST(TrendPlotData, RefusesARoundThatDoesNotFitAndKeepsWhatItHas) {
    TrendPlotData data(2);
    const double two[] = {1, 2};
    const double one[] = {1};
    const std::uint8_t oneMark[] = {1};
    ASSERT_TRUE(data.append(10, two));
    EXPECT_FALSE(data.append(11, one));           // too few values
    EXPECT_FALSE(data.append(11, two, oneMark));  // marks for one series of two
    EXPECT_FALSE(data.append(9.5, two));          // before the last round
    EXPECT_FALSE(data.append(kGap, two));         // no time
    EXPECT_FALSE(data.append(std::numeric_limits<double>::infinity(), two));
    EXPECT_EQ(data.size(), 1u);
    EXPECT_TRUE(data.append(10, two));  // the same time again is a round of its own
    EXPECT_EQ(data.size(), 2u);
    std::vector<PlotPoint> points;
    std::vector<PlotPoint> marks;
    data.decimate(5, 0, 20, 10, points, marks);  // no such series
    EXPECT_TRUE(points.empty());
}

TEST(TrendPlotData, ValueRangeSkipsGapsAndRoundNearFindsTheClosest) {
    TrendPlotData data(2);
    const double rounds[][2] = {{3, kGap}, {kGap, -2}, {7, 1}, {kGap, kGap}};
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(data.append(100 + i, rounds[i]));
    const std::size_t both[] = {0, 1};
    const std::size_t first[] = {0};
    const auto all = data.valueRange(both, 100, 103);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->low, -2);
    EXPECT_EQ(all->high, 7);
    const auto some = data.valueRange(first, 100, 101);
    ASSERT_TRUE(some);
    EXPECT_EQ(some->low, 3);
    EXPECT_EQ(some->high, 3);
    EXPECT_FALSE(data.valueRange(both, 103, 103));  // gaps only
    EXPECT_FALSE(data.valueRange(both, 200, 300));  // nothing there

    EXPECT_EQ(data.roundNear(0), 0u);
    EXPECT_EQ(data.roundNear(101.4), 1u);
    EXPECT_EQ(data.roundNear(101.6), 2u);
    EXPECT_EQ(data.roundNear(1e12), 3u);
    EXPECT_FALSE(TrendPlotData(2).roundNear(100));
}

TEST(TrendPlotData, ClearGivesTheMemoryBack) {
    TrendPlotData data(3);
    const double v[] = {1, 2, 3};
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(data.append(i, v));
    EXPECT_GE(data.heldBytes(), 1000u * 4 * sizeof(double));
    data.clear();
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(data.seriesCount(), 3u);
    EXPECT_EQ(data.heldBytes(), 0u);
    ASSERT_TRUE(data.append(0, v));  // and takes rounds again from any time
}

}  // namespace
}  // namespace kt730::trend
