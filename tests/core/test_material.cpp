/*
 * Tests cover building, resolving and mixing materials. make_material checks density first, then
 * emptiness, then each fraction, and keeps the composition and fraction type as given.
 * nuclide_mass_fractions resolves a material into nuclide mass fractions, and that is where
 * unknown elements and malformed formulas surface. volume_mix and mass_mix combine two materials
 * by share into a "mass" material whose composition is sorted by name, free of repeats, sums to 1
 * and resolves to itself. Shares are checked before either material is resolved, and a is resolved
 * before b.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/material.h"

namespace tolvane {
namespace {

using Composition = std::vector<std::pair<std::string, double>>;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Throws when construction is refused, so a bad fixture stops the test at once; the fraction type
// defaults to "mass".
Material material(Composition composition, double density, std::string fraction = "mass") {
    auto m = make_material(std::move(composition), density, std::move(fraction));
    if (!m) throw std::runtime_error("material refused");
    return std::move(*m);
}

// The std::map orders nuclides by name, so comparisons ignore the order resolution returns them
// in.
std::map<std::string, double> fractions_of(const Material& m) {
    auto r = nuclide_mass_fractions(m);
    if (!r) throw std::runtime_error("resolution failed");
    std::map<std::string, double> out;
    for (const auto& f : *r) out[f.nuclide] = f.mass_fraction;
    return out;
}

std::map<std::string, double> composition_of(const Material& m) {
    std::map<std::string, double> out;
    for (const auto& [key, value] : m.composition) out[key] = value;
    return out;
}

// Requires the same key set and each value within tol; a tol of 0 demands exact equality.
void expect_near_maps(const std::map<std::string, double>& a, const std::map<std::string, double>& b,
                      double tol) {
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, value] : a) {
        ASSERT_TRUE(b.count(name)) << name;
        EXPECT_NEAR(value, b.at(name), tol) << name;
    }
}

struct ConstructionCase {
    const char* what;
    Composition composition;
    double density;
    ErrorKind kind;
};

// The mixed cases fix the order: a bad density wins over an empty composition or a bad fraction,
// and emptiness is checked before fractions.
TEST(MaterialConstruction, ChecksDensityThenEmptinessThenFractions) {
    const ConstructionCase cases[] = {
        {"zero density", {{"Fe", 1.0}}, 0.0, ErrorKind::InvalidDensity},
        {"negative density", {{"Fe", 1.0}}, -7.874, ErrorKind::InvalidDensity},
        {"NaN density", {{"Fe", 1.0}}, kNaN, ErrorKind::InvalidDensity},
        {"density before emptiness", {}, 0.0, ErrorKind::InvalidDensity},
        {"density before fractions", {{"Fe", -1.0}}, -1.0, ErrorKind::InvalidDensity},
        {"empty", {}, 1.0, ErrorKind::InvalidComposition},
        {"zero fraction", {{"Fe", 1.0}, {"C", 0.0}}, 1.0, ErrorKind::InvalidComposition},
        {"negative fraction", {{"Fe", -0.5}}, 1.0, ErrorKind::InvalidComposition},
        {"NaN fraction", {{"Fe", kNaN}}, 1.0, ErrorKind::InvalidComposition},
    };
    for (const auto& c : cases) {
        auto m = make_material(c.composition, c.density, "mass");
        ASSERT_FALSE(m.ok()) << c.what;
        EXPECT_EQ(m.error().kind, c.kind) << c.what;
        // An InvalidDensity error carries the offending density; NaN never equals itself, so for
        // NaN only the kind is checked.
        if (c.kind == ErrorKind::InvalidDensity) {
            EXPECT_TRUE(m.error().value == c.density || std::isnan(c.density)) << c.what;
        }
    }
}

TEST(MaterialConstruction, KeepsWhatWasGivenAndChecksTheFractionTypeOnlyWhenResolving) {
    // An unknown "Xx" and the "volume" type both pass construction, and the material keeps them
    // unchanged.
    const Material m = material({{"H2O", 1.0}, {"Xx", 2.0}}, 1.5, "volume");
    EXPECT_EQ(m.composition, (Composition{{"H2O", 1.0}, {"Xx", 2.0}}));
    EXPECT_EQ(m.fraction, "volume");
    EXPECT_EQ(m.density, 1.5);
    auto r = nuclide_mass_fractions(m);
    ASSERT_FALSE(r.ok());
    // Xx alone resolves to UnknownElement in the mixing tests, so InvalidComposition here shows
    // the fraction type is refused first.
    EXPECT_EQ(r.error().kind, ErrorKind::InvalidComposition);
}

TEST(MaterialResolution, IronByMassSumsToOne) {
    // Natural iron resolves to its four isotopes Fe54 to Fe58, summing to 1 within 1e-15.
    const auto f = fractions_of(material({{"Fe", 1.0}}, 7.874));
    double sum = 0.0;
    for (const auto& [name, value] : f) sum += value;
    EXPECT_EQ(f.size(), 4u);
    EXPECT_TRUE(f.count("Fe54") && f.count("Fe56") && f.count("Fe57") && f.count("Fe58"));
    EXPECT_NEAR(sum, 1.0, 1e-15);
}

TEST(Mixing, DensitiesByVolumeAndByMass) {
    const Material a = material({{"Fe", 1.0}}, 1.0);
    const Material b = material({{"C", 1.0}}, 3.0);
    // By volume the density is the share-weighted mean, (1 + 3) / 2 = 2. By mass it is the
    // harmonic form, 1 / (0.5/1 + 0.5/3) = 1.5.
    EXPECT_EQ(volume_mix(a, 1.0, b, 1.0)->density, 2.0);
    EXPECT_DOUBLE_EQ(mass_mix(a, 1.0, b, 1.0)->density, 1.0 / (0.5 / 1.0 + 0.5 / 3.0));
    // 25 % iron by volume at 7.874 in water: 0.25 * 7.874 + 0.75 * 1.
    const Material iron = material({{"Fe", 1.0}}, 7.874);
    const Material water = material({{"H2O", 1.0}}, 1.0);
    // 0.25 · 7.874 + 0.75 · 1 = 2.7185.
    EXPECT_DOUBLE_EQ(volume_mix(iron, 0.25, water, 0.75)->density, 2.7185);
    EXPECT_DOUBLE_EQ(mass_mix(iron, 0.25, water, 0.75)->density, 1.0 / (0.25 / 7.874 + 0.75));
}

TEST(Mixing, MassSharesFollowTheRule) {
    const Material a = material({{"Fe", 1.0}}, 1.0);
    const Material b = material({{"C", 1.0}}, 3.0);
    const auto fa = fractions_of(a);
    const auto fb = fractions_of(b);

    // By volume 1:1 the grams per cm³ are 0.5 and 1.5: iron carries a quarter of the mass.
    auto v = volume_mix(a, 1.0, b, 1.0);
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v->fraction, "mass");
    std::map<std::string, double> expected;
    // Iron and carbon share no nuclides, so each material's fractions are simply scaled by its
    // mass share.
    for (const auto& [n, w] : fa) expected[n] = 0.25 * w;
    for (const auto& [n, w] : fb) expected[n] = 0.75 * w;
    expect_near_maps(composition_of(*v), expected, 1e-15);

    // By mass 1:3 the shares are the normalised fractions themselves.
    auto m = mass_mix(a, 1.0, b, 3.0);
    ASSERT_TRUE(m.ok());
    expect_near_maps(composition_of(*m), expected, 1e-15);
    // 1 / (0.25/1 + 0.75/3) = 2.
    EXPECT_DOUBLE_EQ(m->density, 1.0 / (0.25 / 1.0 + 0.75 / 3.0));
}

// Fe56 is in both materials, so its two shares must merge into one entry, leaving four nuclides.
TEST(Mixing, SharedNuclidesAddUp) {
    const Material iron = material({{"Fe", 1.0}}, 7.874);
    const Material fe56 = material({{"Fe56", 1.0}}, 8.0);
    const auto fi = fractions_of(iron);
    auto m = mass_mix(iron, 0.5, fe56, 0.5);
    ASSERT_TRUE(m.ok());
    const auto c = composition_of(*m);
    EXPECT_EQ(c.size(), 4u);
    // Half of the pure Fe56 material plus half of natural iron's Fe56 fraction.
    EXPECT_NEAR(c.at("Fe56"), 0.5 * fi.at("Fe56") + 0.5, 1e-15);
    EXPECT_NEAR(c.at("Fe54"), 0.5 * fi.at("Fe54"), 1e-15);
}

TEST(Mixing, FractionsAreNormalisedAndSelfMixingIsIdentity) {
    // Atom fractions are resolved through atomic masses; the mix is still expressed by mass.
    const Material a = material({{"H", 2.0}, {"O", 1.0}}, 1.0, "atom");
    const Material b = material({{"Pb", 1.0}}, 11.35);
    // Both mixers share a signature, so every check runs against each through a function pointer.
    for (auto mix : {&volume_mix, &mass_mix}) {
        auto twice = mix(a, 2.0, b, 2.0);
        auto half = mix(a, 0.5, b, 0.5);
        ASSERT_TRUE(twice.ok() && half.ok());
        // Scaling both shares by four gives bit-identical density and composition, so only the
        // ratio of the shares matters.
        EXPECT_EQ(twice->density, half->density);
        EXPECT_EQ(twice->composition, half->composition);

        // Mixing b with itself in any ratio must give back b's own nuclide fractions and density.
        auto self = mix(b, 0.3, b, 0.7);
        ASSERT_TRUE(self.ok());
        expect_near_maps(composition_of(*self), fractions_of(b), 1e-15);
        EXPECT_NEAR(self->density, b.density, 1e-14);
    }
    // The volume-mix density is compared to the bit with the share-weighted sum written out.
    EXPECT_EQ(volume_mix(b, 0.3, b, 0.7)->density, 0.3 * 11.35 + 0.7 * 11.35);
}

TEST(Mixing, ResultResolvesToItself) {
    const Material concrete = material({{"H", 0.01}, {"O", 0.53}, {"Si", 0.34}, {"Ca", 0.044},
                                        {"Al", 0.034}, {"Fe", 0.014}, {"Na", 0.016}, {"K", 0.013}},
                                       2.3);
    const Material steel = material({{"Fe", 0.7}, {"Cr", 0.18}, {"Ni", 0.1}, {"Mn", 0.02}}, 7.9);
    // 90 % concrete and 10 % steel by volume, eight and four elements with overlapping iron.
    auto m = volume_mix(concrete, 0.9, steel, 0.1);
    ASSERT_TRUE(m.ok());
    // Sorted by name, no repeats, summing to 1; resolving again gives the same pairs.
    double sum = 0.0;
    for (std::size_t i = 0; i < m->composition.size(); ++i) {
        // Strictly increasing names prove both the sort and the absence of repeated nuclides.
        if (i > 0) EXPECT_LT(m->composition[i - 1].first, m->composition[i].first);
        sum += m->composition[i].second;
    }
    EXPECT_NEAR(sum, 1.0, 1e-14);
    // Resolving the mixture again returns the same nuclides in the same order with the same
    // fractions.
    auto again = nuclide_mass_fractions(*m);
    ASSERT_TRUE(again.ok());
    ASSERT_EQ(again->size(), m->composition.size());
    for (std::size_t i = 0; i < again->size(); ++i) {
        EXPECT_EQ((*again)[i].nuclide, m->composition[i].first);
        EXPECT_NEAR((*again)[i].mass_fraction, m->composition[i].second, 1e-15);
    }
}

// A zero share leaves exactly the other material: density 1 and b's fractions with no tolerance.
TEST(Mixing, ZeroFractionLeavesTheOtherMaterial) {
    const Material a = material({{"Fe", 1.0}}, 7.874);
    const Material b = material({{"H2O", 1.0}}, 1.0);
    for (auto mix : {&volume_mix, &mass_mix}) {
        auto m = mix(a, 0.0, b, 1.0);
        ASSERT_TRUE(m.ok());
        EXPECT_EQ(m->density, 1.0);
        expect_near_maps(composition_of(*m), fractions_of(b), 0.0);
        EXPECT_TRUE(nuclide_mass_fractions(*m).ok());
    }
}

struct MixFailCase {
    const char* what;
    double frac_a;
    double frac_b;
    bool bad_a;   // mat_a has an unknown element "Xx"
    bool bad_b;   // mat_b has the malformed formula "h2o"
    ErrorKind kind;
};

TEST(Mixing, ErrorsAndTheirOrder) {
    const Material good = material({{"Fe", 1.0}}, 7.874);
    const Material bad_a = material({{"Xx", 1.0}}, 1.0);
    const Material bad_b = material({{"h2o", 1.0}}, 1.0);
    // Shares are refused first, even when both materials are bad; a negative share fails though
    // the shares sum to 1. Then a is resolved before b, and b is resolved even when its share is
    // 0.
    const MixFailCase cases[] = {
        {"negative a", -0.1, 1.1, false, false, ErrorKind::InvalidComposition},
        {"negative b", 1.0, -0.5, false, false, ErrorKind::InvalidComposition},
        {"both zero", 0.0, 0.0, false, false, ErrorKind::InvalidComposition},
        {"NaN", kNaN, 1.0, false, false, ErrorKind::InvalidComposition},
        {"infinite", kInf, 1.0, false, false, ErrorKind::InvalidComposition},
        {"fractions before resolution", -1.0, 1.0, true, true, ErrorKind::InvalidComposition},
        {"a resolves first", 1.0, 1.0, true, true, ErrorKind::UnknownElement},
        {"then b", 1.0, 1.0, false, true, ErrorKind::FormulaParse},
        {"b even at zero share", 1.0, 0.0, false, true, ErrorKind::FormulaParse},
    };
    for (auto mix : {&volume_mix, &mass_mix}) {
        for (const auto& c : cases) {
            auto m = mix(c.bad_a ? bad_a : good, c.frac_a, c.bad_b ? bad_b : good, c.frac_b);
            ASSERT_FALSE(m.ok()) << c.what;
            EXPECT_EQ(m.error().kind, c.kind) << c.what;
        }
    }
}

}  // namespace
}  // namespace tolvane
