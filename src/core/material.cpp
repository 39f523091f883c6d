#include "core/material.h"

#include <cmath>

namespace tolvane {
namespace {

bool valid_mixing_fractions(double frac_a, double frac_b) {
    const double sum = frac_a + frac_b;
    return frac_a >= 0.0 && frac_b >= 0.0 && sum > 0.0 && std::isfinite(sum);
}

// Adds share_a × (mass fractions of a) and share_b × (those of b) per nuclide;
// both lists are sorted by name, so a merge does it. A nuclide present in both
// gets (0 + w_a × share_a) + w_b × share_b, in that order.
Material combine(const NuclideFractions& a, double share_a, const NuclideFractions& b,
                 double share_b, double density) {
    Material out{{}, "mass", density};
    out.composition.reserve(a.size() + b.size());
    auto add = [&out](const std::string& nuclide, double value) {
        if (value != 0.0) out.composition.emplace_back(nuclide, value);
    };
    auto ia = a.begin();
    auto ib = b.begin();
    while (ia != a.end() || ib != b.end()) {
        if (ib == b.end() || (ia != a.end() && ia->nuclide < ib->nuclide)) {
            add(ia->nuclide, 0.0 + ia->mass_fraction * share_a);
            ++ia;
        } else if (ia == a.end() || ib->nuclide < ia->nuclide) {
            add(ib->nuclide, 0.0 + ib->mass_fraction * share_b);
            ++ib;
        } else {
            add(ia->nuclide, (0.0 + ia->mass_fraction * share_a) + ib->mass_fraction * share_b);
            ++ia;
            ++ib;
        }
    }
    return out;
}

}  // namespace

Result<Material> make_material(std::vector<std::pair<std::string, double>> composition,
                               double density, std::string fraction) {
    if (!(density > 0.0)) return CalcError::invalid_density(density);
    if (composition.empty()) return CalcError::invalid_composition();
    for (const auto& entry : composition) {
        if (!(entry.second > 0.0)) return CalcError::invalid_composition();
    }
    return Material{std::move(composition), std::move(fraction), density};
}

Result<NuclideFractions> nuclide_mass_fractions(const Material& material) {
    return resolve_composition(material.composition, material.fraction);
}

Result<Material> volume_mix(const Material& mat_a, double frac_a, const Material& mat_b,
                            double frac_b) {
    if (!valid_mixing_fractions(frac_a, frac_b)) return CalcError::invalid_composition();
    auto a = nuclide_mass_fractions(mat_a);
    if (!a) return a.take_error();
    auto b = nuclide_mass_fractions(mat_b);
    if (!b) return b.take_error();
    const double sum = frac_a + frac_b;
    const double x = frac_a / sum * mat_a.density;   // g of a per cm³ of mixture
    const double y = frac_b / sum * mat_b.density;
    return combine(*a, x / (x + y), *b, y / (x + y), x + y);
}

Result<Material> mass_mix(const Material& mat_a, double frac_a, const Material& mat_b,
                          double frac_b) {
    if (!valid_mixing_fractions(frac_a, frac_b)) return CalcError::invalid_composition();
    auto a = nuclide_mass_fractions(mat_a);
    if (!a) return a.take_error();
    auto b = nuclide_mass_fractions(mat_b);
    if (!b) return b.take_error();
    const double sum = frac_a + frac_b;
    const double w_a = frac_a / sum;
    const double w_b = frac_b / sum;
    return combine(*a, w_a, *b, w_b, 1.0 / (w_a / mat_a.density + w_b / mat_b.density));
}

}  // namespace tolvane
