// Build-up factor models: evaluation and repr.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/buildup.h"

namespace {

using tolvane::BuildupModel;
using tolvane::buildup_repr;
using tolvane::evaluate_buildup;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct EvalCase {
    const char* name;
    BuildupModel model;
    double mu_t;
    double b;
};
void PrintTo(const EvalCase& c, std::ostream* os) { *os << c.name; }

class EvaluateTest : public testing::TestWithParam<EvalCase> {};
TEST_P(EvaluateTest, ExactValue) {
    EXPECT_EQ(evaluate_buildup(GetParam().model, GetParam().mu_t), GetParam().b);
}
INSTANTIATE_TEST_SUITE_P(Cases, EvaluateTest, testing::Values(
    EvalCase{"none", BuildupModel::none(), 7.0, 1.0},
    EvalCase{"none_at_nan", BuildupModel::none(), kNaN, 1.0},
    EvalCase{"linear", BuildupModel::linear(0.5), 2.0, 2.0},
    EvalCase{"linear_negative", BuildupModel::linear(-1.0), 3.0, -2.0},
    EvalCase{"linear_at_zero", BuildupModel::linear(4.0), 0.0, 1.0},
    EvalCase{"polynomial", BuildupModel::polynomial({1.0, 0.5}), 2.0, 5.0},
    EvalCase{"polynomial_cubic_only", BuildupModel::polynomial({0.0, 0.0, 1.0}), 3.0, 28.0},
    EvalCase{"polynomial_empty", BuildupModel::polynomial({}), 12.0, 1.0},
    EvalCase{"taylor_pure_first_term", BuildupModel::taylor(1.0, 0.0, 5.0), 3.0, 1.0},
    EvalCase{"taylor_mixed", BuildupModel::taylor(2.0, 0.0, std::log(2.0)), 1.0, 1.5},
    EvalCase{"constant", BuildupModel::constant(3.0), 0.0, 3.0},
    EvalCase{"constant_ignores_t", BuildupModel::constant(1.7), 1e6, 1.7}));

// Powers are summed from the first coefficient on, not by Horner's rule; the
// two differ in the last bits for this input.
TEST(Evaluate, PolynomialSumsTermByTerm) {
    const std::vector<double> c = {0.1, 0.2, 0.3};
    const double t = 1.3;
    const double by_terms = ((1.0 + t * 0.1) + (t * t) * 0.2) + (t * (t * t)) * 0.3;
    const double horner = 1.0 + t * (0.1 + t * (0.2 + t * 0.3));
    ASSERT_NE(by_terms, horner);
    EXPECT_EQ(evaluate_buildup(BuildupModel::polynomial(c), t), by_terms);
}

TEST(Evaluate, TaylorWithEqualExponentsIsPureExponential) {
    for (double a : {-0.5, 0.3, 2.0}) {
        for (double t : {0.0, 0.7, 5.0}) {
            EXPECT_NEAR(evaluate_buildup(BuildupModel::taylor(a, 0.4, 0.4), t), std::exp(-0.4 * t), 1e-15);
        }
    }
}

TEST(Evaluate, NaNParametersGiveNaN) {
    EXPECT_TRUE(std::isnan(evaluate_buildup(BuildupModel::linear(kNaN), 1.0)));
    EXPECT_TRUE(std::isnan(evaluate_buildup(BuildupModel::polynomial({kNaN}), 1.0)));
    EXPECT_TRUE(std::isnan(evaluate_buildup(BuildupModel::taylor(kNaN, 1.0, 1.0), 1.0)));
    EXPECT_TRUE(std::isnan(evaluate_buildup(BuildupModel::constant(kNaN), 1.0)));
}

TEST(Model, TagOrder) {
    EXPECT_EQ(BuildupModel::none().form.index(), 0u);
    EXPECT_EQ(BuildupModel::linear(1).form.index(), 1u);
    EXPECT_EQ(BuildupModel::polynomial({}).form.index(), 2u);
    EXPECT_EQ(BuildupModel::taylor(1, 2, 3).form.index(), 3u);
    EXPECT_EQ(BuildupModel::constant(1).form.index(), 4u);
}

struct ReprCase {
    BuildupModel model;
    std::string text;
};
void PrintTo(const ReprCase& c, std::ostream* os) { *os << c.text; }

class ReprTest : public testing::TestWithParam<ReprCase> {};
TEST_P(ReprTest, Text) { EXPECT_EQ(buildup_repr(GetParam().model), GetParam().text); }
INSTANTIATE_TEST_SUITE_P(Cases, ReprTest, testing::Values(
    ReprCase{BuildupModel::none(), "BuildupModel.none()"},
    ReprCase{BuildupModel::linear(0.5), "BuildupModel.linear(a=0.5)"},
    ReprCase{BuildupModel::linear(1.0), "BuildupModel.linear(a=1)"},
    ReprCase{BuildupModel::polynomial({1.0, 0.5}), "BuildupModel.polynomial(coeffs=[1.0, 0.5])"},
    ReprCase{BuildupModel::polynomial({}), "BuildupModel.polynomial(coeffs=[])"},
    ReprCase{BuildupModel::polynomial({1e-5, 2e16, -0.25, 0.0}),
             "BuildupModel.polynomial(coeffs=[1e-5, 2e16, -0.25, 0.0])"},
    ReprCase{BuildupModel::taylor(1.0, 0.0, 5.0), "BuildupModel.taylor(a=1, alpha1=0, alpha2=5)"},
    ReprCase{BuildupModel::taylor(-2.5, 1e-7, 0.125),
             "BuildupModel.taylor(a=-2.5, alpha1=0.0000001, alpha2=0.125)"},
    ReprCase{BuildupModel::constant(3.0), "BuildupModel.constant(value=3)"},
    ReprCase{BuildupModel::constant(kNaN), "BuildupModel.constant(value=NaN)"}));

}  // namespace
