"""Speed of the weight-window planner on a three-layer shield (ordinary concrete
given by its elements, iron, lead) around a 14.1 MeV neutron source: the whole
plan for the flux, dose and secondary-photon-dose quantities, and the radial
grid alone. Goals on the development machine: a plan in at most 2 ms (flux),
2 ms (dose) and 50 ms (secondary-photon dose).

    python bench/bench_weight_windows.py
"""

import time

import tolvane_core as tc

from timing import baseline_ns, best_ns

CONCRETE = {"H": 0.0221, "C": 0.002484, "O": 0.57493, "Na": 0.015208, "Mg": 0.001266,
            "Al": 0.019953, "Si": 0.304627, "K": 0.010045, "Ca": 0.042951, "Fe": 0.006435}
# Thick enough for every quantity to pass the skip-gate, so every plan below
# includes its lower-bound table. (The secondary-photon importance first rises
# with radius, as photons are made all through the concrete, so it needs the
# thickest shield.)
SHIELD = [(200.0, CONCRETE, 2.3), (10.0, {"Fe": 1.0}, 7.874), (5.0, {"Pb": 1.0}, 11.35)]
GOALS_MS = {"flux": 2.0, "dose": 2.0, "secondary": 50.0}


def main():
    layers = [tc.Layer(t, tc.Material(c, rho)) for t, c, rho in SHIELD]
    source = tc.Source("neutron", 1.41e7)
    quantities = {
        "flux": tc.Quantity.flux(),
        "dose": tc.Quantity.dose("AP"),
        "secondary": tc.Quantity.secondary_photon_dose("AP"),
    }
    base = baseline_ns()
    print(f"{'math.exp(1.0)':52s} {base:12.1f} ns        1x")
    for name, quantity in quantities.items():
        plan = tc.build_weight_windows_maybe(layers, source, quantity, "neutron")
        assert plan is not None, name
        n_bins = len(plan.r_grid) - 1
        number = 3 if name == "secondary" else 50
        for label, fn in [
            (f"build_weight_windows_maybe {name} ({n_bins} bins)",
             lambda: tc.build_weight_windows_maybe(layers, source, quantity, "neutron")),
            (f"build_radial_grid {name}",
             lambda: tc.build_radial_grid(layers, source, quantity)),
        ]:
            ns = best_ns(fn, number=number, repeat=5)
            goal = f"  (goal {GOALS_MS[name]:g} ms)" if label.startswith("build_weight") else ""
            print(f"{label:52s} {ns / 1e6:9.3f} ms {ns / base:9.0f}x{goal}")
    started = time.thread_time()
    tc.importance_at(layers, source, quantities["secondary"], 212.5)
    print(f"{'importance_at secondary, one evaluation':52s} "
          f"{(time.thread_time() - started) * 1e3:9.3f} ms")


if __name__ == "__main__":
    main()
