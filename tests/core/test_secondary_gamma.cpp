// The coupled neutron and secondary-photon dose: bit-for-bit agreement with a
// literal, uncached evaluation of the shell-midpoint model; the same bits
// through a cache shared by truncated stacks; the order of errors; the edge
// cases of the model (void layers, nuclides without production data, the
// outermost layer's half thickness, photon energies outside the coefficient
// table, continuum spectra mixed between two incident energies).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/buildup.h"
#include "core/composition.h"
#include "core/dose.h"
#include "core/engine.h"
#include "core/interpolation.h"
#include "core/nuclide_data.h"
#include "core/photon_production.h"
#include "core/secondary_gamma.h"

namespace {

using tolvane::BuildupModel;
using tolvane::CalcError;
using tolvane::ErrorKind;
using tolvane::Layer;
using tolvane::Material;
using tolvane::Particle;
using tolvane::PhotonLine;
using tolvane::PhotonSpectrum;
using tolvane::Result;
using tolvane::SecondaryGammaCache;
using tolvane::SecondaryGammaResult;

constexpr double kFourPi = 12.566370614359172;
constexpr double kPi = 3.141592653589793;

Layer void_layer(double thickness) { return Layer{thickness, std::nullopt}; }

Layer material_layer(double thickness, std::vector<std::pair<std::string, double>> composition,
                     double density) {
    return Layer{thickness, Material{std::move(composition), "mass", density}};
}

Layer steel(double t) {
    return material_layer(t, {{"Fe", 0.70}, {"Cr", 0.18}, {"Ni", 0.10}, {"Mn", 0.02}}, 7.9);
}
Layer concrete(double t) {
    return material_layer(t,
                          {{"H", 0.01}, {"O", 0.53}, {"Si", 0.337}, {"Ca", 0.044}, {"Al", 0.034},
                           {"Na", 0.016}, {"Fe", 0.014}, {"K", 0.013}, {"C", 0.001}},
                          2.3);
}
Layer lead(double t) { return material_layer(t, {{"Pb", 1.0}}, 11.35); }
Layer water(double t) { return material_layer(t, {{"H2O", 1.0}}, 1.0); }

using SpectraSource = std::function<std::vector<PhotonSpectrum>(std::string_view, double)>;

// The shell-midpoint model written out step by step with fresh lookups: no
// caching, every cross section evaluated where the model uses it.
Result<SecondaryGammaResult> literal_model(const std::vector<Layer>& layers, double e,
                                           std::string_view geometry, const BuildupModel& model,
                                           const SpectraSource& spectra = tolvane::continuum_photon_spectra) {
    using tolvane::macroscopic_cross_section;
    if (e <= 0.0) return CalcError::invalid_energy(e);
    double outer = 0.0;
    for (const Layer& l : layers) outer += l.thickness;
    auto pk = tolvane::point_kernel_mono(layers, e, Particle::Neutron, model);
    if (!pk) return pk.take_error();
    auto h_n = tolvane::dose_coefficient(e, Particle::Neutron, geometry);
    if (!h_n) return h_n.take_error();
    const double d_n = pk->flux * *h_n * 1e-12;
    const std::size_t n = layers.size();
    std::vector<double> r(n + 1, 0.0), tau(n + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        auto s = macroscopic_cross_section(layers[i], e, Particle::Neutron);
        if (!s) return s.take_error();
        r[i + 1] = r[i] + layers[i].thickness;
        tau[i + 1] = tau[i] + *s * layers[i].thickness;
    }
    double d_g = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!layers[i].material) continue;
        const Material& m = *layers[i].material;
        const double t = layers[i].thickness;
        auto comp = tolvane::resolve_composition(m.composition, m.fraction);
        if (!comp) return comp.take_error();
        const double r_m = t * 0.5 + r[i];
        auto s_n = macroscopic_cross_section(layers[i], e, Particle::Neutron);
        if (!s_n) return s_n.take_error();
        const double tau_m = *s_n * 0.5 * t + tau[i];
        const double b_m = tolvane::evaluate_buildup(model, tau_m);
        const double phi_m = std::exp(-tau_m) * (1 / (r_m * kFourPi * r_m)) * b_m;
        const double g = 1 / ((outer - r_m) * kFourPi * (outer - r_m));
        for (const auto& nf : *comp) {
            auto a = tolvane::atomic_mass(nf.nuclide);
            if (!a) return a.take_error();
            const double atoms = m.density * nf.mass_fraction * 6.02214076e23 / *a;
            for (const PhotonLine& line : tolvane::discrete_photon_lines(nf.nuclide, e)) {
                const double s = line.cross_section_b * atoms * 1e-24 * phi_m * 4 * kPi * r_m * r_m * t;
                auto sg = macroscopic_cross_section(layers[i], line.energy_ev, Particle::Photon);
                if (!sg) return sg.take_error();
                double tau_g = *sg * 0.5 * t;
                for (std::size_t j = i + 1; j < n; ++j) {
                    auto sj = macroscopic_cross_section(layers[j], line.energy_ev, Particle::Photon);
                    if (!sj) return sj.take_error();
                    tau_g += *sj * layers[j].thickness;
                }
                auto h_g = tolvane::dose_coefficient(line.energy_ev, Particle::Photon, geometry);
                if (h_g) d_g += s * g * std::exp(-tau_g) * *h_g * 1e-12;
            }
            for (const PhotonSpectrum& sp : spectra(nf.nuclide, e)) {
                const auto& x = sp.energies_ev;
                const auto& p = sp.densities;
                if (x.size() < 2) continue;
                const double big_p = sp.cross_section_b * atoms * 1e-24 * phi_m * 4 * kPi * r_m * r_m * t;
                for (std::size_t k = 0; k + 1 < x.size(); ++k) {
                    const double width = x[k + 1] - x[k];
                    if (width <= 0) continue;
                    const double eps = (x[k] + x[k + 1]) * 0.5;
                    if (eps <= 0) continue;
                    auto sg = macroscopic_cross_section(layers[i], eps, Particle::Photon);
                    double tau_g = sg ? *sg * 0.5 * t : 0.0;
                    for (std::size_t j = i + 1; j < n; ++j) {
                        auto sj = macroscopic_cross_section(layers[j], eps, Particle::Photon);
                        if (sj) tau_g += *sj * layers[j].thickness;
                    }
                    double y = width * ((p[k] + p[k + 1]) * 0.5) * big_p;
                    y = y * g;
                    auto h_g = tolvane::dose_coefficient(eps, Particle::Photon, geometry);
                    if (h_g) d_g += std::exp(-tau_g) * y * *h_g * 1e-12;
                }
            }
        }
    }
    return SecondaryGammaResult{d_n, d_g, d_n + d_g, outer, 1.0};
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expect_same(const Result<SecondaryGammaResult>& got, const Result<SecondaryGammaResult>& want) {
    ASSERT_EQ(got.ok(), want.ok()) << (got.ok() ? want.error().display() : got.error().display());
    if (!want.ok()) {
        EXPECT_EQ(got.error().display(), want.error().display());
        return;
    }
    EXPECT_TRUE(same_bits(got->neutron_dose, want->neutron_dose)) << got->neutron_dose << " vs " << want->neutron_dose;
    EXPECT_TRUE(same_bits(got->secondary_photon_dose, want->secondary_photon_dose))
        << got->secondary_photon_dose << " vs " << want->secondary_photon_dose;
    EXPECT_TRUE(same_bits(got->total_dose, want->total_dose));
    EXPECT_TRUE(same_bits(got->total_distance_cm, want->total_distance_cm));
    EXPECT_EQ(got->source_strength, 1.0);
}

