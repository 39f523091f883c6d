// The importance function: where a radius cuts the stack, agreement to the bit
// with the engine run on a truncated copy of the layers, the homogeneous-layer
// profile, and the errors it passes on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/buildup.h"
#include "core/engine.h"
#include "core/importance.h"
#include "core/mesh_diagnostics.h"
#include "core/secondary_gamma.h"

namespace {

using tolvane::EnergyLines;
using tolvane::ErrorKind;
using tolvane::ImportanceFunction;
using tolvane::Layer;
using tolvane::Material;
using tolvane::MonoEnergy;
using tolvane::Particle;
using tolvane::Quantity;
using tolvane::Result;
using tolvane::Source;

// Used only for the 4πr² factor of the reference.
constexpr double kPi = 3.141592653589793;

// A layer with no material adds thickness but no attenuation.
Layer void_layer(double t) { return Layer{t, std::nullopt}; }
// Compositions built here are read as mass fractions at the given density.
Layer layer(double t, std::vector<std::pair<std::string, double>> composition, double density) {
    return Layer{t, Material{std::move(composition), "mass", density}};
}

// 10 cm water, 4 cm void, 6 cm iron, 3 cm lead.
std::vector<Layer> mixed_stack() {
    // The cumulative boundaries are 10, 14, 20 and 23 cm; BitForBitAtEveryRadius probes each of
    // them from both sides.
    return {layer(10.0, {{"H2O", 1.0}}, 1.0), void_layer(4.0), layer(6.0, {{"Fe", 1.0}}, 7.874),
            layer(3.0, {{"Pb", 1.0}}, 11.35)};
}

// I(r) exactly as described: copy the layers inside r (the last one cut),
// run the engine on the copy without build-up, multiply by 4πr².
Result<double> reference_importance(const std::vector<Layer>& layers, const Source& source,
                                    const Quantity& q, double r) {
    // A non-positive radius cuts nothing, and the importance there is 1 by definition.
    if (r <= 0.0) return 1.0;
    std::vector<Layer> cut;
    double inner = 0.0;
    for (const Layer& l : layers) {
        const double end = inner + l.thickness;
        // A layer ending within 1e-12 of r is kept whole. For example, r = 10 + 5e-13 keeps 10 cm
        // of void and drops the next layer instead of adding a sliver of 5e-13 cm.
        if (end <= r + 1e-12) {
            cut.push_back(l);
            inner = end;
            continue;
        }
        // Only a remainder longer than 1e-12 becomes a cut layer; layers 10, 5, 20 at r = 12 give
        // the first whole and the second cut to 2.
        if (inner < r - 1e-12) {
            cut.push_back(l);
            cut.back().thickness = r - inner;
        }
        // Nothing past the first crossing layer is copied, so a faulty layer beyond r is never
        // evaluated.
        break;
    }
    // A radius within the tolerance of zero keeps no layer and so also gives 1.
    if (cut.empty()) return 1.0;
    const auto none = tolvane::BuildupModel::none();
    Result<double> value = 0.0;
    // For secondary-photon dose only the source's top energy goes to compute_secondary_gamma,
    // whatever the particle. Flux picks the mono or the lines kernel by the variant alternative,
    // and every other kind is dose.
    if (q.kind == tolvane::QuantityKind::SecondaryPhotonDose) {
        auto r_ = tolvane::compute_secondary_gamma(cut, tolvane::source_top_energy(source.energy),
                                                   q.geometry, none);
        if (!r_) return r_.take_error();
        value = r_->secondary_photon_dose;
    } else if (q.kind == tolvane::QuantityKind::Flux) {
        // Alternative 0 of the energy variant is MonoEnergy, as the std::get on this branch
        // requires.
        auto r_ = source.energy.index() == 0
                      ? tolvane::point_kernel_mono(cut, std::get<MonoEnergy>(source.energy).energy_ev,
                                                   source.particle, none)
                      : tolvane::point_kernel_lines_flux(cut, std::get<EnergyLines>(source.energy),
                                                         source.particle, none);
        if (!r_) return r_.take_error();
        value = r_->flux;
    } else {
        auto r_ = tolvane::point_kernel_dose(cut, source.energy, source.particle, none, q.geometry);
        if (!r_) return r_.take_error();
        value = *r_->dose;
    }
    // Multiplying by the sphere's area 4πr² leaves only attenuation. In homogeneous iron that is
    // the exp(−Σr) the profile tests compare against.
    return *value * 4.0 * kPi * r * r;
}

// ---- truncation ----------------------------------------------------------------

struct CutCase {
    // Radius at which the three void layers are cut.
    double r;
    // Number of layers kept.
    std::size_t count;
    // Thickness of the last kept layer; unchecked when count is 0.
    double last;
};

class Truncation : public testing::TestWithParam<CutCase> {};

// Void layers with boundaries at 10, 15 and 35 cm. truncate_at, which gives a count and a last
// thickness, and truncated_layers, which gives copies, must agree.
TEST_P(Truncation, KeepsLayersInsideRadius) {
    const std::vector<Layer> layers{void_layer(10.0), void_layer(5.0), void_layer(20.0)};
    const auto c = GetParam();
    const auto cut = tolvane::truncate_at(layers, c.r);
    EXPECT_EQ(cut.count, c.count);
    if (c.count > 0) EXPECT_EQ(cut.last_thickness, c.last);
    const auto copies = tolvane::truncated_layers(layers, c.r);
    ASSERT_EQ(copies.size(), c.count);
    if (c.count > 0) EXPECT_EQ(copies.back().thickness, c.last);
}

// r = 10 + 2e-12 lies beyond tolerance, so a second layer of (10 + 2e-12) − 10 is kept; writing
// the subtraction out matches its rounding exactly. r = 1e9 keeps all three, the last whole.
INSTANTIATE_TEST_SUITE_P(
    Radii, Truncation,
    testing::Values(CutCase{0.0, 0, 0.0}, CutCase{5e-13, 0, 0.0},     // within 1e-12 of 0: nothing
                    CutCase{2e-12, 1, 2e-12}, CutCase{4.0, 1, 4.0},    // a sliver, a part
                    CutCase{10.0 - 5e-13, 1, 10.0},                     // just short: whole
                    CutCase{10.0, 1, 10.0},
                    CutCase{10.0 + 5e-13, 1, 10.0},                     // just beyond: no sliver
                    CutCase{10.0 + 2e-12, 2, (10.0 + 2e-12) - 10.0},    // beyond tolerance: sliver
                    CutCase{12.0, 2, 2.0}, CutCase{35.0, 3, 20.0}, CutCase{1e9, 3, 20.0}));

// ---- agreement with the engine --------------------------------------------------

struct SourceCase {
    // Used as the readable suffix of the test name.
    const char* name;
    Source source;
    Quantity quantity;
};

class MatchesEngine : public testing::TestWithParam<SourceCase> {};

// Exact equality at every radius means ImportanceFunction must reproduce the arithmetic of cutting
// the stack and running the engine, not merely approximate it.
TEST_P(MatchesEngine, BitForBitAtEveryRadius) {
    const auto layers = mixed_stack();
    const auto& c = GetParam();
    ImportanceFunction fn(layers, c.quantity);
    // Negative and zero radii, the boundaries, and 30 cm beyond the 23 cm stack.
    std::vector<double> radii{-1.0, 0.0, 1e-6, 10.0, 14.0, 20.0, 23.0, 30.0};
    // 229 radii from about 0.1 to 22.9 cm, offset by 0 to 6e-3 so most fall inside layers rather
    // than on round values.
    for (int i = 1; i < 230; ++i) radii.push_back(i * 0.1 + 1e-3 * (i % 7));
    for (double b : {10.0, 14.0, 20.0, 23.0}) {
        // Offsets on each side of each boundary, inside and outside the 1e-12 tolerance.
        for (double d : {-2e-12, -5e-13, 5e-13, 2e-12}) radii.push_back(b + d);
    }
    // A second source with another energy between the evaluations must not
    // disturb what the function keeps for the first.
    const Source other{c.source.particle, MonoEnergy{2.5e6}};
    for (double r : radii) {
        auto got = fn(c.source, r);
        auto want = reference_importance(layers, c.source, c.quantity, r);
        ASSERT_TRUE(got.ok()) << got.error().display();
        ASSERT_TRUE(want.ok()) << want.error().display();
        EXPECT_EQ(*got, *want) << c.name << " r=" << r;
        // The second source uses 0.7r, so neither energy nor radius repeats between consecutive
        // calls.
        auto got_other = fn(other, r * 0.7);
        auto want_other = reference_importance(layers, other, c.quantity, r * 0.7);
        ASSERT_TRUE(got_other.ok() && want_other.ok());
        EXPECT_EQ(*got_other, *want_other) << c.name << " r=" << r * 0.7;
    }
    // Every call counts as an evaluation, including the trivial radii that return 1, so two per
    // radius.
    EXPECT_EQ(fn.evaluations(), 2 * radii.size());
}

// Three lines with differing energies, shared by the lines cases below.
const EnergyLines kLines{{6e5, 1.0}, {1.2e6, 3.0}, {2.6e6, 0.5}};

INSTANTIATE_TEST_SUITE_P(
    Quantities, MatchesEngine,
    testing::Values(
        SourceCase{"neutron flux", {Particle::Neutron, MonoEnergy{1.41e7}}, Quantity::flux()},
        SourceCase{"photon flux", {Particle::Photon, MonoEnergy{1e6}}, Quantity::flux()},
        SourceCase{"photon lines flux", {Particle::Photon, kLines}, Quantity::flux()},
        SourceCase{"neutron dose", {Particle::Neutron, MonoEnergy{1.41e7}}, Quantity::dose("AP")},
        SourceCase{"photon dose", {Particle::Photon, MonoEnergy{1e6}}, Quantity::dose("ISO")},
        SourceCase{"photon lines dose", {Particle::Photon, kLines}, Quantity::dose("PA")},
        SourceCase{"neutron secondary", {Particle::Neutron, MonoEnergy{1.41e7}},
                   Quantity::secondary_photon_dose("AP")},
        // The particle is not consulted: neutrons of the photon energy.
        SourceCase{"photon secondary", {Particle::Photon, MonoEnergy{2e6}},
                   Quantity::secondary_photon_dose("ISO")},
        // Lines: the largest line energy alone.
        SourceCase{"neutron lines secondary", {Particle::Neutron, EnergyLines{{2e6, 5.0}, {1.41e7, 1.0}}},
                   Quantity::secondary_photon_dose("AP")}),
    [](const auto& info) {
        // Spaces become underscores because gtest parameter names may hold only letters, digits
        // and underscores.
        std::string n = info.param.name;
        for (char& ch : n) ch = ch == ' ' ? '_' : ch;
        return n;
    });

// ---- the profile -----------------------------------------------------------------

TEST(Importance, HomogeneousLayerFallsAsExpOfSigmaR) {
    // A single 50 cm iron slab: without build-up the importance must equal exp(−Σr) to a relative
    // 1e-13.
    const std::vector<Layer> layers{layer(50.0, {{"Fe", 1.0}}, 7.874)};
    for (Particle p : {Particle::Neutron, Particle::Photon}) {
        // Energies are in eV: 2 MeV neutrons, 1 MeV photons.
        const double e = p == Particle::Neutron ? 2e6 : 1e6;
        auto sigma = tolvane::macroscopic_cross_section(layers[0], e, p);
        ASSERT_TRUE(sigma.ok());
        ImportanceFunction fn(layers, Quantity::flux());
        for (double r : {0.5, 3.0, 17.25, 42.0, 50.0}) {
            auto v = fn(Source{p, MonoEnergy{e}}, r);
            ASSERT_TRUE(v.ok());
            EXPECT_NEAR(*v / std::exp(-*sigma * r), 1.0, 1e-13) << r;
        }
    }
}

// The 10 cm void extends the radius without attenuating, so only the water beyond 10 cm counts.
TEST(Importance, VoidLayersCountTowardsRadiusOnly) {
    const std::vector<Layer> layers{void_layer(10.0), layer(5.0, {{"H2O", 1.0}}, 1.0)};
    auto sigma = tolvane::macroscopic_cross_section(layers[1], 1e6, Particle::Photon);
    ASSERT_TRUE(sigma.ok());
    const Source s{Particle::Photon, MonoEnergy{1e6}};
    ImportanceFunction fn(layers, Quantity::flux());
    // At 7 cm the cut holds only void, so flux times 4πr² gives 1.
    EXPECT_NEAR(*fn(s, 7.0), 1.0, 1e-15);
    // At 12 cm only 2 cm of water attenuates.
    EXPECT_NEAR(*fn(s, 12.0) / std::exp(-*sigma * 2.0), 1.0, 1e-13);
}

TEST(Importance, TrivialRadiiGiveOne) {
    // Even a quantity that could not be evaluated gives 1 where nothing is cut.
    const std::vector<Layer> layers{layer(5.0, {{"Fe", 1.0}}, 7.874)};
    // "nowhere" is an unknown geometry, yet trivial radii return 1 before any evaluation could
    // fail.
    ImportanceFunction fn(layers, Quantity::dose("nowhere"));
    const Source s{Particle::Photon, MonoEnergy{1e6}};
    // 5e-13 is within the tolerance of zero, so nothing is cut.
    for (double r : {0.0, -3.0, 5e-13}) {
        auto v = fn(s, r);
        ASSERT_TRUE(v.ok());
        EXPECT_EQ(*v, 1.0);
    }
    // With no layers nothing is ever cut, so even 10 cm gives 1.
    EXPECT_EQ(*tolvane::importance({}, s, Quantity::flux(), 10.0), 1.0);
}

// ---- errors ------------------------------------------------------------------------

struct ErrorCase {
    const char* name;
    Source source;
    Quantity quantity;
    double r;
    ErrorKind kind;
};

class ImportanceErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(ImportanceErrors, PassesOnTheEvaluationError) {
    // 5 cm iron, then a layer whose element is unknown: reached only beyond 5 cm.
    const std::vector<Layer> layers{layer(5.0, {{"Fe", 1.0}}, 7.874), layer(5.0, {{"Xx", 1.0}}, 1.0)};
    const auto& c = GetParam();
    ImportanceFunction fn(layers, c.quantity);
    for (int round = 0; round < 2; ++round) {  // the same answer when asked again
        auto v = fn(c.source, c.r);
        ASSERT_FALSE(v.ok()) << c.name;
        EXPECT_EQ(v.error().kind, c.kind) << c.name;
        auto want = reference_importance(layers, c.source, c.quantity, c.r);
        ASSERT_FALSE(want.ok());
        // The displayed message must match the reference's, so the engine's error is passed on
        // unchanged.
        EXPECT_EQ(v.error().display(), want.error().display());
    }
}

// Only "bad layer reached" cuts into the Xx layer, at 7 cm. The others fail at 3 cm inside iron
// through the quantity or the source, and 1e12 eV neutrons lie off the table.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportanceErrors,
    testing::Values(
        ErrorCase{"unknown geometry", {Particle::Photon, MonoEnergy{1e6}}, Quantity::dose("nowhere"), 3.0,
                  ErrorKind::UnknownGeometry},
        ErrorCase{"zero energy", {Particle::Photon, MonoEnergy{0.0}}, Quantity::flux(), 3.0,
                  ErrorKind::InvalidEnergy},
        ErrorCase{"empty lines", {Particle::Photon, EnergyLines{}}, Quantity::flux(), 3.0,
                  ErrorKind::InvalidEnergy},
        ErrorCase{"bad layer reached", {Particle::Photon, MonoEnergy{1e6}}, Quantity::flux(), 7.0,
                  ErrorKind::UnknownElement},
        ErrorCase{"energy off the table", {Particle::Neutron, MonoEnergy{1e12}}, Quantity::flux(),
                  3.0, ErrorKind::EnergyOutOfRange}));

// At 4 cm and at 5 cm plus 5e-13, which is within tolerance of the boundary, the Xx layer is not
// copied, so evaluation succeeds.
TEST(Importance, BadLayerBeyondRadiusIsNotReached) {
    const std::vector<Layer> layers{layer(5.0, {{"Fe", 1.0}}, 7.874), layer(5.0, {{"Xx", 1.0}}, 1.0)};
    ImportanceFunction fn(layers, Quantity::flux());
    EXPECT_TRUE(fn(Source{Particle::Photon, MonoEnergy{1e6}}, 4.0).ok());
    EXPECT_TRUE(fn(Source{Particle::Photon, MonoEnergy{1e6}}, 5.0 + 5e-13).ok());
}

}  // namespace
