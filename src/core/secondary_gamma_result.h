// The answer of a coupled neutron and secondary-photon dose calculation.
#pragma once

#include <string>

#include "core/error.h"

namespace tolvane {

struct SecondaryGammaResult {
    double neutron_dose = 0.0;           // Sv per source neutron (times source_strength)
    double secondary_photon_dose = 0.0;  // Sv per source neutron (times source_strength)
    double total_dose = 0.0;             // neutron_dose + secondary_photon_dose as computed
    double total_distance_cm = 0.0;      // outer radius of the stack
    double source_strength = 1.0;
};

// A new result for an absolute source strength; refuses strengths not > 0.
// The factor is strength / current strength, so a second scaling replaces the
// first instead of compounding.
Result<SecondaryGammaResult> scale_result(const SecondaryGammaResult& r, double strength);

// "SecondaryGammaResult(neutron=1.000e0, gamma=2.500e-4, total=..., source_strength=...)".
std::string secondary_gamma_repr(const SecondaryGammaResult& r);

}  // namespace tolvane
