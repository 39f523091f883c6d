"""A weight-window plan for a 14.1 MeV neutron point source at the centre of a
concrete sphere: radial edges, energy edges and lower bounds, with the bounds
reshaped to (nr, 1, 1, nE) as a spherical mesh's weight windows expect them.

    python examples/weight_window_plan.py [--thickness 100] [--quantity dose]
"""

import argparse

import tolvane_core as tc

# Ordinary concrete by mass (the common compendium composition), 2.3 g/cm3.
CONCRETE = {"H": 0.0221, "C": 0.002484, "O": 0.57493, "Na": 0.015208, "Mg": 0.001266,
            "Al": 0.019953, "Si": 0.304627, "K": 0.010045, "Ca": 0.042951, "Fe": 0.006435}

QUANTITIES = {
    "flux": tc.Quantity.flux(),
    "dose": tc.Quantity.dose("AP"),
    "secondary": tc.Quantity.secondary_photon_dose("AP"),
}


def spherical_mesh_bounds(plan):
    """lower_bounds has shape (nE, nr); a spherical mesh (r, theta, phi) with
    energy last wants (nr, 1, 1, nE)."""
    rows = plan.lower_bounds
    n_e, n_r = len(rows), len(plan.r_grid) - 1
    return [[[[rows[g][k] for g in range(n_e)]]] for k in range(n_r)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--thickness", type=float, default=100.0, help="concrete radius in cm")
    parser.add_argument("--quantity", choices=sorted(QUANTITIES), default="dose")
    parser.add_argument("--target", choices=["neutron", "photon"], default="neutron",
                        help="particle the energy bins are made for")
    args = parser.parse_args()

    layers = [tc.Layer(args.thickness, tc.Material(CONCRETE, 2.3))]
    source = tc.Source("neutron", 1.41e7)
    quantity = QUANTITIES[args.quantity]
    print("Shield:", layers)
    print("Source:", source)
    print("Quantity:", quantity, " target:", args.target)

    plan = tc.build_weight_windows_maybe(layers, source, quantity, args.target)
    if plan is None:
        print("No plan: the shield is too thin to need weight windows.")
        return
    print(plan)

    d = tc.grid_diagnostics(plan.r_grid, layers)
    print(f"{d.n_bins} radial bins, widths {d.min_bin_width_cm:.3f} to {d.max_bin_width_cm:.3f} cm")
    print("radial edges (cm):", ", ".join(f"{r:.4f}" for r in plan.r_grid))
    print("energy edges (eV):", ", ".join(f"{e:.6g}" for e in plan.energy_bounds))

    mesh = spherical_mesh_bounds(plan)
    print(f"lower bounds, shape ({len(mesh)}, 1, 1, {len(mesh[0][0][0])}):")
    for k, cell in enumerate(mesh):
        inner, outer = plan.r_grid[k], plan.r_grid[k + 1]
        values = ", ".join(f"{v:.4e}" for v in cell[0][0])
        print(f"  r in [{inner:8.3f}, {outer:8.3f}) cm: [{values}]")


if __name__ == "__main__":
    main()
