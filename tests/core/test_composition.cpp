#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/composition.h"
#include "core/nuclide_data.h"

namespace tolvane {
namespace {

using Composition = std::vector<CompositionEntry>;

double mass_of(std::string_view nuclide) {
    auto m = atomic_mass(nuclide);
    if (!m) throw std::runtime_error("no atomic mass in test data");
    return *m;
}

// Molar mass of an element from its natural composition: sum of M × a.
double molar_mass(std::string_view element) {
    auto isotopes = natural_isotopes(element);
    if (!isotopes) throw std::runtime_error("no natural composition in test data");
    double sum = 0.0;
    for (const auto& iso : *isotopes) sum += mass_of(iso.nuclide) * iso.atom_fraction;
    return sum;
}

NuclideFractions resolve_ok(const Composition& composition, const char* type = "mass") {
    auto r = resolve_composition(composition, type);
    if (!r) throw std::runtime_error("resolution failed: " + r.error().name);
    return std::move(*r);
}

std::map<std::string, double> as_map(const NuclideFractions& fractions) {
    std::map<std::string, double> out;
    for (const auto& f : fractions) out[f.nuclide] = f.mass_fraction;
    return out;
}

std::vector<std::string> names(const NuclideFractions& fractions) {
    std::vector<std::string> out;
    for (const auto& f : fractions) out.push_back(f.nuclide);
    return out;
}

void expect_same_fractions(const NuclideFractions& a, const NuclideFractions& b, double tol) {
    ASSERT_EQ(names(a), names(b));
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].mass_fraction, b[i].mass_fraction, tol) << a[i].nuclide;
    }
}

TEST(FractionType, OnlyMassAndAtomAreRecognised) {
    EXPECT_EQ(fraction_type_from("mass"), FractionType::Mass);
    EXPECT_EQ(fraction_type_from("atom"), FractionType::Atom);
    for (const char* other : {"volume", "Mass", "", "mass "}) {
        EXPECT_FALSE(fraction_type_from(other).has_value()) << other;
    }
}

TEST(ExpandElement, WeightsAreMassTimesAbundanceInStoredOrder) {
    auto w = expand_element("Fe");
    ASSERT_TRUE(w.ok());
    const auto isotopes = *natural_isotopes("Fe");
    ASSERT_EQ(w->size(), 4u);
    const char* expected[] = {"Fe54", "Fe56", "Fe57", "Fe58"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ((*w)[i].nuclide, expected[i]);
        EXPECT_EQ((*w)[i].weight, mass_of(expected[i]) * isotopes[i].atom_fraction);
    }
}

TEST(ExpandElement, ElementWithoutNaturalCompositionIsUnknown) {
    for (const char* symbol : {"Tc", "Og", "Xx"}) {
        auto w = expand_element(symbol);
        ASSERT_FALSE(w.ok()) << symbol;
        EXPECT_EQ(w.error().kind, ErrorKind::UnknownElement);
        EXPECT_EQ(w.error().name, symbol);
    }
}

TEST(ResolveKey, NuclideElementAndFormulaReadings) {
    // A known nuclide is one pair weighted by its atomic mass.
    auto fe56 = resolve_key("Fe56");
    ASSERT_TRUE(fe56.ok());
    ASSERT_EQ(fe56->size(), 1u);
    EXPECT_EQ((*fe56)[0].nuclide, "Fe56");
    EXPECT_EQ((*fe56)[0].weight, mass_of("Fe56"));

    // "HOH" keeps repeated nuclides apart (merged only by resolve_composition).
    auto hoh = resolve_key("HOH");
    ASSERT_TRUE(hoh.ok());
    std::vector<std::string> got;
    for (const auto& w : *hoh) got.emplace_back(w.nuclide);
    EXPECT_EQ(got, (std::vector<std::string>{"H1", "H2", "O16", "O17", "O18", "H1", "H2"}));

    // Counts multiply the weights.
    auto h2o = resolve_key("H2O");
    auto h = expand_element("H");
    ASSERT_TRUE(h2o.ok() && h.ok());
    EXPECT_EQ((*h2o)[0].weight, (*h)[0].weight * 2.0);

    // A nuclide name without an atomic mass reads as a formula: 55 atoms of iron.
    auto fe55 = resolve_key("Fe55");
    auto fe = expand_element("Fe");
    ASSERT_TRUE(fe55.ok() && fe.ok());
    ASSERT_EQ(fe55->size(), fe->size());
    for (std::size_t i = 0; i < fe->size(); ++i) {
        EXPECT_EQ((*fe55)[i].nuclide, (*fe)[i].nuclide);
        EXPECT_EQ((*fe55)[i].weight, (*fe)[i].weight * 55.0);
    }
    auto cs137 = resolve_key("Cs137");
    ASSERT_TRUE(cs137.ok());
    ASSERT_EQ(cs137->size(), 1u);
    EXPECT_EQ((*cs137)[0].nuclide, "Cs133");
}

