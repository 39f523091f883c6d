// The weight-window plan: radial edges, energy edges and the lower weight
// bound of every (energy bin, radial bin) cell, or nothing for a shield too
// thin to need weight windows.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "core/error.h"
#include "core/importance.h"
#include "core/particle.h"
#include "core/plan_result.h"
#include "core/problem.h"
#include "core/quantity.h"

namespace tolvane {

// A plan is only worth having when the quantity falls by at least e^-3 across
// the shield and the grid has at least three radial bins.
inline constexpr double kMinPlanTau = 3.0;
inline constexpr std::size_t kMinPlanEdges = 4;
inline bool worth_planning(double tau, std::size_t grid_edges) {
    return !(tau < kMinPlanTau) && grid_edges >= kMinPlanEdges;
}

// Lowest lower bound relative to the largest one.
inline constexpr double kLowerBoundFloor = 1e-6;

// Rows of I at the radial bin midpoints, one row per energy bin, divided by the
// largest value of the table and floored at 1e-6. An energy bin that holds one
// of the source's energies uses the whole source; any other bin a single
// energy sqrt(lo × hi) of the source's particle. A failed evaluation counts as
// the floor. Costs (energy bins) × (radial bins) evaluations.
std::vector<std::vector<double>> lower_bound_table(ImportanceFunction& importance,
                                                   const Source& source,
                                                   std::span<const double> r_grid,
                                                   std::span<const double> energy_bounds);

// The whole plan. Costs 2 evaluations for the gate, 1026 for the grid and one
// per table cell; a failure of the gate or of the grid is the result.
Result<std::optional<WeightWindowPlan>> build_weight_windows_maybe(
    ImportanceFunction& importance, const Source& source, Particle target_particle,
    double log_ratio_per_bin, double min_bin_width_cm);
Result<std::optional<WeightWindowPlan>> build_weight_windows_maybe(
    std::span<const Layer> layers, const Source& source, const Quantity& quantity,
    Particle target_particle, double log_ratio_per_bin, double min_bin_width_cm);

}  // namespace tolvane
