"""Speed of the point-kernel calculation functions on a three-layer shield
(30 cm ordinary concrete given by its elements, 5 cm iron, 2 cm lead), and of
the same problem solved by the pure-Python kernel of pure_python_kernel.py.

    python bench/bench_engine.py [--tables src/tables]
"""

import argparse
import os

import tolvane_core as tc

from timing import baseline_ns, best_ns, report

# Ordinary concrete by mass (the common compendium composition), density 2.3 g/cm3.
CONCRETE = {"H": 0.0221, "C": 0.002484, "O": 0.57493, "Na": 0.015208, "Mg": 0.001266,
            "Al": 0.019953, "Si": 0.304627, "K": 0.010045, "Ca": 0.042951, "Fe": 0.006435}
SHIELD = [(30.0, CONCRETE, 2.3), (5.0, {"Fe": 1.0}, 7.874), (2.0, {"Pb": 1.0}, 11.35)]
# Ten photon lines between 0.2 and 3 MeV with unequal weights.
PHOTON_LINES = [(2e5 + 3e5 * i, 1.0 + 0.1 * i) for i in range(10)]


def module_layers():
    return [tc.Layer(t, tc.Material(c, rho)) for t, c, rho in SHIELD]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--tables", default=os.path.join(here, "..", "src", "tables"),
                        help="generated table directory (index.h and the image archive)")
    args = parser.parse_args()

    layers = module_layers()
    photon = tc.Source("photon", 1e6)
    lines = tc.Source("photon", PHOTON_LINES)
    neutron = tc.Source("neutron", 1.41e7)
    mc = tc.BuildupResult()
    mc.buildup = {"flux-photon": 2.3, "flux-neutron": 1.4}

    cases = [
        ('calculate_dose 3 layers, 1 MeV photon, "AP"',
         lambda: tc.calculate_dose(layers, photon, "AP")),
        ("calculate_dose 3 layers, 10 photon lines",
         lambda: tc.calculate_dose(layers, lines, "AP")),
        ("calculate_dose 3 layers, 14.1 MeV neutron",
         lambda: tc.calculate_dose(layers, neutron, "AP")),
        ("calculate_flux 3 layers, BuildupResult",
         lambda: tc.calculate_flux(layers, photon, mc)),
    ]
    report(cases)

    import pure_python_kernel as pk

    tables = pk.Tables.load(args.tables)
    py_layers = [pk.Layer(t, c, rho) for t, c, rho in SHIELD]
    print()
    base = baseline_ns()
    for label, source, module_call in [
        ("1 MeV photon", ("photon", 1e6), lambda: tc.calculate_dose(layers, photon, "AP")),
        ("10 photon lines", ("photon", PHOTON_LINES), lambda: tc.calculate_dose(layers, lines, "AP")),
        ("14.1 MeV neutron", ("neutron", 1.41e7), lambda: tc.calculate_dose(layers, neutron, "AP")),
    ]:
        particle, energy = source

        def pure_call():
            return pk.point_kernel_dose(tables, py_layers, particle, energy, "AP")

        mine, theirs = module_call(), pure_call()
        agree = mine.dose == theirs["dose"] and mine.flux == theirs["flux"]
        pure = best_ns(pure_call, number=200, repeat=5)
        ours = best_ns(module_call)
        print(f"pure Python dose, {label:24s} {pure / 1000:9.1f} us  {pure / base:7.0f}x"
              f"   module {pure / ours:6.0f}x faster, same bits: {agree}")


if __name__ == "__main__":
    main()