TEST(ResolveComposition, WaterByMassMatchesItsMolarMass) {
    const auto water = resolve_ok({{"H2O", 1.0}});
    EXPECT_EQ(names(water), (std::vector<std::string>{"H1", "H2", "O16", "O17", "O18"}));
    const double m_h = molar_mass("H");
    const double m_o = molar_mass("O");
    const auto h_isotopes = *natural_isotopes("H");
    const double water_molar = 2 * m_h + m_o;
    EXPECT_NEAR(water[0].mass_fraction, 2 * mass_of("H1") * h_isotopes[0].atom_fraction / water_molar,
                1e-15);
    // Hydrogen is 11.19 % of water by mass.
    EXPECT_NEAR(water[0].mass_fraction + water[1].mass_fraction, 0.11190, 5e-5);
    EXPECT_EQ(water[2].atomic_mass, mass_of("O16"));
}

TEST(ResolveComposition, AtomFractionsOfElementsEqualTheFormulaByMass) {
    const auto by_atom = resolve_ok({{"H", 2.0}, {"O", 1.0}}, "atom");
    const auto formula = resolve_ok({{"H2O", 1.0}});
    expect_same_fractions(by_atom, formula, 1e-15);

    // Two nuclides by atom: each carries atoms × atomic mass.
    const auto pair = resolve_ok({{"Fe56", 1.0}, {"Fe54", 3.0}}, "atom");
    const double m54 = 3.0 * mass_of("Fe54");
    const double m56 = mass_of("Fe56");
    ASSERT_EQ(names(pair), (std::vector<std::string>{"Fe54", "Fe56"}));
    EXPECT_NEAR(pair[0].mass_fraction, m54 / (m54 + m56), 1e-15);
    EXPECT_NEAR(pair[1].mass_fraction, m56 / (m54 + m56), 1e-15);
}

TEST(ResolveComposition, NaturalIronByMass) {
    const auto iron = resolve_ok({{"Fe", 1.0}});
    ASSERT_EQ(names(iron), (std::vector<std::string>{"Fe54", "Fe56", "Fe57", "Fe58"}));
    const auto isotopes = *natural_isotopes("Fe");
    const double molar = molar_mass("Fe");
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(iron[i].mass_fraction, mass_of(iron[i].nuclide) * isotopes[i].atom_fraction / molar,
                    1e-15);
    }
    EXPECT_NEAR(iron[1].mass_fraction, 0.9175 * 55.9349 / 55.845, 2e-4);   // Fe56
    // "Fe2" is two atoms of the same iron: the same mass fractions.
    expect_same_fractions(resolve_ok({{"Fe2", 1.0}}), iron, 1e-15);
}

// Every resolution is sorted byte-wise by name, names unique, fractions > 0
// summing to 1, and carries each nuclide's atomic mass.
TEST(ResolveComposition, ResultIsSortedUniqueAndNormalised) {
    const std::pair<Composition, const char*> cases[] = {
        {{{"H", 0.01}, {"O", 0.53}, {"Si", 0.34}, {"Ca", 0.044}, {"Al", 0.034}, {"Fe", 0.014},
          {"Na", 0.016}, {"K", 0.013}, {"Mg", 0.002}, {"C", 0.001}},
         "mass"},
        {{{"Mo", 1.0}}, "mass"},
        {{{"HOH", 1.0}, {"H2O", 1.0}}, "mass"},
        {{{"UO2", 0.9}, {"U235", 0.1}, {"CaCO3", 3.0}}, "atom"},
        {{{"Pb", 11.0}, {"Pb208", 2.0}, {"Sb", 1.0}}, "mass"},
    };
    for (const auto& [composition, type] : cases) {
        const auto r = resolve_ok(composition, type);
        double sum = 0.0;
        for (std::size_t i = 0; i < r.size(); ++i) {
            if (i > 0) EXPECT_LT(r[i - 1].nuclide, r[i].nuclide);
            EXPECT_GT(r[i].mass_fraction, 0.0) << r[i].nuclide;
            EXPECT_EQ(r[i].atomic_mass, mass_of(r[i].nuclide));
            sum += r[i].mass_fraction;
        }
        EXPECT_NEAR(sum, 1.0, 1e-14) << composition[0].first;
    }
    // Byte-wise order puts "Mo100" before "Mo92".
    EXPECT_EQ(resolve_ok({{"Mo", 1.0}}).front().nuclide, "Mo100");
}

TEST(ResolveComposition, RepeatedNuclidesAreMergedInListOrder) {
    const auto r = resolve_ok({{"Fe", 0.5}, {"Fe56", 0.5}});
    ASSERT_EQ(names(r), (std::vector<std::string>{"Fe54", "Fe56", "Fe57", "Fe58"}));
    const auto iron = resolve_ok({{"Fe", 1.0}});
    EXPECT_NEAR(r[1].mass_fraction, 0.5 * iron[1].mass_fraction + 0.5, 1e-15);
    EXPECT_NEAR(r[0].mass_fraction, 0.5 * iron[0].mass_fraction, 1e-15);
}

