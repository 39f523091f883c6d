#include "core/secondary_gamma_result.h"

#include "core/format.h"

namespace tolvane {

Result<SecondaryGammaResult> scale_result(const SecondaryGammaResult& r, double strength) {
    if (!(strength > 0.0)) return CalcError::invalid_source_strength(strength);
    const double factor = strength / r.source_strength;
    SecondaryGammaResult out = r;
    out.neutron_dose = r.neutron_dose * factor;
    out.secondary_photon_dose = r.secondary_photon_dose * factor;
    out.total_dose = r.total_dose * factor;
    out.source_strength = strength;
    return out;
}

std::string secondary_gamma_repr(const SecondaryGammaResult& r) {
    std::string out = "SecondaryGammaResult(neutron=" + fmt::exp3(r.neutron_dose);
    out += ", gamma=" + fmt::exp3(r.secondary_photon_dose);
    out += ", total=" + fmt::exp3(r.total_dose);
    out += ", source_strength=" + fmt::exp3(r.source_strength) + ")";
    return out;
}

}  // namespace tolvane