// ---- agreement with the literal model -------------------------------------------

struct Case {
    const char* name;
    std::vector<Layer> layers;
    double energy_ev;
    const char* geometry;
    BuildupModel model;
};

std::vector<Case> cases() {
    return {
        {"steel_14MeV", {steel(10.0)}, 1.41e7, "AP", BuildupModel::none()},
        {"concrete_steel_lead", {concrete(30.0), steel(5.0), lead(5.0)}, 1.41e7, "ISO",
         BuildupModel::linear(0.5)},
        {"voids_between", {void_layer(5.0), steel(3.0), void_layer(2.0), concrete(10.0)}, 2e6, "PA",
         BuildupModel::taylor(3.0, 0.1, -0.05)},
        {"thermal_capture", {water(10.0), concrete(20.0)}, 0.0253, "ROT",
         BuildupModel::polynomial({0.3, 0.01})},
        {"lead_only", {lead(2.0), lead(3.0)}, 5e6, "LLAT", BuildupModel::constant(2.0)},
        {"fe56_alone", {material_layer(4.0, {{"Fe56", 1.0}}, 7.874)}, 1e6, "RLAT", BuildupModel::none()},
    };
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class AgreesWithLiteralModel : public testing::TestWithParam<Case> {};

TEST_P(AgreesWithLiteralModel, SameBits) {
    const Case& c = GetParam();
    auto got = tolvane::compute_secondary_gamma(c.layers, c.energy_ev, c.geometry, c.model);
    ASSERT_TRUE(got.ok()) << got.error().display();
    EXPECT_GT(got->secondary_photon_dose, 0.0);
    expect_same(got, literal_model(c.layers, c.energy_ev, c.geometry, c.model));
    // Layers held elsewhere, by pointer, as the binding layer passes them.
    std::vector<const Layer*> held;
    for (const Layer& l : c.layers) held.push_back(&l);
    expect_same(tolvane::compute_secondary_gamma(std::span<const Layer* const>(held), c.energy_ev,
                                                 c.geometry, c.model),
                got);
}

INSTANTIATE_TEST_SUITE_P(Stacks, AgreesWithLiteralModel, testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SecondaryGamma, NeutronPartIsThePointKernelDose) {
    const std::vector<Layer> layers{concrete(20.0), steel(4.0)};
    const BuildupModel model = BuildupModel::linear(0.2);
    auto got = tolvane::compute_secondary_gamma(layers, 1.41e7, "AP", model);
    auto pk = tolvane::point_kernel_mono(layers, 1.41e7, Particle::Neutron, model);
    auto h = tolvane::dose_coefficient(1.41e7, Particle::Neutron, "AP");
    ASSERT_TRUE(got.ok() && pk.ok() && h.ok());
    EXPECT_TRUE(same_bits(got->neutron_dose, pk->flux * *h * 1e-12));
    EXPECT_TRUE(same_bits(got->total_dose, got->neutron_dose + got->secondary_photon_dose));
    EXPECT_EQ(got->total_distance_cm, 24.0);
}

// ---- the cache shared by truncated stacks ---------------------------------------

// The stack cut at radius r as the importance function cuts it.
std::vector<Layer> truncated(const std::vector<Layer>& layers, double r) {
    std::vector<Layer> out;
    double inner = 0.0;
    for (const Layer& l : layers) {
        const double end = inner + l.thickness;
        if (end <= r + 1e-12) {
            out.push_back(l);
            inner = end;
            continue;
        }
        if (inner < r - 1e-12) out.push_back(Layer{r - inner, l.material});
        break;
    }
    return out;
}

TEST(SecondaryGammaCache, TruncatedStacksGiveThePlainBits) {
    const std::vector<Layer> full{concrete(20.0), void_layer(3.0), steel(6.0), lead(4.0)};
    SecondaryGammaCache cache(full);
    struct Eval {
        double r;
        double energy;
        const char* geometry;
    };
    // Outer radii first, then inner ones, energies and geometries interleaved
    // (more than the cache keeps, so earlier sets are rebuilt), repeats too.
    const std::vector<Eval> evals{
        {33.0, 1.41e7, "AP"}, {5.0, 1.41e7, "AP"},   {21.5, 1.41e7, "AP"}, {33.0, 2e6, "ISO"},
        {26.0, 1.41e7, "PA"}, {12.0, 0.0253, "AP"},  {29.0, 1.41e7, "AP"}, {33.0, 1e-4, "AP"},
        {33.0, 5e6, "ROT"},   {23.0, 1.41e7, "AP"},  {33.0, 1.41e7, "AP"}, {0.5, 2e6, "ISO"},
        {33.0, 3e7, "AP"},    {33.0, 1.41e7, "XX"},  {20.0, 1.41e7, "AP"},
    };
    for (const BuildupModel& model : {BuildupModel::none(), BuildupModel::linear(0.4)}) {
        for (const Eval& ev : evals) {
            SCOPED_TRACE(testing::Message() << "r=" << ev.r << " E=" << ev.energy << " " << ev.geometry);
            const std::vector<Layer> cut = truncated(full, ev.r);
            expect_same(tolvane::compute_secondary_gamma(cache, cut, ev.energy, ev.geometry, model),
                        tolvane::compute_secondary_gamma(cut, ev.energy, ev.geometry, model));
        }
    }
}

TEST(SecondaryGammaCache, RefusesAStackItWasNotBuiltFor) {
    const std::vector<Layer> full{concrete(20.0), steel(6.0)};
    SecondaryGammaCache cache(full);
    const std::vector<Layer> other{steel(20.0)};
    const std::vector<Layer> longer{concrete(20.0), steel(6.0), lead(1.0)};
    const std::vector<Layer> emptied{void_layer(20.0)};
    for (const auto* layers : {&other, &longer, &emptied}) {
        EXPECT_THROW(tolvane::compute_secondary_gamma(cache, *layers, 1e6, "AP", BuildupModel::none()),
                     tolvane::InternalFault);
    }
}

// ---- errors, first met wins ----------------------------------------------------

struct ErrorCase {
    const char* name;
    std::vector<Layer> layers;
    double energy_ev;
    const char* geometry;
    const char* text;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ErrorOrder : public testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorOrder, FirstErrorWins) {
    const ErrorCase& c = GetParam();
    auto got = tolvane::compute_secondary_gamma(c.layers, c.energy_ev, c.geometry, BuildupModel::none());
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().display(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorOrder,
    testing::Values(
        ErrorCase{"zero_energy", {steel(1.0)}, 0.0, "XX", "invalid energy: 0 eV (must be > 0)"},
        ErrorCase{"negative_energy", {}, -5.0, "AP", "invalid energy: -5 eV (must be > 0)"},
        ErrorCase{"nan_energy", {steel(1.0)}, std::nan(""), "AP", "invalid energy: NaN eV (must be > 0)"},
        // The removal cross section of the first layer fails before the bad
        // composition of the second and before the unknown geometry.
        ErrorCase{"removal_range_first",
                  {water(1.0), material_layer(1.0, {{"Xx", 1.0}}, 1.0)},
                  2.5e7,
                  "XX",
                  "energy 25000000 eV is outside data range [0.00001, 20000000] for nuclide H1"},
        ErrorCase{"composition_before_geometry",
                  {steel(1.0), material_layer(1.0, {{"Xx", 1.0}}, 1.0)},
                  1e6,
                  "XX",
                  "unknown element: Xx"},
        ErrorCase{"unknown_geometry", {steel(1.0)}, 1e6, "XX",
                  "unknown dose geometry: XX (expected AP, PA, RLAT, LLAT, ROT, or ISO)"},
        ErrorCase{"neutron_coefficient_range", {steel(1.0)}, 1e-4, "AP",
                  "energy 0.0001 eV is outside data range [0.001, 10000000000] for nuclide neutron dose AP"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SecondaryGamma, ErrorsAreThoseOfTheLiteralModel) {
    for (const ErrorCase& c : {ErrorCase{"", {water(1.0), steel(1.0)}, 2.5e7, "AP", ""},
                               ErrorCase{"", {steel(1.0), material_layer(1.0, {{"Xx", 1.0}}, 1.0)}, 1e6, "AP", ""},
                               ErrorCase{"", {steel(1.0)}, 1e-4, "ISO", ""}}) {
        expect_same(tolvane::compute_secondary_gamma(c.layers, c.energy_ev, c.geometry, BuildupModel::none()),
                    literal_model(c.layers, c.energy_ev, c.geometry, BuildupModel::none()));
    }
}

// ---- edge cases of the model ---------------------------------------------------

TEST(SecondaryGamma, VoidOnlyStackHasNoPhotons) {
    const std::vector<Layer> layers{void_layer(4.0), void_layer(6.0)};
    auto got = tolvane::compute_secondary_gamma(layers, 1e6, "AP", BuildupModel::none());
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got->secondary_photon_dose, 0.0);
    EXPECT_EQ(got->total_dose, got->neutron_dose);
    EXPECT_EQ(got->neutron_dose, 0.0007957747154594767 * *tolvane::dose_coefficient(1e6, Particle::Neutron, "AP") * 1e-12);
    EXPECT_EQ(got->total_distance_cm, 10.0);
}

TEST(SecondaryGamma, EmptyStackSpreadsOverNothing) {
    auto got = tolvane::compute_secondary_gamma(std::vector<Layer>{}, 1e6, "AP", BuildupModel::none());
    ASSERT_TRUE(got.ok());
    EXPECT_TRUE(std::isinf(got->neutron_dose));
    EXPECT_EQ(got->secondary_photon_dose, 0.0);
    EXPECT_EQ(got->total_distance_cm, 0.0);
}

TEST(SecondaryGamma, NuclidesWithoutProductionDataAddNothing) {
    // H1 has no production record; H2 has one, so take pure H1.
    ASSERT_TRUE(tolvane::discrete_photon_lines("H1", 1e6).empty());
    ASSERT_TRUE(tolvane::continuum_photon_spectra("H1", 1e6).empty());
    const std::vector<Layer> layers{material_layer(10.0, {{"H1", 1.0}}, 0.1), void_layer(1.0)};
    for (double e : {0.0253, 1e6, 1.41e7}) {
        auto got = tolvane::compute_secondary_gamma(layers, e, "AP", BuildupModel::none());
        ASSERT_TRUE(got.ok());
        EXPECT_EQ(got->secondary_photon_dose, 0.0);
        EXPECT_EQ(got->total_dose, got->neutron_dose);
    }
}

// The first candidate nuclide (with an atomic mass) whose production at the
// neutron energy passes `wanted`; the production data decide which one.
template <class Pred>
std::string first_nuclide(double e, Pred wanted) {
    for (const char* n : {"Fe56", "Gd157", "Ir191", "Sm149", "Eu153", "Hf177", "Co59", "Ta181",
                          "Cs133", "Gd156", "Sm154", "B10", "Li6"}) {
        if (tolvane::is_nuclide(n) && wanted(tolvane::discrete_photon_lines(n, e),
                                             tolvane::continuum_photon_spectra(n, e))) {
            return n;
        }
    }
    return {};
}

// A single layer of a nuclide with lines only: its photons start at the
// mid-radius t/2, cross half the layer and spread over 4π (t/2)².
TEST(SecondaryGamma, OutermostLayerSeesHalfItsThickness) {
    const double t = 6.0, e = 1.41e7, rho = 7.874;
    const std::string nuclide = first_nuclide(e, [](const auto& lines, const auto& spectra) {
        return !lines.empty() && spectra.empty();
    });
    ASSERT_FALSE(nuclide.empty()) << "no candidate nuclide has lines only";
    const std::vector<Layer> layers{material_layer(t, {{nuclide, 1.0}}, rho)};
    const double half = t / 2;
    const double sigma_n = *tolvane::macroscopic_cross_section(layers[0], e, Particle::Neutron);
    const double phi_mid = std::exp(-sigma_n * half) / (4 * kPi * half * half);
    const double atoms = rho * 6.02214076e23 / *tolvane::atomic_mass(nuclide);
    double expected = 0.0;
    for (const PhotonLine& line : tolvane::discrete_photon_lines(nuclide, e)) {
        const double mu = *tolvane::macroscopic_cross_section(layers[0], line.energy_ev, Particle::Photon);
        auto h = tolvane::dose_coefficient(line.energy_ev, Particle::Photon, "AP");
        if (!h) continue;
        const double produced = line.cross_section_b * 1e-24 * atoms * phi_mid * 4 * kPi * half * half * t;
        expected += produced * std::exp(-mu * half) / (4 * kPi * half * half) * *h * 1e-12;
    }
    ASSERT_GT(expected, 0.0);
    auto got = tolvane::compute_secondary_gamma(layers, e, "AP", BuildupModel::none());
    ASSERT_TRUE(got.ok());
    EXPECT_NEAR(got->secondary_photon_dose, expected, expected * 1e-12) << nuclide;

    // A void shell outside moves the surface out: only the spreading changes.
    const double v = 4.0;
    const std::vector<Layer> outside{layers[0], void_layer(v)};
    auto farther = tolvane::compute_secondary_gamma(outside, e, "AP", BuildupModel::none());
    ASSERT_TRUE(farther.ok());
    EXPECT_NEAR(farther->secondary_photon_dose, expected * (half * half) / ((half + v) * (half + v)),
                expected * 1e-12);
}

// Photon energies outside the photon coefficient table add nothing and do not
// fail (the production data hold lines below its first energy).
TEST(SecondaryGamma, PhotonsOutsideTheCoefficientTableAddNothing) {
    const double e = 1.41e7;
    auto outside = [](const PhotonLine& l) { return !tolvane::dose_coefficient(l.energy_ev, Particle::Photon, "AP").ok(); };
    const std::string nuclide = first_nuclide(e, [&](const auto& lines, const auto&) {
        const auto n = std::count_if(lines.begin(), lines.end(), outside);
        return n > 0 && static_cast<std::size_t>(n) < lines.size();
    });
    ASSERT_FALSE(nuclide.empty()) << "no candidate nuclide has a line outside the coefficient table";
    const std::vector<Layer> layers{material_layer(1.0, {{nuclide, 1.0}}, 8.0), steel(1.0)};
    auto got = tolvane::compute_secondary_gamma(layers, e, "AP", BuildupModel::none());
    ASSERT_TRUE(got.ok()) << got.error().display();
    EXPECT_TRUE(std::isfinite(got->secondary_photon_dose));
    EXPECT_GT(got->secondary_photon_dose, 0.0);
    expect_same(got, literal_model(layers, e, "AP", BuildupModel::none()));
}

// Continuum spectra between two tabulated incident energies are mixed
// linearly in neutron energy on the longer of the two grids. Here the mixing
// is written out from the raw production record, independently of the
// production data's own evaluation.
std::vector<PhotonSpectrum> mixed_by_hand(std::string_view nuclide, double e) {
    std::vector<PhotonSpectrum> out;
    auto record = tolvane::find_production_record(nuclide);
    if (!record) return out;
    for (std::size_t c = 0; c < record->continuum_count(); ++c) {
        const auto reaction = record->continuum(c);
        const double s = tolvane::interpolate(reaction.energies(), reaction.cross_sections(), e).value_or(0.0);
        const std::size_t n = reaction.spectrum_count();
        if (s <= 0 || n == 0) continue;
        auto copy = [&](const tolvane::OutgoingSpectrum& sp) {
            return PhotonSpectrum{s, {sp.energies.begin(), sp.energies.end()},
                                  {sp.densities.begin(), sp.densities.end()}};
        };
        if (n == 1 || e < reaction.spectrum(0).incident_energy) {
            out.push_back(copy(reaction.spectrum(0)));
            continue;
        }
        if (e > reaction.spectrum(n - 1).incident_energy) {
            out.push_back(copy(reaction.spectrum(n - 1)));
            continue;
        }
        std::size_t k = 0;
        while (k + 2 < n && reaction.spectrum(k + 1).incident_energy <= e) ++k;
        const auto lo = reaction.spectrum(k), hi = reaction.spectrum(k + 1);
        const auto& grid = hi.energies.size() > lo.energies.size() ? hi.energies : lo.energies;
        PhotonSpectrum mixed{s, {grid.begin(), grid.end()}, {}};
        const double f = (e - lo.incident_energy) / (hi.incident_energy - lo.incident_energy);
        for (double x : grid) {
            const double p0 = tolvane::interpolate(lo.energies, lo.densities, x).value_or(0.0);
            const double p1 = tolvane::interpolate(hi.energies, hi.densities, x).value_or(0.0);
            mixed.densities.push_back(p0 + f * (p1 - p0));
        }
        out.push_back(std::move(mixed));
    }
    return out;
}

TEST(SecondaryGamma, ContinuumMixedBetweenTwoIncidentEnergies) {
    auto record = tolvane::find_production_record("Pb208");
    ASSERT_TRUE(record.has_value());
    ASSERT_EQ(record->line_grid(), std::nullopt);
    const auto reaction = record->continuum(0);
    ASSERT_GT(reaction.spectrum_count(), 3u);
    const std::vector<Layer> layers{material_layer(2.0, {{"Pb208", 1.0}}, 11.35), lead(3.0)};
    const std::size_t k = reaction.spectrum_count() - 3;
    const double lo = reaction.spectrum(k).incident_energy, hi = reaction.spectrum(k + 1).incident_energy;
    for (double e : {lo, (lo + hi) * 0.5, lo + (hi - lo) * 0.9, hi}) {
        SCOPED_TRACE(testing::Message() << "E=" << e);
        auto got = tolvane::compute_secondary_gamma(layers, e, "AP", BuildupModel::none());
        ASSERT_TRUE(got.ok());
        EXPECT_GT(got->secondary_photon_dose, 0.0);
        auto want = literal_model(layers, e, "AP", BuildupModel::none(), mixed_by_hand);
        ASSERT_TRUE(want.ok());
        EXPECT_NEAR(got->secondary_photon_dose, want->secondary_photon_dose, want->secondary_photon_dose * 1e-13);
    }
}

}  // namespace
