// The radial grid: attenuation profile, level bisection, the 1e-9 level rule,
// minimum-width merging, and the merged subdivision against the two steps run
// one after the other.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/engine.h"
#include "core/importance.h"
#include "core/mesh.h"

namespace {

using tolvane::AttenuationTable;
using tolvane::ImportanceFunction;
using tolvane::Layer;
using tolvane::Material;
using tolvane::MonoEnergy;
using tolvane::Particle;
using tolvane::Quantity;
using tolvane::Source;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Layer void_layer(double t) { return Layer{t, std::nullopt}; }
Layer layer(double t, std::vector<std::pair<std::string, double>> composition, double density) {
    return Layer{t, Material{std::move(composition), "mass", density}};
}

const Source kPhoton{Particle::Photon, MonoEnergy{1e6}};
const Source kNeutron{Particle::Neutron, MonoEnergy{1.41e7}};

AttenuationTable table_for(const std::vector<Layer>& layers, const Source& s) {
    ImportanceFunction fn(layers, Quantity::flux());
    const auto b = tolvane::layer_boundaries(layers);
    auto t = AttenuationTable::build(fn, s, tolvane::reference_radius(b), b.back());
    EXPECT_TRUE(t.ok());
    EXPECT_EQ(fn.evaluations(), 1026u);
    return *t;
}

bool strictly_increasing_from_zero(const std::vector<double>& g) {
    if (g.empty() || g.front() != 0.0) return false;
    for (std::size_t i = 1; i < g.size(); ++i) {
        if (!(g[i] > g[i - 1])) return false;
    }
    return true;
}

// ---- small pieces ----------------------------------------------------------------

TEST(SaturatingCount, FloorsAndSaturates) {
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    const std::pair<double, std::uint64_t> cases[] = {
        {kNaN, 0}, {-1.5, 0}, {0.0, 0}, {0.99, 0}, {2.9, 2}, {1e6, 1000000},
        {18446744073709549568.0, 18446744073709549568ull}, {18446744073709551616.0, max}, {1e30, max}, {kInf, max}};
    for (const auto& [x, want] : cases) EXPECT_EQ(tolvane::saturating_count(x), want) << x;
}

TEST(ReferenceRadius, FromFirstBoundary) {
    EXPECT_EQ(tolvane::reference_radius(std::vector<double>{0.0}), 1.001e-6);
    EXPECT_EQ(tolvane::reference_radius(std::vector<double>{0.0, 30.0, 50.0}), 30.0 * 0.001 + 1e-6);
    EXPECT_EQ(tolvane::reference_radius(std::vector<double>{0.0, 1e-9}), 1e-6 * 0.001 + 1e-6);
}

TEST(AttenuationTable, HomogeneousLayerIsLinearInRadius) {
    const std::vector<Layer> layers{layer(40.0, {{"Fe", 1.0}}, 7.874)};
    const double sigma = *tolvane::macroscopic_cross_section(layers[0], 1e6, Particle::Photon);
    const auto t = table_for(layers, kPhoton);
    const double r0 = 40.0 * 0.001 + 1e-6;
    for (std::size_t i = 0; i < AttenuationTable::kPoints; ++i) {
        EXPECT_EQ(t.radii()[i], (static_cast<double>(i) * 40.0) / 1024.0);
        // Radii inside r0 have I above I(r0): their tau is raised to 0.
        const double want = std::fmax(0.0, sigma * (t.radii()[i] - r0));
        EXPECT_NEAR(t.tau()[i], want, 1e-12 * (1.0 + want)) << i;
    }
    // Interpolation between points, the end values outside.
    EXPECT_NEAR(t.at(20.3), sigma * (20.3 - r0), 1e-12);
    EXPECT_EQ(t.at(-1.0), t.tau()[0]);
    EXPECT_EQ(t.at(41.0), t.tau()[1024]);
    // The bisected radius of a level lands on it to within the stopping width.
    const double level = 7.0;
    const double edge = tolvane::bisect_level(t, 0.0, 40.0, level);
    EXPECT_NEAR(edge, level / sigma + r0, 1e-11);
}

TEST(AttenuationTable, NonDecreasingAcrossVoidsAndDenseLayers) {
    const std::vector<Layer> layers{layer(5.0, {{"Pb", 1.0}}, 11.35), void_layer(20.0),
                                    layer(5.0, {{"H2O", 1.0}}, 1.0)};
    const auto t = table_for(layers, kPhoton);
    for (std::size_t i = 1; i < AttenuationTable::kPoints; ++i) EXPECT_GE(t.tau()[i], t.tau()[i - 1]);
}

// ---- merging ------------------------------------------------------------------------

struct MergeCase {
    std::vector<double> grid;
    double width;
    std::vector<double> want;
};

class MergeNarrowBins : public testing::TestWithParam<MergeCase> {};

TEST_P(MergeNarrowBins, KeepsEndsAndWideBins) {
    const auto& c = GetParam();
    EXPECT_EQ(tolvane::merge_narrow_bins(c.grid, c.width), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeNarrowBins,
    testing::Values(
        MergeCase{{0, 1, 2, 3}, 0.5, {0, 1, 2, 3}},
        MergeCase{{0, 0.2, 0.4, 1.0, 1.2}, 0.5, {0, 1.2}},        // last inner edge replaced by R
        MergeCase{{0, 0.6, 1.2, 1.5}, 0.5, {0, 0.6, 1.5}},
        MergeCase{{0, 0.3, 0.4}, 0.5, {0, 0.4}},                  // only the first kept: R appended
        MergeCase{{0, 0.5, 1.0}, 0.5, {0, 0.5, 1.0}},             // exactly the width is kept
        MergeCase{{0, 0.1, 0.2}, 0.0, {0, 0.1, 0.2}},             // width off
        MergeCase{{0, 0.1, 0.2}, -1.0, {0, 0.1, 0.2}},
        MergeCase{{0, 0.1, 0.2}, kNaN, {0, 0.1, 0.2}},
        MergeCase{{0, 0.1, 0.2}, kInf, {0, 0.2}},
        MergeCase{{0.0}, 0.5, {0.0}}, MergeCase{{}, 0.5, {}}));

// ---- subdivision -----------------------------------------------------------------------

TEST(Subdivide, LevelWithinToleranceOfOuterAddsNoEdge) {
    const std::vector<Layer> layers{layer(20.0, {{"Fe", 1.0}}, 7.874)};
    const auto t = table_for(layers, kPhoton);
    const std::vector<double> b{0.0, 20.0};
    const double f = t.at(0.0), h = t.at(20.0);
    ASSERT_GT(h - f, 4.0);
    // Three steps end a hair below the outer level: the third adds no edge.
    const double hair = (h - f) / 3.0 * (1.0 - 1e-12);
    ASSERT_EQ(tolvane::saturating_count((h - f) / hair), 3u);
    ASSERT_LT(std::fabs(h - (3.0 * hair + f)), 1e-9);
    EXPECT_EQ(tolvane::subdivide(t, b, hair).size(), 4u);
    EXPECT_EQ(tolvane::subdivide_and_merge(t, b, hair, 1e-12).size(), 4u);
    // Three steps ending 3e-9 below it: that edge is added.
    const double short_step = (h - f - 3e-9) / 3.0;
    ASSERT_EQ(tolvane::saturating_count((h - f) / short_step), 3u);
    ASSERT_GT(std::fabs(h - (3.0 * short_step + f)), 1e-9);
    EXPECT_EQ(tolvane::subdivide(t, b, short_step).size(), 5u);
    EXPECT_EQ(tolvane::subdivide_and_merge(t, b, short_step, 1e-12).size(), 5u);
}

TEST(Subdivide, EdgesWhereTauReachesEachLevel) {
    const std::vector<Layer> layers{layer(40.0, {{"Fe", 1.0}}, 7.874)};
    const auto t = table_for(layers, kPhoton);
    const auto g = tolvane::subdivide(t, std::vector<double>{0.0, 40.0}, 1.0);
    const auto j = static_cast<std::size_t>(std::floor(t.at(40.0) - t.at(0.0)));
    ASSERT_EQ(g.size(), j + 2);
    for (std::size_t k = 1; k <= j; ++k) EXPECT_NEAR(t.at(g[k]), t.at(0.0) + k, 1e-9) << k;
}

TEST(Subdivide, OddLogRatioGivesBoundaries) {
    const std::vector<Layer> layers{layer(10.0, {{"Fe", 1.0}}, 7.874), void_layer(3.0),
                                    layer(10.0, {{"Pb", 1.0}}, 11.35)};
    const auto t = table_for(layers, kPhoton);
    const auto b = tolvane::layer_boundaries(layers);
    for (double lr : {0.0, -1.0, kInf, kNaN}) {
        EXPECT_EQ(tolvane::subdivide(t, b, lr), b) << lr;
        EXPECT_EQ(tolvane::subdivide_and_merge(t, b, lr, 0.5), tolvane::merge_narrow_bins(b, 0.5));
    }
}

struct Stack {
    const char* name;
    std::vector<Layer> layers;
    Source source;
};

std::vector<Stack> stacks() {
    return {
        {"iron", {layer(40.0, {{"Fe", 1.0}}, 7.874)}, kPhoton},
        {"concrete-iron-lead",
         {layer(30.0, {{"O", 0.53}, {"Si", 0.34}, {"Ca", 0.09}, {"H", 0.04}}, 2.3),
          layer(5.0, {{"Fe", 1.0}}, 7.874), layer(2.0, {{"Pb", 1.0}}, 11.35)},
         kNeutron},
        {"voids and thin layers",
         {void_layer(2.0), layer(0.3, {{"Pb", 1.0}}, 11.35), layer(12.0, {{"H2O", 1.0}}, 1.0),
          void_layer(0.2), layer(1.0, {{"W", 1.0}}, 19.3)},
         kPhoton},
    };
}

TEST(SubdivideAndMerge, SameEdgesAsTheTwoStepsInTurn) {
    for (const auto& s : stacks()) {
        const auto t = table_for(s.layers, s.source);
        const auto b = tolvane::layer_boundaries(s.layers);
        for (double lr : {2.5, 1.0, 0.3, 0.05, 0.01}) {
            const auto all = tolvane::subdivide(t, b, lr);
            for (double w : {100.0, 5.0, 0.5, 0.01, 1e-4, 0.0, -1.0, kNaN, kInf}) {
                const auto plain = tolvane::merge_narrow_bins(all, w);
                EXPECT_EQ(tolvane::subdivide_and_merge(t, b, lr, w), plain)
                    << s.name << " log_ratio=" << lr << " width=" << w;
                EXPECT_EQ(plain.front(), 0.0);
                EXPECT_EQ(plain.back(), b.back());
            }
        }
    }
}

TEST(SubdivideAndMerge, TinyLogRatioDoesNotListEveryLevel) {
    const auto s = stacks()[1];
    const auto t = table_for(s.layers, s.source);
    const auto b = tolvane::layer_boundaries(s.layers);
    // 1e-4 still lists (a few 1e5 levels) for comparison; 1e-300 asks for more
    // levels than a 64-bit count holds.
    const auto plain = tolvane::merge_narrow_bins(tolvane::subdivide(t, b, 1e-4), 0.5);
    EXPECT_EQ(tolvane::subdivide_and_merge(t, b, 1e-4, 0.5), plain);
    const auto g = tolvane::subdivide_and_merge(t, b, 1e-300, 0.5);
    EXPECT_TRUE(strictly_increasing_from_zero(g));
    EXPECT_EQ(g.back(), b.back());
    for (std::size_t i = 1; i + 1 < g.size(); ++i) EXPECT_GE(g[i] - g[i - 1], 0.5);
}

// ---- the whole grid ---------------------------------------------------------------------

TEST(BuildRadialGrid, CostsExactly1026Evaluations) {
    for (const auto& s : stacks()) {
        ImportanceFunction fn(s.layers, Quantity::dose("AP"));
        auto g = tolvane::build_radial_grid(fn, s.source, 1.0, 0.5);
        ASSERT_TRUE(g.ok()) << g.error().display();
        EXPECT_EQ(fn.evaluations(), 1026u) << s.name;
        EXPECT_TRUE(strictly_increasing_from_zero(*g)) << s.name;
        EXPECT_EQ(g->back(), tolvane::layer_boundaries(s.layers).back());
    }
}

TEST(BuildRadialGrid, EmptyStackGivesSingleEdge) {
    ImportanceFunction fn({}, Quantity::flux());
    auto g = tolvane::build_radial_grid(fn, kPhoton, 1.0, 0.5);
    ASSERT_TRUE(g.ok());
    EXPECT_EQ(*g, std::vector<double>{0.0});
    EXPECT_EQ(fn.evaluations(), 1026u);
}

TEST(BuildRadialGrid, WeakLayerKeepsOnlyItsBoundaries) {
    const std::vector<Layer> layers{layer(3.0, {{"H2O", 1.0}}, 1.0)};
    auto g = tolvane::build_radial_grid(layers, kPhoton, Quantity::flux(), 1.0, 0.5);
    ASSERT_TRUE(g.ok());
    EXPECT_EQ(*g, (std::vector<double>{0.0, 3.0}));
}

TEST(BuildRadialGrid, EvaluationErrorEndsIt) {
    const std::vector<Layer> layers{layer(3.0, {{"Fe", 1.0}}, 7.874)};
    auto g = tolvane::build_radial_grid(layers, kPhoton, Quantity::dose("nowhere"), 1.0, 0.5);
    ASSERT_FALSE(g.ok());
    EXPECT_EQ(g.error().kind, tolvane::ErrorKind::UnknownGeometry);
}

}  // namespace
