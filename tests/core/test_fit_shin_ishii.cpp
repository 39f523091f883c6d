#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/fit_shin_ishii.h"

namespace {

using namespace tolvane::fit;

struct Series {
    std::vector<double> x, y, s;
    OneDimData data() const { return {x, y, s}; }
};

Series shin_ishii_series(const ShinIshii& truth, double x_max, std::size_t n, double rel_sigma) {
    Series out;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = x_max * static_cast<double>(i) / static_cast<double>(n - 1);
        out.x.push_back(x);
        out.y.push_back(shin_ishii_value(truth, x));
        out.s.push_back(rel_sigma * out.y.back());
    }
    return out;
}

double min_over_penalty_range(const ShinIshii& m, double x_max) {
    double lowest = std::numeric_limits<double>::infinity();
    for (int j = 0; j <= 300; ++j) lowest = std::fmin(lowest, shin_ishii_value(m, 3.0 * x_max * j / 300.0));
    return lowest;
}

class ShinIshiiRecovery : public ::testing::TestWithParam<ShinIshii> {};

TEST_P(ShinIshiiRecovery, RecoversParametersAndTrainingValues) {
    const ShinIshii truth = GetParam();
    const Series series = shin_ishii_series(truth, 20.0, 12, 0.01);
    const ShinIshii fit = fit_shin_ishii(series.data());
    // The two exponentials may come back in either order.
    const bool swapped = std::fabs(fit.a1 - truth.a2) < std::fabs(fit.a1 - truth.a1);
    const ShinIshii got = swapped ? ShinIshii{1.0 - fit.A, fit.a2, fit.a1} : fit;
    EXPECT_NEAR(got.A, truth.A, 1e-3 * std::fabs(truth.A) + 1e-3);
    EXPECT_NEAR(got.a1, truth.a1, 1e-3);
    EXPECT_NEAR(got.a2, truth.a2, 1e-3);
    for (std::size_t i = 0; i < series.x.size(); ++i)
        EXPECT_NEAR(shin_ishii_value(fit, series.x[i]) / series.y[i], 1.0, 1e-4) << "x=" << series.x[i];
}

INSTANTIATE_TEST_SUITE_P(Cases, ShinIshiiRecovery,
                         ::testing::Values(ShinIshii{2.0, -0.05, 0.2}, ShinIshii{1.5, -0.02, 0.1},
                                           ShinIshii{0.6, 0.05, 0.3}, ShinIshii{3.0, -0.08, 0.5}));

TEST(ShinIshiiFit, IsDeterministic) {
    const Series series = shin_ishii_series({2.0, -0.05, 0.2}, 10.0, 8, 0.02);
    const ShinIshii a = fit_shin_ishii(series.data());
    const ShinIshii b = fit_shin_ishii(series.data());
    EXPECT_EQ(a.A, b.A);
    EXPECT_EQ(a.a1, b.a1);
    EXPECT_EQ(a.a2, b.a2);
}

// Steeply falling data that an unconstrained double exponential would
// overshoot below zero beyond the training range.
class ShinIshiiNonNegative : public ::testing::TestWithParam<Series> {};

TEST_P(ShinIshiiNonNegative, NeverMarkedlyNegativeUpToThreeTimesLargestThickness) {
    const Series& series = GetParam();
    const ShinIshii fit = fit_shin_ishii(series.data());
    const double x_max = nan_ignoring_max(series.x);
    // The penalty trades against the chi-square, so a slight dip may remain;
    // without it these data pull the curve far below zero.
    EXPECT_GT(min_over_penalty_range(fit, x_max), -0.05 * nan_ignoring_max(series.y));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShinIshiiNonNegative,
    ::testing::Values(Series{{0, 1, 2, 3}, {1.0, 0.5, 0.2, 0.05}, {0.01, 0.01, 0.01, 0.01}},
                      Series{{0, 2, 4, 6, 8}, {1.0, 0.9, 0.6, 0.25, 0.05}, {0.01, 0.01, 0.01, 0.01, 0.01}}));

TEST(ShinIshiiObjective, PenalisesNegativeValuesOnGrid) {
    const Series series{{0.0, 1.0}, {1.0, 1.0}, {1.0, 1.0}};
    const ShinIshiiObjective objective(series.data());
    // A = 2, a1 = 0, a2 = -1: B(x) = 2 - exp(x), exact at x = 0, negative beyond ln 2.
    const Params3 p{2.0, 0.0, -1.0};
    double chi = 0.0, pen = 0.0;
    for (double x : series.x) chi += std::pow(2.0 - std::exp(x) - 1.0, 2);
    for (int j = 0; j < 100; ++j) {
        const double b = 2.0 - std::exp(j / 99.0 * 3.0);
        if (b < 0) pen += b * b;
    }
    EXPECT_NEAR(objective(p), chi + 1000.0 * pen, 1e-9 * (chi + 1000.0 * pen));
}

struct ObjectiveCase {
    const char* name;
    Series series;
    Params3 params;
};

class ShinIshiiCeiling : public ::testing::TestWithParam<ObjectiveCase> {};

