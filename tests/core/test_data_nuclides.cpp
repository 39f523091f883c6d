#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/nuclide_data.h"

namespace tolvane {
namespace {

struct MassCase {
    const char* nuclide;
    double mass;
};

TEST(AtomicMass, TellingRowsAreRoundedToSixDecimals) {
    const MassCase cases[] = {
        {"H1", 1.007825}, {"H2", 2.014102}, {"C12", 12.0}, {"Pu240", 240.053814},
        {"H3", 3.016049}, {"Pa231", 231.035884}, {"U238", 238.050788},
    };
    for (const auto& c : cases) {
        auto m = atomic_mass(c.nuclide);
        ASSERT_TRUE(m.ok()) << c.nuclide;
        EXPECT_EQ(*m, c.mass) << c.nuclide;
    }
}

TEST(AtomicMass, MissesNameTheNuclideAsGiven) {
    for (const char* name : {"n1", "Cs137", "fe56", "Fe", "", "H1 "}) {
        auto m = atomic_mass(name);
        ASSERT_FALSE(m.ok()) << name;
        EXPECT_EQ(m.error().kind, ErrorKind::UnknownNuclide);
        EXPECT_EQ(m.error().name, name);
    }
}

TEST(Vocabulary, RecognitionIsExactAndCaseSensitive) {
    struct Case {
        const char* name;
        bool element;
        bool nuclide;
    };
    const Case cases[] = {
        {"Co", true, false},   {"CO", false, false},  {"Fe", true, false},
        {"FE", false, false},  {"fe56", false, false}, {"Fe56", false, true},
        {"Tc", true, false},   {"Og", true, false},   {"H", true, false},
        {"D", false, false},   {"n1", false, false},  {"Cs137", false, false},
        {"Tc99", false, true}, {"Ag110_m1", false, false}, {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_element(c.name), c.element) << c.name;
        EXPECT_EQ(is_nuclide(c.name), c.nuclide) << c.name;
    }
}

TEST(Vocabulary, AtomicNumbers) {
    EXPECT_EQ(atomic_number("H"), 1);
    EXPECT_EQ(atomic_number("Fe"), 26);
    EXPECT_EQ(atomic_number("Mc"), 115);
    EXPECT_EQ(atomic_number("Og"), 118);
    EXPECT_EQ(atomic_number(""), 0);
    EXPECT_EQ(atomic_number("Xx"), 0);
}

struct CompositionCase {
    const char* element;
    std::vector<std::pair<std::string, double>> isotopes;
};

TEST(NaturalIsotopes, TellingRowsInStoredOrder) {
    const CompositionCase cases[] = {
        {"H", {{"H1", 0.999885}, {"H2", 0.000115}}},
        {"He", {{"He3", 1.34e-06}, {"He4", 0.99999866}}},
        {"O", {{"O16", 0.99757}, {"O17", 0.00038}, {"O18", 0.00205}}},
        {"Fe", {{"Fe54", 0.05845}, {"Fe56", 0.91754}, {"Fe57", 0.02119}, {"Fe58", 0.00282}}},
        {"Ta", {{"Ta180", 0.0001201}, {"Ta181", 0.9998799}}},
        {"U", {{"U234", 5.4e-05}, {"U235", 0.007204}, {"U238", 0.992742}}},
        {"Th", {{"Th232", 1.0}}},
    };
    for (const auto& c : cases) {
        auto row = natural_isotopes(c.element);
        ASSERT_TRUE(row.ok()) << c.element;
        ASSERT_EQ(row->size(), c.isotopes.size()) << c.element;
        for (std::size_t i = 0; i < c.isotopes.size(); ++i) {
            EXPECT_EQ((*row)[i].nuclide, c.isotopes[i].first);
            EXPECT_EQ((*row)[i].atom_fraction, c.isotopes[i].second) << (*row)[i].nuclide;
        }
    }
}

TEST(NaturalIsotopes, ElementsWithoutCompositionAreUnknown) {
    for (const char* symbol : {"Tc", "Pm", "Po", "Pa", "Pu", "Og", "h", "Fe56", ""}) {
        auto row = natural_isotopes(symbol);
        ASSERT_FALSE(row.ok()) << symbol;
        EXPECT_EQ(row.error().kind, ErrorKind::UnknownElement);
        EXPECT_EQ(row.error().name, symbol);
    }
}

TEST(NaturalIsotopes, EveryIsotopeHasAMassAndEveryRowSumsToOne) {
    int elements = 0;
    for (int z = 1; z <= 118; ++z) {
        // Symbols come back through the vocabulary: walk Z via atomic_number.
        static const char* const probe[] = {
            "H", "He", "Li", "Be", "B", "C", "N", "O", "F", "Ne", "Na", "Mg", "Al", "Si", "P", "S",
            "Cl", "Ar", "K", "Ca", "Sc", "Ti", "V", "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga",
            "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y", "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd",
            "Ag", "Cd", "In", "Sn", "Sb", "Te", "I", "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Pm",
            "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W", "Re", "Os",
            "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th", "Pa",
            "U", "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr", "Rf", "Db", "Sg",
            "Bh", "Hs", "Mt", "Ds", "Rg", "Cn", "Nh", "Fl", "Mc", "Lv", "Ts", "Og"};
        const char* symbol = probe[z - 1];
        ASSERT_EQ(atomic_number(symbol), z) << symbol;
        auto row = natural_isotopes(symbol);
        if (!row.ok()) continue;
        ++elements;
        double sum = 0.0;
        for (const auto& iso : *row) {
            EXPECT_TRUE(is_nuclide(iso.nuclide)) << iso.nuclide;
            EXPECT_EQ(element_of(iso.nuclide), symbol) << iso.nuclide;
            EXPECT_GT(iso.atom_fraction, 0.0);
            sum += iso.atom_fraction;
        }
        EXPECT_NEAR(sum, 1.0, 1e-12) << symbol;
    }
    EXPECT_EQ(elements, 83);
}

TEST(ElementOf, SplitsOnlyLettersFollowedByAnUnsignedNumber) {
    const std::pair<const char*, const char*> cases[] = {
        {"Fe56", "Fe"},
        {"U235", "U"},
        {"Fe", "Fe"},
        {"Ag110_m1", "Ag110_m1"},
        {"n1", "n1"},
        {"Fe4294967295", "Fe"},
        {"Fe4294967296", "Fe4294967296"},
        {"Fe99999999999", "Fe99999999999"},
        {"Fe056", "Fe"},
        {"Fe+56", "Fe+56"},
        {"FE56", "FE56"},
        {"56Fe", "56Fe"},
        {"", ""},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(element_of(name), expected) << name;
    }
}

}  // namespace
}  // namespace tolvane
