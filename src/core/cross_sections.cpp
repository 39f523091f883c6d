#include "core/cross_sections.h"

#include <string>

#include "core/data.h"
#include "core/interpolation.h"

namespace tolvane {
namespace {

Result<double> evaluate(Result<CurveRecord> record, std::string_view name, double energy_ev) {
    if (!record) return record.take_error();
    const CurveRecord& curve = *record;
    if (auto value = interpolate(curve.energies, curve.values, energy_ev)) return *value;
    return CalcError::energy_out_of_range(std::string(name), energy_ev, curve.energies.front(),
                                          curve.energies.back());
}

}  // namespace

Result<double> removal_xs(std::string_view nuclide, double energy_ev) {
    return evaluate(find_removal_record(nuclide), nuclide, energy_ev);
}

Result<double> photon_xs(std::string_view element, double energy_ev) {
    return evaluate(find_photon_record(element), element, energy_ev);
}

}  // namespace tolvane
