// A weight-window plan: radial and energy bin edges with the lower weight
// bound of every (energy bin, radial bin) cell.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tolvane {

struct WeightWindowPlan {
    std::vector<double> r_grid;         // radial edges in cm, from 0 outwards
    std::vector<double> energy_bounds;  // energy edges in eV, increasing
    // One row per energy bin (increasing energy), one value per radial bin
    // (centre outwards): shape (nE, nr).
    std::vector<std::vector<double>> lower_bounds;
    double tau_total = 0.0;  // effective optical thickness across the shield

    // Bins between consecutive edges; 0 for an empty edge list.
    std::size_t n_r_bins() const { return r_grid.empty() ? 0 : r_grid.size() - 1; }
    std::size_t n_e_bins() const { return energy_bounds.empty() ? 0 : energy_bounds.size() - 1; }
};

// "WeightWindowPlan(n_r_bins=12, n_e_bins=1, tau_total=7.500)".
std::string weight_window_plan_repr(const WeightWindowPlan& plan);

}  // namespace tolvane
