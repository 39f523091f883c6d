"""A small shielding calculation: a 1 MeV photon point source behind
concrete, iron and lead, with the dose at the outer surface."""

import tolvane_core as tc

concrete = tc.Material({"H": 0.01, "O": 0.532, "Si": 0.337, "Ca": 0.044, "Al": 0.034,
                        "Fe": 0.014, "Na": 0.029}, 2.3)
iron = tc.Material({"Fe": 1.0}, 7.874)
lead = tc.Material({"Pb": 1.0}, 11.35)

layers = [tc.Layer(30.0, concrete), tc.Layer(5.0, iron), tc.Layer(2.0, lead)]
source = tc.Source("photon", 1e6)

print("Shield:")
for layer in layers:
    print("  ", layer, layer.material)
print("Source:", source)

if hasattr(tc, "calculate_dose"):
    result = tc.calculate_dose(layers, source, "AP")
    print(result)
    print(f"optical thickness {result.optical_thickness:.4f}, "
          f"dose per photon {result.dose:.4e} Sv")
    print("at 1e9 photons/s:", result.scale(1e9))
