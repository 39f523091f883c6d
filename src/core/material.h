// A material as the user gave it: composition entries in the order given, the
// fraction type text and the density. Validated at construction, never changed.
// Resolution to nuclides and the two mixing rules work on it without storing
// anything derived.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/composition.h"
#include "core/error.h"

namespace tolvane {

struct Material {
    std::vector<std::pair<std::string, double>> composition;
    std::string fraction;   // "mass" or "atom" for a usable material; checked at resolution
    double density = 0.0;   // g/cm^3, > 0
};

// Checks density, then emptiness, then every fraction (in that order).
Result<Material> make_material(std::vector<std::pair<std::string, double>> composition,
                               double density, std::string fraction);

// The composition resolved to nuclide mass fractions (sorted by name).
Result<NuclideFractions> nuclide_mass_fractions(const Material& material);

// Mixing by volume fractions: the grams each material puts in a cm³ of mixture
// give both the mass shares and the density (their sum). Fractions are
// normalised by their sum. The result is in nuclide mass fractions, sorted by
// name, without zero entries (a zero fraction leaves the other material alone).
// InvalidComposition for a negative or non-finite fraction or a sum not > 0;
// otherwise the first resolution error of mat_a, then of mat_b.
Result<Material> volume_mix(const Material& mat_a, double frac_a, const Material& mat_b,
                            double frac_b);

// Mixing by mass fractions, with the volume-additive density
// 1 / rho = w_a / rho_a + w_b / rho_b. Checks and result form as volume_mix.
Result<Material> mass_mix(const Material& mat_a, double frac_a, const Material& mat_b,
                          double frac_b);

}  // namespace tolvane
