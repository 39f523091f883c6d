// Element symbols with their natural-isotope expansions, indexed directly by
// the one or two letters of the symbol. Derived once, on first use, from the
// nuclide vocabulary (element symbols, natural compositions, atomic masses) so
// that resolving a composition costs no hash probe per element or isotope.
#pragma once

#include <span>
#include <string_view>

namespace tolvane {

// One isotope of an element's natural composition with its atomic mass (g/mol)
// and its weight, atomic mass × atom fraction. `nuclide` views the static tables.
struct ExpandedIsotope {
    std::string_view nuclide;
    double atomic_mass;
    double weight;
};

struct ElementEntry {
    bool is_element = false;      // one of the element symbols
    bool is_nuclide = false;      // the symbol also has an atomic mass of its own
    bool expandable = false;      // natural composition present, every isotope with a mass
    std::span<const ExpandedIsotope> isotopes;   // empty unless expandable
};

// The entry of a one- or two-letter symbol ("H", "Fe": an upper-case ASCII
// letter, optionally followed by a lower-case one), or null for any other text.
const ElementEntry* find_element_entry(std::string_view symbol);

}  // namespace tolvane
