"""Speed of calculate_secondary_photon_dose for 14.1 MeV neutrons through three
layers (30 cm ordinary concrete, 5 cm stainless steel, 5 cm lead) and through
ten layers (the three materials repeated, with a void gap).

    python bench/bench_secondary.py
"""

import tolvane_core as tc

from timing import baseline_ns, best_ns

# Ordinary concrete by mass (the common compendium composition), density 2.3 g/cm3.
CONCRETE = tc.Material({"H": 0.0221, "C": 0.002484, "O": 0.57493, "Na": 0.015208, "Mg": 0.001266,
                        "Al": 0.019953, "Si": 0.304627, "K": 0.010045, "Ca": 0.042951,
                        "Fe": 0.006435}, 2.3)
STEEL = tc.Material({"Fe": 0.695, "Cr": 0.19, "Ni": 0.095, "Mn": 0.02}, 7.9)
LEAD = tc.Material({"Pb": 1.0}, 11.35)

THREE = [tc.Layer(30.0, CONCRETE), tc.Layer(5.0, STEEL), tc.Layer(5.0, LEAD)]
TEN = [tc.Layer(10.0, CONCRETE), tc.Layer(2.0, STEEL), tc.Layer(2.0, LEAD), tc.Layer(1.0),
       tc.Layer(10.0, CONCRETE), tc.Layer(2.0, STEEL), tc.Layer(2.0, LEAD),
       tc.Layer(10.0, CONCRETE), tc.Layer(2.0, STEEL), tc.Layer(2.0, LEAD)]


def main():
    source = tc.Source("neutron", 1.41e7)
    base = baseline_ns()
    print(f"{'math.exp(1.0)':52s} {base:9.1f} ns       1x")
    for label, layers in [("3 layers (concrete, steel, lead)", THREE), ("10 layers", TEN)]:
        r = tc.calculate_secondary_photon_dose(layers, source, "AP")
        ns = best_ns(lambda: tc.calculate_secondary_photon_dose(layers, source, "AP"), number=20, repeat=5)
        print(f"secondary photon dose, {label:29s} {ns / 1000:9.1f} us  {ns / base:6.0f}x"
              f"   gamma/neutron {r.secondary_photon_dose / r.neutron_dose:.3g}")


if __name__ == "__main__":
    main()
