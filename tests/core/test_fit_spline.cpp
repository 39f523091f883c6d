#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/fit_spline.h"

namespace {

using namespace tolvane::fit;

TEST(SolveDense, SolvesWithRowExchange) {
    // Zero first pivot forces a swap; solution (1, 2, 3).
    std::vector<double> a{0, 2, 1, 1, 1, 1, 2, 1, 0};
    std::vector<double> b{7, 6, 4};
    ASSERT_TRUE(solve_dense(a, b, 3));
    EXPECT_NEAR(b[0], 1.0, 1e-14);
    EXPECT_NEAR(b[1], 2.0, 1e-14);
    EXPECT_NEAR(b[2], 3.0, 1e-14);
}

TEST(SolveDense, SolvesLargerWellConditionedSystem) {
    const std::size_t m = 6;
    std::vector<double> a(m * m), x(m), b(m, 0.0);
    for (std::size_t i = 0; i < m; ++i) {
        x[i] = 0.5 * static_cast<double>(i) - 1.0;
        for (std::size_t j = 0; j < m; ++j)
            a[i * m + j] = (i == j ? 10.0 : 0.0) + std::sin(static_cast<double>(3 * i + j));
    }
    for (std::size_t i = 0; i < m; ++i)
        for (std::size_t j = 0; j < m; ++j) b[i] += a[i * m + j] * x[j];
    ASSERT_TRUE(solve_dense(a, b, m));
    for (std::size_t i = 0; i < m; ++i) EXPECT_NEAR(b[i], x[i], 1e-13);
}

TEST(SolveDense, StopsBelowPivotFloorWithTransformedRightHandSide) {
    // Row 1 (|2| > |1|) is the first pivot; eliminating leaves a zero pivot.
    std::vector<double> a{1, 2, 2, 4};
    std::vector<double> b{3, 6};
    EXPECT_FALSE(solve_dense(a, b, 2));
    EXPECT_EQ(b[0], 6.0);
    EXPECT_EQ(b[1], 0.0);
}

TEST(SolveDense, PivotTieKeepsFirstRow) {
    // |1| == |-1|: no exchange, so row 1 becomes row1 + row0 and b = (1, 3).
    std::vector<double> a{1, 1, -1, -1};
    std::vector<double> b{1, 2};
    EXPECT_FALSE(solve_dense(a, b, 2));
    EXPECT_EQ(b[0], 1.0);
    EXPECT_EQ(b[1], 3.0);
}

TEST(SolveDense, NanSystemFinishesWithoutCrash) {
    std::vector<double> a{NAN, 1, 1, NAN};
    std::vector<double> b{1, 1};
    solve_dense(a, b, 2);
    EXPECT_TRUE(std::isnan(b[0]) || std::isnan(b[1]));
}

TEST(ThinPlateKernel, Values) {
    EXPECT_EQ(thin_plate_kernel(0.0), 0.0);
    EXPECT_EQ(thin_plate_kernel(1e-13), 0.0);
    EXPECT_EQ(thin_plate_kernel(1.0), 0.0);
    EXPECT_DOUBLE_EQ(thin_plate_kernel(std::exp(1.0)), std::exp(2.0));
    EXPECT_LT(thin_plate_kernel(0.5), 0.0);
}

// Points on a 2-D grid (thicknesses in cm) with a smooth build-up surface.
struct Grid {
    std::vector<double> points, y;
    std::size_t n = 0;
};

Grid make_grid() {
    Grid g;
    for (double t1 : {0.0, 5.0, 10.0, 20.0, 50.0})
        for (double t2 : {0.0, 0.5, 1.0}) {
            g.points.push_back(t1);
            g.points.push_back(t2);
            g.y.push_back(std::exp(0.03 * t1) * (1.0 + 0.4 * t2 * t2) + 0.1 * std::sin(t1 * t2));
            ++g.n;
        }
    return g;
}

double max_relative_residual(const ThinPlateSpline& model, const Grid& g) {
    double worst = 0.0;
    for (std::size_t i = 0; i < g.n; ++i) {
        const double v = evaluate_spline(model, std::span<const double>(g.points).subspan(2 * i, 2));
        worst = std::fmax(worst, std::fabs(v / g.y[i] - 1.0));
    }
    return worst;
}

TEST(ThinPlateSpline, ScalesAxesByLargestMagnitudeButNotBelowOne) {
    const Grid g = make_grid();
    std::vector<double> s(g.n, 1e-3);
    const ThinPlateSpline m = fit_thin_plate_spline(g.points, g.n, 2, g.y, s);
    ASSERT_EQ(m.scales.size(), 2u);
    EXPECT_EQ(m.scales[0], 50.0);
    EXPECT_EQ(m.scales[1], 1.0);
    EXPECT_EQ(m.centres[3 * 2 * 4 + 0], 1.0);  // point (50, 0) scaled
    EXPECT_EQ(m.weights.size(), g.n);
    EXPECT_EQ(m.poly.size(), 3u);
    EXPECT_TRUE(m.log_space);
}

TEST(ThinPlateSpline, ReproducesTrainingValuesWhenUncertaintiesAreTiny) {
    const Grid g = make_grid();
    std::vector<double> s(g.n);
    for (std::size_t i = 0; i < g.n; ++i) s[i] = 1e-9 * g.y[i];
    EXPECT_LT(max_relative_residual(fit_thin_plate_spline(g.points, g.n, 2, g.y, s), g), 1e-8);
}

TEST(ThinPlateSpline, DepartsFurtherFromTrainingValuesAsUncertaintiesGrow) {
    const Grid g = make_grid();
    double previous = 0.0;
    for (double rel : {1e-6, 1e-2, 0.1, 0.5}) {
        std::vector<double> s(g.n);
        for (std::size_t i = 0; i < g.n; ++i) s[i] = rel * g.y[i];
        const double residual = max_relative_residual(fit_thin_plate_spline(g.points, g.n, 2, g.y, s), g);
        EXPECT_GT(residual, previous) << "relative uncertainty " << rel;
        previous = residual;
    }
    EXPECT_GT(previous, 1e-3);
}

TEST(ThinPlateSpline, NonPositiveValueEntersAtLogFloor) {
    // One of three collinear points carries a negative build-up; it is fitted
    // as 1e-30 with log-space uncertainty 0.05.
    const std::vector<double> x{0.0, 1.0, 2.0};
    const std::vector<double> y{1.0, -2.0, 1.5};
    const std::vector<double> s{1e-9, 1e-9, 1e-9};
    const ThinPlateSpline m = fit_thin_plate_spline(x, 3, 1, y, s);
    const double at_floor = evaluate_spline(m, std::span<const double>(x).subspan(1, 1));
    EXPECT_GT(at_floor, 0.0);
    EXPECT_LT(at_floor, 1e-25);
}

TEST(ThinPlateSpline, UnderdeterminedSystemStillYieldsAModel) {
    // Two points cannot fix an affine surface in two dimensions: a pivot falls
    // below the floor and the elimination stops early.
    const std::vector<double> x{0.0, 0.0, 1.0, 1.0};
    const std::vector<double> y{1.0, 2.0};
    const std::vector<double> s{0.01, 0.02};
    const ThinPlateSpline m = fit_thin_plate_spline(x, 2, 2, y, s);
    EXPECT_EQ(m.weights.size(), 2u);
    EXPECT_EQ(m.poly.size(), 3u);
    const double q[2] = {0.5, 0.5};
    EXPECT_TRUE(std::isfinite(evaluate_spline(m, q)));
}

TEST(ThinPlateSpline, NonFiniteInputsGiveValuesNotCrashes) {
    const std::vector<double> x{0.0, 1.0, NAN, 3.0, INFINITY, 5.0};
    const std::vector<double> y{1.0, INFINITY, 1.2};
    const std::vector<double> s{0.01, 0.01, 0.01, 0.01, 0.01, 0.01};
    const ThinPlateSpline m = fit_thin_plate_spline(x, 3, 2, y, std::span<const double>(s).first(3));
    EXPECT_EQ(m.weights.size(), 3u);
    const double q[2] = {1.0, 1.0};
    EXPECT_TRUE(std::isnan(evaluate_spline(m, q)));
}

}  // namespace
