// Resolution of a material composition (element symbols, nuclide names and
// chemical formulas with mass or atom fractions) to nuclide mass fractions.
// Nothing is cached: every call resolves again from the composition.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"

namespace tolvane {

// Composition as given: (key, fraction) entries in the caller's order.
using CompositionEntry = std::pair<std::string, double>;

enum class FractionType { Mass, Atom };

// "mass" or "atom"; nothing for any other text.
std::optional<FractionType> fraction_type_from(std::string_view text);

// One pair of a key's expansion: a nuclide and its weight, a mass in g/mol per
// unit of the key. `nuclide` views either the static tables or, when the key is
// itself a nuclide name, the key text.
struct WeightedNuclide {
    std::string_view nuclide;
    double weight;
};
using WeightedNuclides = std::vector<WeightedNuclide>;

// One nuclide of a resolved composition with its atomic mass (g/mol), carried
// along so that users of the resolution need no second mass lookup.
struct NuclideFraction {
    std::string nuclide;
    double mass_fraction;
    double atomic_mass;
};
// Names unique, sorted byte-wise ascending ("Mo100" before "Mo92"), mass
// fractions summing to 1 to rounding; every name has an atomic mass.
using NuclideFractions = std::vector<NuclideFraction>;

// The natural isotopes of an element weighted by atomic mass × atom fraction,
// in stored order; UnknownElement for a symbol without a natural composition.
Result<WeightedNuclides> expand_element(std::string_view element);

// One key read as a nuclide (it has an atomic mass), else as an element symbol,
// else as a chemical formula whose terms expand to their natural isotopes with
// weights multiplied by the counts (a nuclide may then appear more than once).
Result<WeightedNuclides> resolve_key(std::string_view key);

// The whole composition as nuclide mass fractions. Errors, first met wins:
// InvalidComposition for a fraction not > 0 (checked for every entry before
// anything else), then for a fraction type other than "mass" or "atom"; then
// each key in order (UnknownElement, UnknownNuclide, FormulaParse,
// InvalidComposition for a key without mass); last InvalidComposition when the
// total is not a positive finite number.
Result<NuclideFractions> resolve_composition(std::span<const CompositionEntry> composition,
                                             std::string_view fraction_type);

}  // namespace tolvane
