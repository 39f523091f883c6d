"""An example shielding calculation: point sources behind 30 cm of ordinary
concrete, 5 cm of iron and 2 cm of lead, with the dose at the outer surface."""

import tolvane_core as tc

concrete = tc.Material({"H": 0.01, "O": 0.532, "Si": 0.337, "Ca": 0.044, "Al": 0.034,
                        "Fe": 0.014, "Na": 0.029}, 2.3)
iron = tc.Material({"Fe": 1.0}, 7.874)
lead = tc.Material({"Pb": 1.0}, 11.35)
layers = [tc.Layer(30.0, concrete), tc.Layer(5.0, iron), tc.Layer(2.0, lead)]

print("Shield:")
for layer in layers:
    print("  ", layer, layer.material)

photon = tc.Source("photon", 1e6)
result = tc.calculate_dose(layers, photon, "AP", buildup=tc.BuildupModel.linear(0.5))
print("\n1 MeV photons, AP geometry, linear build-up (a = 0.5):")
print("  ", result)
print(f"   optical thickness {result.optical_thickness:.4f}, build-up {result.buildup_factor:.4f}")
print("   at 1e9 photons/s:", result.scale(1e9), "(dose in Sv/s)")

spectrum = tc.Source("photon", [(6.62e5, 0.85), (1.17e6, 1.0), (1.33e6, 1.0)])
print("\nLine spectrum", spectrum, "transmission:", tc.calculate_transmission(layers, spectrum))

neutron = tc.Source("neutron", 1.41e7)
coupled = tc.calculate_secondary_photon_dose(layers, neutron, "AP")
print("\n14.1 MeV neutrons, AP geometry, with the secondary photons born in the shield:")
print("  ", coupled)
print(f"   secondary photons give {coupled.secondary_photon_dose / coupled.total_dose:.1%} of the dose")
