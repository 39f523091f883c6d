"""Cost of the weight-window value classes and the planning helpers that need
no transport: Quantity construction, energy bounds, grid summaries, and the
getters of plans and secondary-gamma results when their producers exist."""

import tolvane_core as tc

from timing import report


def main():
    neutron = tc.Source("neutron", 1.4e7)
    lines = tc.Source("photon", [(float(e), 1.0) for e in range(100_000, 2_100_000, 100_000)])
    layers = [tc.Layer(10.0), tc.Layer(40.0, tc.Material({"Fe": 1.0}, 7.874)), tc.Layer(50.0)]
    fine_grid = [i * 0.1 for i in range(1001)]
    cases = [
        ("Quantity.flux()", lambda: tc.Quantity.flux()),
        ('Quantity.dose("AP")', lambda: tc.Quantity.dose("AP")),
        ('Quantity.dose(geometry="AP")', lambda: tc.Quantity.dose(geometry="AP")),
        ('auto_energy_bounds(mono, "photon")', lambda: tc.auto_energy_bounds(neutron, "photon")),
        ('auto_energy_bounds(20 lines, "photon")', lambda: tc.auto_energy_bounds(lines, "photon")),
        ("grid_diagnostics (1001 edges, 3 layers)", lambda: tc.grid_diagnostics(fine_grid, layers)),
    ]
    if hasattr(tc, "calculate_secondary_photon_dose"):
        r = tc.calculate_secondary_photon_dose([tc.Layer(10.0)], tc.Source("neutron", 1e6), "AP")
        cases += [("SecondaryGammaResult.scale(2.0)", lambda: r.scale(2.0)),
                  ("repr(SecondaryGammaResult)", lambda: repr(r))]
    if hasattr(tc, "build_weight_windows_maybe"):
        plan = tc.build_weight_windows_maybe(layers, neutron, tc.Quantity.flux(), "neutron")
        if plan is not None:
            cases += [("WeightWindowPlan.lower_bounds", lambda: plan.lower_bounds),
                      ("repr(WeightWindowPlan)", lambda: repr(plan))]
    report(cases, number=5000)


if __name__ == "__main__":
    main()
