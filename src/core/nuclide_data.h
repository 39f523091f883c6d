// Element and nuclide vocabulary, atomic masses and natural isotopic
// compositions, read from the compiled-in tables.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"

namespace tolvane {

// One isotope of an element's natural composition.
struct IsotopeFraction {
    std::string_view nuclide;   // points into the static tables
    double atom_fraction;
};

bool is_element(std::string_view symbol);
bool is_nuclide(std::string_view name);
Result<double> atomic_mass(std::string_view nuclide);
// The element's natural isotopes in stored order (ascending mass number).
Result<std::vector<IsotopeFraction>> natural_isotopes(std::string_view element);
// Element symbol of a nuclide name ("Fe56" -> "Fe"); names that are not
// letters followed by a plain unsigned number come back whole.
std::string_view element_of(std::string_view name);
// Atomic number of an element symbol, 0 when unknown.
int atomic_number(std::string_view symbol);

}  // namespace tolvane
