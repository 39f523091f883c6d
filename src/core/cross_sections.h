// Microscopic cross sections at one energy, interpolated in the compiled-in
// curves.
#pragma once

#include <string_view>

#include "core/error.h"

namespace tolvane {

// Neutron removal cross section of a nuclide in barns; UnknownNuclide for a
// nuclide without a removal curve, EnergyOutOfRange outside its grid.
Result<double> removal_xs(std::string_view nuclide, double energy_ev);

// Total photon cross section per atom of an element in barns; UnknownElement
// for a symbol without a photon curve, EnergyOutOfRange outside its grid.
Result<double> photon_xs(std::string_view element, double energy_ev);

}  // namespace tolvane
