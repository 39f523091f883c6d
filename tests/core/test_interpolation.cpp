/*
 * Tests pin two readers of a tabulated grid. interpolate reads a segment log-log when its ends
 * have positive x and y, and linearly otherwise; interpolate_linear reads every segment linearly.
 * Both return an empty optional outside the grid, for NaN, and for grids of fewer than two points.
 * A repeated x marks a step whose later value wins at the step itself. interpolate throws
 * InternalFault when the value array is shorter than the grid.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "core/error.h"
#include "core/interpolation.h"

namespace tolvane {
namespace {

struct InterpCase {
    const char* what;
    std::vector<double> xs;
    std::vector<double> ys;
    double x;
    // An empty expected value means the call must refuse.
    std::optional<double> expected;
};

class InterpolateTest : public ::testing::TestWithParam<InterpCase> {};

TEST_P(InterpolateTest, FollowsTheLaw) {
    const auto& c = GetParam();
    auto got = interpolate(c.xs, c.ys, c.x);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what;
    // EXPECT_DOUBLE_EQ allows a few ulps, since log-log reading goes through logarithms and need
    // not hit 10 exactly.
    if (c.expected) EXPECT_DOUBLE_EQ(*got, *c.expected) << c.what;
}

// Any comparison with NaN is false, so the NaN cases check that it is refused rather than read.
const double nan = std::numeric_limits<double>::quiet_NaN();

// The power law {1,4},{1,16} at 2 reads log-log as 16^0.5 = 4 where linear would give 6. A zero or
// negative end forces linear, so {1,3},{0,4} at 2 gives 2. On {1,2,2,3}, x = 2 takes 5 from the
// segment after the step.
INSTANTIATE_TEST_SUITE_P(
    Cases, InterpolateTest,
    ::testing::Values(
        InterpCase{"first grid point", {1, 10, 100}, {5, 7, 9}, 1, 5},
        InterpCase{"last grid point", {1, 10, 100}, {5, 7, 9}, 100, 9},
        InterpCase{"inner grid point", {1, 10, 100}, {5, 7, 9}, 10, 7},
        InterpCase{"log-log in a positive segment", {1, 100}, {1, 100}, 10, 10},
        InterpCase{"log-log power law", {1, 4}, {1, 16}, 2, 4},
        InterpCase{"linear next to a zero value", {1, 3}, {0, 4}, 2, 2},
        InterpCase{"linear next to a zero energy", {0, 2}, {1, 3}, 1, 2},
        InterpCase{"linear with a negative value", {1, 3}, {-2, 2}, 2, 0},
        InterpCase{"step picks the value after it", {1, 2, 2, 3}, {1, 1, 5, 5}, 2, 5},
        InterpCase{"left of a step stays before it", {1, 2, 2, 3}, {1, 1, 5, 5}, 1.5, 1},
        InterpCase{"closing repeated energy gives the closing value", {1, 2, 2}, {1, 3, 0}, 2, 0},
        InterpCase{"below the grid", {1, 10}, {1, 2}, 0.999, std::nullopt},
        InterpCase{"above the grid", {1, 10}, {1, 2}, 10.001, std::nullopt},
        InterpCase{"single point", {1}, {1}, 1, std::nullopt},
        InterpCase{"empty grid", {}, {}, 1, std::nullopt},
        InterpCase{"NaN energy", {1, 10}, {1, 2}, nan, std::nullopt}));

// 1e5 is halfway between 1e4 and 1e6 in log energy, so log-log gives the geometric mean √(0.5·8) =
// 2.
TEST(Interpolate, GeometricMeanHalfwayInLogEnergy) {
    const std::vector<double> xs{1e4, 1e6};
    const std::vector<double> ys{0.5, 8.0};
    auto got = interpolate(xs, ys, 1e5);
    ASSERT_TRUE(got);
    EXPECT_NEAR(*got, 2.0, 1e-14);
}

// A value array shorter than the grid is a programming fault and throws instead of returning
// empty.
TEST(Interpolate, ShortValueArrayIsAnInternalFault) {
    const std::vector<double> xs{1, 2, 3};
    const std::vector<double> ys{1, 2};
    EXPECT_THROW(interpolate(xs, ys, 1.5), InternalFault);
}

class InterpolateLinearTest : public ::testing::TestWithParam<InterpCase> {};

TEST_P(InterpolateLinearTest, ReadsEverySegmentLinearly) {
    const auto& c = GetParam();
    auto got = interpolate_linear(c.xs, c.ys, c.x);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what;
    if (c.expected) EXPECT_DOUBLE_EQ(*got, *c.expected) << c.what;
}

// In "positive segment read lin-lin" both ends are positive, yet the expected value is the
// straight-line formula, about 0.4 at 5e5, where log-log would differ.
INSTANTIATE_TEST_SUITE_P(
    Cases, InterpolateLinearTest,
    ::testing::Values(
        InterpCase{"grid point", {1, 10, 100}, {5, 7, 9}, 10, 7},
        InterpCase{"positive segment read lin-lin", {1e-5, 1e6}, {0.2, 0.6}, 5e5, 0.2 + 0.4 * (5e5 - 1e-5) / (1e6 - 1e-5)},
        InterpCase{"next to a zero value", {1, 3}, {0, 4}, 2, 2},
        InterpCase{"step picks the value after it", {1, 2, 2, 3}, {1, 1, 5, 5}, 2, 5},
        InterpCase{"below the grid", {1, 10}, {1, 2}, 0.5, std::nullopt},
        InterpCase{"above the grid", {1, 10}, {1, 2}, 11, std::nullopt},
        InterpCase{"single point", {1}, {1}, 1, std::nullopt},
        InterpCase{"NaN energy", {1, 10}, {1, 2}, nan, std::nullopt}));

}  // namespace
}  // namespace tolvane
