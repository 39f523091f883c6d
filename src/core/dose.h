// Fluence-to-effective-dose conversion coefficients (ICRP Publication 116).
#pragma once

#include <string_view>

#include "core/error.h"
#include "core/particle.h"

namespace tolvane {

// Coefficient in pSv cm^2 for a particle of energy_ev in an irradiation
// geometry ("AP", "PA", "RLAT", "LLAT", "ROT", "ISO", matched after
// upper-casing). UnknownGeometry carries the geometry as passed;
// EnergyOutOfRange is named "<particle> dose <geometry>".
Result<double> dose_coefficient(double energy_ev, Particle particle, std::string_view geometry);

}  // namespace tolvane
