#include "core/plan_result.h"

#include "core/format.h"

namespace tolvane {

std::string weight_window_plan_repr(const WeightWindowPlan& plan) {
    std::string out = "WeightWindowPlan(n_r_bins=";
    out += std::to_string(plan.n_r_bins());
    out += ", n_e_bins=";
    out += std::to_string(plan.n_e_bins());
    out += ", tau_total=";
    out += fmt::fixed3(plan.tau_total);
    out += ')';
    return out;
}

}  // namespace tolvane
