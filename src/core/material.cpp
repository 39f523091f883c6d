#include "core/material.h"

namespace tolvane {

Result<Material> make_material(std::vector<std::pair<std::string, double>> composition,
                               double density, std::string fraction) {
    if (!(density > 0.0)) return CalcError::invalid_density(density);
    if (composition.empty()) return CalcError::invalid_composition();
    for (const auto& entry : composition) {
        if (!(entry.second > 0.0)) return CalcError::invalid_composition();
    }
    return Material{std::move(composition), std::move(fraction), density};
}

}  // namespace tolvane
