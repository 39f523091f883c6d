#include <gtest/gtest.h>

#include <string>

#include "core/element_table.h"
#include "core/nuclide_data.h"

namespace tolvane {
namespace {

TEST(ElementTable, ExpansionsAgreeWithTheVocabulary) {
    for (const char* symbol : {"H", "C", "O", "Fe", "Mo", "Sn", "Pb", "U", "Th", "Og"}) {
        const ElementEntry* entry = find_element_entry(symbol);
        ASSERT_NE(entry, nullptr) << symbol;
        EXPECT_TRUE(entry->is_element) << symbol;
        EXPECT_FALSE(entry->is_nuclide) << symbol;
        auto natural = natural_isotopes(symbol);
        ASSERT_EQ(entry->expandable, natural.ok()) << symbol;
        if (!natural.ok()) continue;
        ASSERT_EQ(entry->isotopes.size(), natural->size()) << symbol;
        for (std::size_t i = 0; i < natural->size(); ++i) {
            const auto& iso = entry->isotopes[i];
            EXPECT_EQ(iso.nuclide, (*natural)[i].nuclide);
            EXPECT_EQ(iso.atomic_mass, *atomic_mass(iso.nuclide));
            EXPECT_EQ(iso.weight, iso.atomic_mass * (*natural)[i].atom_fraction);
        }
    }
}

TEST(ElementTable, SymbolShapesAndMisses) {
    // Elements without a natural composition are known but not expandable.
    for (const char* symbol : {"Tc", "Pm", "Og"}) {
        const ElementEntry* entry = find_element_entry(symbol);
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->is_element);
        EXPECT_FALSE(entry->expandable);
        EXPECT_TRUE(entry->isotopes.empty());
    }
    // Symbol-shaped texts that are not elements have an empty entry.
    for (const char* text : {"D", "Xx", "Q", "Zz"}) {
        const ElementEntry* entry = find_element_entry(text);
        ASSERT_NE(entry, nullptr) << text;
        EXPECT_FALSE(entry->is_element) << text;
        EXPECT_FALSE(entry->expandable) << text;
    }
    // Anything else is not a symbol shape at all.
    for (const char* text : {"", "fe", "FE", "Fe56", "Fe5", "H2", "Heavy", "h", "F ", "\xc3\xa9"}) {
        EXPECT_EQ(find_element_entry(text), nullptr) << text;
    }
}

}  // namespace
}  // namespace tolvane