TEST(ResolveComposition, MassFractionsNeedNotSumToOne) {
    expect_same_fractions(resolve_ok({{"Fe", 2.0}, {"C", 2.0}}),
                          resolve_ok({{"Fe", 0.5}, {"C", 0.5}}), 1e-15);
    // Carbon monoxide and cobalt are different keys.
    EXPECT_EQ(names(resolve_ok({{"CO", 1.0}})),
              (std::vector<std::string>{"C12", "C13", "O16", "O17", "O18"}));
    EXPECT_EQ(names(resolve_ok({{"Co", 1.0}})), (std::vector<std::string>{"Co59"}));
}

struct FailCase {
    const char* what;
    Composition composition;
    const char* type;
    ErrorKind kind;
    std::string payload;
};

TEST(ResolveComposition, ErrorsAndTheirOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const ErrorKind invalid = ErrorKind::InvalidComposition;
    const FailCase cases[] = {
        {"zero fraction", {{"Fe", 0.0}}, "mass", invalid, ""},
        {"negative fraction", {{"Fe", 1.0}, {"C", -1.0}}, "atom", invalid, ""},
        {"NaN fraction", {{"Fe", nan}}, "mass", invalid, ""},
        {"fraction checked before any key", {{"Xx", 1.0}, {"Fe", -1.0}}, "mass", invalid, ""},
        {"fraction checked before the type", {{"Fe", 0.0}}, "volume", invalid, ""},
        {"unknown fraction type", {{"Fe", 1.0}}, "volume", invalid, ""},
        {"type checked before any key", {{"Xx", 1.0}}, "volume", invalid, ""},
        {"deuterium symbol", {{"D2O", 1.0}}, "mass", ErrorKind::UnknownElement, "D"},
        {"unknown symbol", {{"Xx", 1.0}}, "mass", ErrorKind::UnknownElement, "Xx"},
        {"element without isotopes", {{"Tc", 1.0}}, "mass", ErrorKind::UnknownElement, "Tc"},
        {"in a formula, after parsing", {{"TcO2", 1.0}}, "atom", ErrorKind::UnknownElement, "Tc"},
        {"parse error before expansion", {{"TcO2 ", 1.0}}, "mass", ErrorKind::FormulaParse,
         "unexpected character ' ' at position 4 in 'TcO2 '"},
        {"keys in order", {{"Fe", 1.0}, {"h2o", 1.0}, {"Xx", 1.0}}, "mass", ErrorKind::FormulaParse,
         "unexpected character 'h' at position 0 in 'h2o'"},
        {"empty key", {{"", 1.0}}, "mass", ErrorKind::FormulaParse, "empty formula: ''"},
        {"key without mass", {{"Fe", 1.0}, {"H0", 1.0}}, "mass", invalid, ""},
        {"key without mass by atom", {{"H0", 1.0}}, "atom", invalid, ""},
        {"infinite fraction", {{"Fe", inf}, {"C", 1.0}}, "mass", invalid, ""},
        {"infinite count", {{"H" + std::string(400, '9'), 1.0}}, "mass", invalid, ""},
        {"empty composition", {}, "mass", invalid, ""},
    };
    for (const auto& c : cases) {
        auto r = resolve_composition(c.composition, c.type);
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error().kind, c.kind) << c.what;
        EXPECT_EQ(r.error().name, c.payload) << c.what;
    }
}

TEST(ResolveComposition, ZeroCountLeavesZeroShare) {
    // "H0O" has mass (the oxygen), so it resolves; its hydrogen carries nothing.
    const auto m = as_map(resolve_ok({{"H0O", 1.0}}));
    EXPECT_EQ(m.at("H1"), 0.0);
    EXPECT_NEAR(m.at("O16") + m.at("O17") + m.at("O18"), 1.0, 1e-15);
}

TEST(ResolveComposition, LongCompositionsSpillBeyondTheInlineBuffer) {
    // Isotope-rich elements and a repeated formula: more pairs than the inline
    // working list holds.
    Composition all;
    for (const char* key : {"Sn", "Xe", "Cd", "Te", "Ba", "Dy", "Er", "Yb", "Mo", "Ru", "Hg", "Gd",
                            "Nd", "Sm", "Pd", "Fe", "Pb", "HOH", "H2O"}) {
        all.emplace_back(key, 1.0);
    }
    const auto r = resolve_ok(all);
    std::size_t expected = 0;
    double sum = 0.0;
    for (const auto& [key, fraction] : all) expected += resolve_key(key)->size();
    for (const auto& f : r) sum += f.mass_fraction;
    EXPECT_GT(expected, 96u);
    EXPECT_EQ(r.size(), expected - 7);   // H1 and H2 come three times each, O16 to O18 twice
    EXPECT_NEAR(sum, 1.0, 1e-14);
    for (std::size_t i = 1; i < r.size(); ++i) EXPECT_LT(r[i - 1].nuclide, r[i].nuclide);
}

}  // namespace
}  // namespace tolvane
