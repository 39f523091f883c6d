#include <gtest/gtest.h>

#include <cmath>

#include "core/fit_simplex.h"

namespace {

using tolvane::fit::best_vertex;
using tolvane::fit::nelder_mead;
using tolvane::fit::Params3;
using tolvane::fit::Simplex3;

void expect_vertex(const Params3& got, const Params3& want) {
    for (std::size_t m = 0; m < 3; ++m) EXPECT_DOUBLE_EQ(got[m], want[m]) << "parameter " << m;
}

TEST(NelderMead, InitialSimplexAddsOneStepPerVertex) {
    const Simplex3 s = nelder_mead([](const Params3&) { return 0.0; }, {1.0, 2.0, 3.0}, {0.5, -1.0, 4.0}, 0);
    expect_vertex(s.vertices[0], {1.0, 2.0, 3.0});
    expect_vertex(s.vertices[1], {1.5, 2.0, 3.0});
    expect_vertex(s.vertices[2], {1.0, 1.0, 3.0});
    expect_vertex(s.vertices[3], {1.0, 2.0, 7.0});
}

// One step of each kind on objectives simple enough to follow by hand.
TEST(NelderMead, ReflectionReplacesWorstWhenBetterThanSecond) {
    auto sum = [](const Params3& p) { return p[0] + p[1] + p[2]; };
    const Simplex3 s = nelder_mead(sum, {0, 0, 0}, {1, 1, 1}, 1);
    // Worst (stable order keeps (0,0,1) last), centroid (1/3, 1/3, 0).
    expect_vertex(s.vertices[3], {2.0 / 3.0, 2.0 / 3.0, -1.0});
    EXPECT_NEAR(s.values[3], 1.0 / 3.0, 1e-15);
    expect_vertex(s.vertices[0], {0, 0, 0});
    expect_vertex(s.vertices[1], {1, 0, 0});
    expect_vertex(s.vertices[2], {0, 1, 0});
}

TEST(NelderMead, ExpansionReplacesWorstWhenItBeatsReflection) {
    auto first = [](const Params3& p) { return p[0]; };
    const Simplex3 s = nelder_mead(first, {0, 0, 0}, {1, 1, 1}, 1);
    // Ordered: (0,0,0), (0,1,0), (0,0,1), (1,0,0); centroid (0, 1/3, 1/3);
    // reflection (-1, 2/3, 2/3) beats the best, expansion (-2, 1, 1) beats it.
    expect_vertex(s.vertices[1], {0, 1, 0});
    expect_vertex(s.vertices[2], {0, 0, 1});
    expect_vertex(s.vertices[3], {-2, 1, 1});
    EXPECT_EQ(s.values[3], -2.0);
}

TEST(NelderMead, ContractionTowardsWorstVertex) {
    auto square = [](const Params3& p) { return p[0] * p[0]; };
    const Simplex3 s = nelder_mead(square, {0, 0, 0}, {1, 1, 1}, 1);
    // Reflection (-1, 2/3, 2/3) costs 1, no better than the second value 0:
    // contract to c + 0.5 (worst - c) = (0.5, 1/6, 1/6), which costs 0.25 < 1.
    expect_vertex(s.vertices[3], {0.5, 1.0 / 6.0, 1.0 / 6.0});
    EXPECT_DOUBLE_EQ(s.values[3], 0.25);
}

TEST(NelderMead, ShrinkTowardsBestWhenContractionFails) {
    // Every new evaluation is worse than all earlier ones.
    int calls = 0;
    auto rising = [&calls](const Params3&) { return static_cast<double>(calls++); };
    const Simplex3 s = nelder_mead(rising, {0, 0, 0}, {1, 2, 4}, 1);
    EXPECT_EQ(calls, 4 + 2 + 3);
    expect_vertex(s.vertices[0], {0, 0, 0});
    expect_vertex(s.vertices[1], {0.5, 0, 0});
    expect_vertex(s.vertices[2], {0, 1, 0});
    expect_vertex(s.vertices[3], {0, 0, 2});
    EXPECT_EQ(s.values[0], 0.0);
    EXPECT_EQ(s.values[3], 8.0);
}

TEST(NelderMead, StopsAfterIterationLimit) {
    int calls = 0;
    auto rising = [&calls](const Params3&) { return static_cast<double>(calls++); };
    const Simplex3 s = nelder_mead(rising, {0, 0, 0}, {1, 1, 1});
    EXPECT_EQ(s.iterations, tolvane::fit::kSimplexMaxIterations);
    EXPECT_EQ(calls, 4 + 5 * tolvane::fit::kSimplexMaxIterations);
}

TEST(NelderMead, EqualValuesStopAtOnceInOriginalOrder) {
    const Simplex3 s = nelder_mead([](const Params3&) { return 7.0; }, {1, 1, 1}, {1, 1, 1});
    EXPECT_EQ(s.iterations, 0);
    expect_vertex(s.vertices[0], {1, 1, 1});
    expect_vertex(s.vertices[3], {1, 1, 2});
    EXPECT_EQ(best_vertex(s), 0u);
}

TEST(NelderMead, BestVertexTakesFirstOnTie) {
    Simplex3 s;
    s.values = {3.0, 1.0, 1.0, 2.0};
    EXPECT_EQ(best_vertex(s), 1u);
}

struct BowlCase {
    Params3 minimum;
    Params3 start;
};

class NelderMeadBowl : public ::testing::TestWithParam<BowlCase> {};

TEST_P(NelderMeadBowl, ConvergesToMinimum) {
    const Params3 m = GetParam().minimum;
    auto bowl = [m](const Params3& p) {
        const double a = p[0] - m[0], b = p[1] - m[1], c = p[2] - m[2];
        return a * a + 2.0 * b * b + 3.0 * c * c + 0.5 * a * b;
    };
    const Simplex3 s = nelder_mead(bowl, GetParam().start, {0.2, 0.3, 0.3});
    EXPECT_LT(s.iterations, tolvane::fit::kSimplexMaxIterations);
    const Params3& best = s.vertices[best_vertex(s)];
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(best[k], m[k], 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Cases, NelderMeadBowl,
                         ::testing::Values(BowlCase{{1.0, -2.0, 0.5}, {0, 0, 0}},
                                           BowlCase{{-3.0, 0.1, 10.0}, {0.5, 0.1, 0.1}},
                                           BowlCase{{0.0, 0.0, 0.0}, {5.0, -5.0, 2.0}}));

}  // namespace
