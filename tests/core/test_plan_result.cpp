// Weight-window plan and secondary-gamma result records.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/plan_result.h"
#include "core/secondary_gamma_result.h"

namespace {

using namespace tolvane;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct PlanReprCase {
    std::size_t r_edges, e_edges;
    double tau;
    const char* expected;
};

class PlanRepr : public ::testing::TestWithParam<PlanReprCase> {};

TEST_P(PlanRepr, Text) {
    const auto& c = GetParam();
    WeightWindowPlan plan;
    plan.r_grid.assign(c.r_edges, 1.0);
    plan.energy_bounds.assign(c.e_edges, 1.0);
    plan.tau_total = c.tau;
    EXPECT_EQ(weight_window_plan_repr(plan), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanRepr,
    ::testing::Values(PlanReprCase{13, 2, 7.5, "WeightWindowPlan(n_r_bins=12, n_e_bins=1, tau_total=7.500)"},
                      PlanReprCase{0, 0, 3.0, "WeightWindowPlan(n_r_bins=0, n_e_bins=0, tau_total=3.000)"},
                      PlanReprCase{1, 1, 5.1249, "WeightWindowPlan(n_r_bins=0, n_e_bins=0, tau_total=5.125)"},
                      PlanReprCase{4, 3, 123456.0, "WeightWindowPlan(n_r_bins=3, n_e_bins=2, tau_total=123456.000)"},
                      PlanReprCase{4, 2, 1e-9, "WeightWindowPlan(n_r_bins=3, n_e_bins=1, tau_total=0.000)"}));

SecondaryGammaResult sample() { return {4.0e-10, 1.0e-11, 4.1e-10, 30.0, 1.0}; }

TEST(SecondaryGammaScale, MultipliesTheThreeDoses) {
    auto r = scale_result(sample(), 1e6);
    ASSERT_TRUE(r.ok());
    EXPECT_DOUBLE_EQ(r->neutron_dose, 4.0e-4);
    EXPECT_DOUBLE_EQ(r->secondary_photon_dose, 1.0e-5);
    EXPECT_DOUBLE_EQ(r->total_dose, 4.1e-4);
    EXPECT_EQ(r->total_distance_cm, 30.0);
    EXPECT_EQ(r->source_strength, 1e6);
}

TEST(SecondaryGammaScale, SecondScaleReplacesTheFirst) {
    auto twice = scale_result(*scale_result(sample(), 2.0), 5.0);
    auto once = scale_result(sample(), 5.0);
    ASSERT_TRUE(twice.ok() && once.ok());
    EXPECT_DOUBLE_EQ(twice->neutron_dose, once->neutron_dose);
    EXPECT_DOUBLE_EQ(twice->secondary_photon_dose, once->secondary_photon_dose);
    EXPECT_DOUBLE_EQ(twice->total_dose, once->total_dose);
    EXPECT_EQ(twice->source_strength, 5.0);
}

TEST(SecondaryGammaScale, RefusesStrengthsNotAboveZero) {
    struct Case {
        double strength;
        const char* text;
    };
    for (const Case& c : {Case{0.0, "invalid source strength: 0 (must be > 0)"},
                          Case{-1.0, "invalid source strength: -1 (must be > 0)"},
                          Case{-0.0, "invalid source strength: -0 (must be > 0)"},
                          Case{kNaN, "invalid source strength: NaN (must be > 0)"}}) {
        auto r = scale_result(sample(), c.strength);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error().kind, ErrorKind::InvalidSourceStrength);
        EXPECT_EQ(r.error().display(), c.text);
    }
}

TEST(SecondaryGammaRepr, ThreeDigitExponentForm) {
    EXPECT_EQ(secondary_gamma_repr({1.0, 0.00025, 1.00025, 10.0, 1.0}),
              "SecondaryGammaResult(neutron=1.000e0, gamma=2.500e-4, total=1.000e0, source_strength=1.000e0)");
    EXPECT_EQ(secondary_gamma_repr({0.0, 0.0, 0.0, 0.0, 1e10}),
              "SecondaryGammaResult(neutron=0.000e0, gamma=0.000e0, total=0.000e0, source_strength=1.000e10)");
}

}  // namespace
