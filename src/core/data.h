// The compiled-in curve tables (removal, photon, dose, photon production),
// read in place, and their lookups by name.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "core/error.h"

namespace tolvane {

// A tabulated curve: non-decreasing energies (eV) and one value per energy.
// Both spans point into the static image.
struct CurveRecord {
    std::string_view key;
    std::span<const double> energies;
    std::span<const double> values;
};

Result<CurveRecord> find_removal_record(std::string_view nuclide);
Result<CurveRecord> find_photon_record(std::string_view element);

}  // namespace tolvane