TEST_P(ShinIshiiCeiling, NonFiniteObjectiveMapsToCeiling) {
    const ShinIshiiObjective objective(GetParam().series.data());
    EXPECT_EQ(objective(GetParam().params), kObjectiveCeiling);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShinIshiiCeiling,
    ::testing::Values(
        ObjectiveCase{"nan_value", {{0, 1}, {1.0, NAN}, {0.1, 0.1}}, {0.5, 0.1, 0.1}},
        ObjectiveCase{"infinite_value", {{0, 1}, {1.0, INFINITY}, {0.1, 0.1}}, {0.5, 0.1, 0.1}},
        ObjectiveCase{"zero_sigma", {{0, 1}, {1.0, 2.0}, {0.1, 0.0}}, {0.5, 0.1, 0.1}},
        ObjectiveCase{"overflowing_exponent", {{0, 100}, {1.0, 2.0}, {0.1, 0.1}}, {0.5, -1e3, 0.1}},
        ObjectiveCase{"nan_parameter", {{0, 1}, {1.0, 2.0}, {0.1, 0.1}}, {NAN, 0.1, 0.1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShinIshiiFit, AllCeilingObjectiveKeepsFirstStart) {
    // Every parameter set costs 1e30: the first start wins the tie.
    const Series series{{0, 1, 2}, {1.0, NAN, 2.0}, {0.1, 0.1, 0.1}};
    const ShinIshii fit = fit_shin_ishii(series.data());
    EXPECT_EQ(fit.A, 0.5);
    EXPECT_EQ(fit.a1, 0.1);
    EXPECT_EQ(fit.a2, 0.1);
}

TEST(ShinIshiiFit, TwoPointsSuffice) {
    const Series series{{1.0, 4.0}, {1.3, 2.1}, {0.01, 0.02}};
    const ShinIshii fit = fit_shin_ishii(series.data());
    EXPECT_NEAR(shin_ishii_value(fit, 1.0), 1.3, 0.01);
    EXPECT_NEAR(shin_ishii_value(fit, 4.0), 2.1, 0.02);
}

TEST(ShinIshiiFit, NonFiniteThicknessesStillReturn) {
    const Series series{{NAN, INFINITY, 2.0}, {1.0, 1.5, 2.0}, {0.1, 0.1, 0.1}};
    const ShinIshii fit = fit_shin_ishii(series.data());
    EXPECT_TRUE(std::isfinite(fit.A) && std::isfinite(fit.a1) && std::isfinite(fit.a2));
}

// ---- saturating power ----

Series saturating_series(const SaturatingPower& truth, std::size_t n, double x_max) {
    Series out;
    for (std::size_t i = 1; i <= n; ++i) {
        const double x = x_max * static_cast<double>(i) / static_cast<double>(n);
        out.x.push_back(x);
        out.y.push_back(saturating_power_value(truth, x));
        out.s.push_back(0.01 * out.y.back());
    }
    return out;
}

TEST(SaturatingPowerFit, ReproducesTrainingValuesAndVanishesAtZero) {
    const SaturatingPower truth{0.3, 0.8, 0.7};
    const Series series = saturating_series(truth, 10, 20.0);
    const SaturatingPower fit = fit_saturating_power(series.data());
    EXPECT_GT(fit.c, 0.0);
    EXPECT_GE(fit.p, 0.0);
    EXPECT_GT(fit.k, 0.0);
    for (std::size_t i = 0; i < series.x.size(); ++i)
        EXPECT_NEAR(saturating_power_value(fit, series.x[i]) / series.y[i], 1.0, 1e-3);
    EXPECT_EQ(saturating_power_value(fit, 0.0), 0.0);
    for (int j = 0; j <= 100; ++j) EXPECT_GE(saturating_power_value(fit, 0.6 * j), 0.0);
}

struct SaturatingCase {
    const char* name;
    Params3 params;
};

class SaturatingPowerConfined : public ::testing::TestWithParam<SaturatingCase> {};

TEST_P(SaturatingPowerConfined, OutsideAllowedRegionCostsCeiling) {
    const Series series{{1.0, 2.0}, {0.5, 0.8}, {0.01, 0.01}};
    const SaturatingPowerObjective objective(series.data());
    EXPECT_EQ(objective(GetParam().params), kObjectiveCeiling);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaturatingPowerConfined,
                         ::testing::Values(SaturatingCase{"c_zero", {0.0, 1.0, 1.0}},
                                           SaturatingCase{"c_negative", {-1.0, 1.0, 1.0}},
                                           SaturatingCase{"p_negative", {1.0, -0.1, 1.0}},
                                           SaturatingCase{"k_zero", {1.0, 1.0, 0.0}},
                                           SaturatingCase{"c_infinite", {INFINITY, 1.0, 1.0}},
                                           SaturatingCase{"k_nan", {1.0, 1.0, NAN}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SaturatingPowerObjective, AcceptsZeroExponent) {
    const Series series{{1.0, 2.0}, {0.5, 0.8}, {0.01, 0.01}};
    const SaturatingPowerObjective objective(series.data());
    const double v = objective({1.0, 0.0, 1.0});
    const double r0 = ((1.0 - std::exp(-1.0)) - 0.5) / 0.01, r1 = ((1.0 - std::exp(-2.0)) - 0.8) / 0.01;
    EXPECT_NEAR(v, r0 * r0 + r1 * r1, 1e-9);
}

TEST(SaturatingPowerFit, DegenerateDataStillReturnsAllowedParameters) {
    const Series series{{0.0, 0.0}, {NAN, -1.0}, {0.01, 0.01}};
    const SaturatingPower fit = fit_saturating_power(series.data());
    EXPECT_GT(fit.c, 0.0);
    EXPECT_GE(fit.p, 0.0);
    EXPECT_GT(fit.k, 0.0);
}

}  // namespace
