// The trend's difference mark: a Modbus value against the HART values read around it, as the
// module publishes them (scaling, format), with an absolute and a relative tolerance; and which
// HART readings a Modbus value read at a time may come from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "trend/difference.h"

namespace kt730::trend {
namespace {

using namespace std::chrono_literals;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The loop current a float, PV a whole number of m3/h from m3/s (× 3600), SV × 2 with its words
// swapped, TV a float, QV the absolute value.
SlotValues mixedSlot() {
    SlotValues slot;
    slot.formats = {ValueFormat::FloatAbcd, ValueFormat::Uint32Abcd, ValueFormat::FloatCdab,
                    ValueFormat::FloatAbcd, ValueFormat::AbsFloatCdab};
    slot.scaling.variable1Mode = 1;
    slot.scaling.coefficients = {0.001, 2.0, 1.0, 1.0};
    return slot;
}

struct MarkCase {
    const char* name;
    Variable variable;
    std::vector<double> hart;
    double modbus;
    Tolerance tolerance;
    bool differs;
};

void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

constexpr Tolerance kAbsolute{0.01, 0};
constexpr Tolerance kBoth{0.01, 0.001};

const MarkCase kMarkCases[] = {
    // One HART value, the absolute tolerance alone.
    {"same current", Variable::Current, {12.0}, 12.0, kAbsolute, false},
    {"current 0.02 off", Variable::Current, {12.0}, 12.02, kAbsolute, true},
    {"12.6 m3/h published whole", Variable::PV, {0.0035}, 13, kAbsolute, false},
    {"more than one count off", Variable::PV, {0.0035}, 11, kAbsolute, true},
    {"a whole number is never below 0", Variable::PV, {-1.0}, 0, kAbsolute, false},
    {"scaled × 2", Variable::SV, {21.0}, 42.0, kAbsolute, false},
    {"the coefficient not applied", Variable::SV, {21.0}, 21.0, kAbsolute, true},
    {"float rounding of the product", Variable::SV, {0.1}, 0.2, kAbsolute, false},
    {"published as the absolute value", Variable::QV, {-50.0}, 50.0, kAbsolute, false},
    {"the sign kept", Variable::QV, {-50.0}, -50.0, kAbsolute, true},
    {"within 0.01", Variable::TV, {1.5}, 1.505, kAbsolute, false},
    // The relative tolerance: 0.01 + 0.1 % of 1000 is 1.01.
    {"large value, absolute alone", Variable::TV, {1000.0}, 1000.9, kAbsolute, true},
    {"large value, relative too", Variable::TV, {1000.0}, 1000.9, kBoth, false},
    {"large value beyond both", Variable::TV, {1000.0}, 1001.1, kBoth, true},
    {"near 0 the absolute one counts", Variable::TV, {0.0}, 0.009, kBoth, false},
    {"near 0 beyond it", Variable::TV, {0.0}, 0.011, kBoth, true},
    // Between the HART values read around it, or within the tolerance of the nearer end.
    {"between two readings", Variable::TV, {10.0, 11.0}, 10.5, kBoth, false},
    {"in any order", Variable::TV, {11.0, 10.0, 10.5}, 10.2, kBoth, false},
    {"just above the greatest", Variable::TV, {10.0, 11.0}, 11.02, kBoth, false},
    {"beyond the greatest", Variable::TV, {10.0, 11.0}, 11.03, kBoth, true},
    {"beyond the least", Variable::TV, {10.0, 11.0}, 9.97, kBoth, true},
    {"whole numbers between", Variable::PV, {0.001, 0.002}, 8, kBoth, false},  // 3.6 .. 7.2
    {"whole numbers above", Variable::PV, {0.001, 0.002}, 9, kBoth, true},
    {"whole numbers below", Variable::PV, {0.001, 0.002}, 2, kBoth, true},
    {"absolute values through 0", Variable::QV, {-1.0, 2.0}, 0.5, kBoth, false},  // 0 .. 2
    {"absolute values above", Variable::QV, {-1.0, 2.0}, 2.5, kBoth, true},
    {"absolute values of negatives", Variable::QV, {-3.0, -1.0}, 2.0, kBoth, false},  // 1 .. 3
    {"a negative published", Variable::QV, {-3.0, -1.0}, -2.0, kBoth, true},
    // Not a number, infinities.
    {"NaN and NaN", Variable::TV, {kNan}, kNan, kBoth, false},
    {"NaN against a number", Variable::TV, {kNan}, 1.5, kBoth, true},
    {"NaN among numbers", Variable::TV, {kNan, 10.0, 11.0}, 10.5, kBoth, false},
    {"a NaN where none is", Variable::TV, {10.0, 11.0}, kNan, kBoth, true},
    {"equal infinities", Variable::TV, {kInf}, kInf, kBoth, false},
    {"infinity against a number", Variable::TV, {1.0}, kInf, kBoth, true},
    {"no HART value at all", Variable::TV, {}, 1.0, kBoth, true},
};

class Marks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(Marks, AModbusValueAgainstTheHartValuesAroundIt) {
    const MarkCase& c = GetParam();
    EXPECT_EQ(modbusDiffers(c.modbus, c.hart, mixedSlot(), c.variable, c.tolerance), c.differs);
    if (c.hart.size() == 1) {
        EXPECT_EQ(valuesDiffer(c.hart[0], c.modbus, mixedSlot(), c.variable, c.tolerance),
                  c.differs);
    }
}

INSTANTIATE_TEST_SUITE_P(Trend, Marks, ::testing::ValuesIn(kMarkCases),
                         [](const ::testing::TestParamInfo<MarkCase>& param) {
                             std::string name = param.param.name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

std::vector<double> sorted(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values;
}

HartHistory::Values tv(std::optional<double> value) {
    HartHistory::Values values{};
    values[static_cast<std::size_t>(Variable::TV)] = value;
    return values;
}

// Readings at 0, 1, 2, 3 and 3.5 s; a Modbus value read at 3.4 s whose copy may be 2 s old: the
// readings from 1.4 s on, the last before (at 1 s) and the first after the read (3.5 s).
TEST(HartHistory, TheReadingsAModbusValueMayComeFrom) {
    HartHistory history(2000ms);
    history.add(0ms, tv(1));
    history.add(1000ms, tv(2));
    history.add(2000ms, tv(3));
    history.add(3000ms, tv(4));
    history.add(3500ms, tv(5));
    history.add(4000ms, tv(6));
    std::vector<double> values;
    history.around(3400ms, Variable::TV, values);
    EXPECT_EQ(sorted(values), (std::vector<double>{2, 3, 4, 5}));

    // Forgetting keeps the last reading before the span.
    history.forgetBefore(3400ms);
    EXPECT_EQ(history.size(), 5u);
    history.around(3400ms, Variable::TV, values);
    EXPECT_EQ(sorted(values), (std::vector<double>{2, 3, 4, 5}));

    // A copy no older than the read: the reading before it and the one after.
    history.setAge(0ms);
    history.around(3400ms, Variable::TV, values);
    EXPECT_EQ(sorted(values), (std::vector<double>{4, 5}));

    // Another variable has no values here.
    history.around(3400ms, Variable::PV, values);
    EXPECT_TRUE(values.empty());
}

// A reading without the variable (a gap) is passed over: the one before it brackets instead.
TEST(HartHistory, AGapIsPassedOver) {
    HartHistory history(500ms);
    history.add(0ms, tv(1));
    history.add(1000ms, tv(std::nullopt));
    history.add(2000ms, tv(3));
    std::vector<double> values;
    history.around(1900ms, Variable::TV, values);
    EXPECT_EQ(sorted(values), (std::vector<double>{1, 3}));
}

// Readings that do not reach back as far as the copy may (the trend has just begun): the value is
// taken to have moved before them as fast as over them. 50 at 1024 ms and 50.5 at 1536 ms, 1 unit
// in 1024 ms; a copy read at 1200 ms may be 1200 ms old, from 0: 1024 ms before the first
// reading, so 49 to 51.5. A value that stood still is not widened.
TEST(HartHistory, BeforeTheFirstReadingTheValueMovedAsSince) {
    HartHistory history(1200ms);
    history.add(1024ms, tv(50));
    history.add(1536ms, tv(50.5));
    std::vector<double> values;
    history.around(1200ms, Variable::TV, values);
    EXPECT_EQ(sorted(values), (std::vector<double>{49, 50, 50.5, 51.5}));

    HartHistory still(1200ms);
    still.add(1024ms, tv(12.5));
    still.add(1536ms, tv(12.5));
    still.around(1200ms, Variable::TV, values);
    EXPECT_EQ(sorted(values), (std::vector<double>{12.5, 12.5, 12.5, 12.5}));

    // One reading alone tells nothing of its movement.
    HartHistory one(1200ms);
    one.add(1500ms, tv(50.5));
    one.around(1200ms, Variable::TV, values);
    EXPECT_EQ(values, (std::vector<double>{50.5}));
}

}  // namespace
}  // namespace kt730::trend
