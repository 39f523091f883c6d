// The compiled-in curve tables (removal, photon, dose, photon production),
// read in place, and their lookups by name.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "core/error.h"
#include "core/particle.h"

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
// The dose-coefficient curve of a geometry, matched exactly ("AP", "ISO",
// "LLAT", "PA", "RLAT", "ROT"); nothing for any other name.
std::optional<CurveRecord> find_dose_record(Particle particle, std::string_view geometry);

}  // namespace tolvane
