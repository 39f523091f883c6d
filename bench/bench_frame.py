"""Cost of the binding layer: calls whose work is argument conversion and one
small object."""

import tolvane_core as tc

from timing import report


def main():
    cases = [
        ("Layer(1.0)", lambda: tc.Layer(1.0)),
        ('Source("photon", 1e6)', lambda: tc.Source("photon", 1e6)),
    ]
    if hasattr(tc, "calculate_flux"):
        r = tc.calculate_flux([tc.Layer(10.0)], tc.Source("photon", 1e6))
        cases.append(("CalcResult.scale(2.0)", lambda: r.scale(2.0)))
    if hasattr(tc, "BuildupModel"):
        cases.append(("BuildupModel.linear(0.5)", lambda: tc.BuildupModel.linear(0.5)))
    if hasattr(tc, "grid_diagnostics"):
        layers = [tc.Layer(3.0), tc.Layer(4.0), tc.Layer(2.0)]
        grid = [0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0]
        cases.append(("grid_diagnostics (10 edges)", lambda: tc.grid_diagnostics(grid, layers)))
    report(cases)


if __name__ == "__main__":
    main()
