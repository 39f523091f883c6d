// A material as the user gave it: composition entries in the order given, the
// fraction type text and the density. Validated at construction, never changed.
#pragma once

#include <string>
#include <utility>
#include <vector>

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

}  // namespace tolvane
