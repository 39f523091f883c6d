"""Cost of resolving compositions to nuclide mass fractions through
Material.nuclide_mass_fractions (resolution plus building the result dict), for
the layer materials of the reference dose problem and a few other key kinds."""

import tolvane_core as tc

from timing import report

CONCRETE = {"H": 0.01, "O": 0.532, "Si": 0.337, "Ca": 0.044, "Al": 0.034,
            "Fe": 0.014, "Na": 0.029, "K": 0.013, "Mg": 0.002, "C": 0.001}


def main():
    materials = [
        ("concrete by 10 elements", tc.Material(CONCRETE, 2.3)),
        ("iron", tc.Material({"Fe": 1.0}, 7.874)),
        ("lead", tc.Material({"Pb": 1.0}, 11.35)),
        ("water as H2O", tc.Material({"H2O": 1.0}, 1.0)),
        ("U235 + U238 by atom", tc.Material({"U235": 0.05, "U238": 0.95}, 19.1, "atom")),
    ]
    cases = [(f"nuclide_mass_fractions: {label}", m.nuclide_mass_fractions)
             for label, m in materials]
    steel = tc.Material({"Fe": 0.7, "Cr": 0.18, "Ni": 0.1, "Mn": 0.02}, 7.9)
    concrete = materials[0][1]
    cases.append(("Material.volume_mix(concrete, steel)",
                  lambda: tc.Material.volume_mix(concrete, 0.9, steel, 0.1)))
    report(cases)


if __name__ == "__main__":
    main()
