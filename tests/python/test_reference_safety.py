"""Every entry point, called many times with good and bad arguments, must leave
the reference counts of its arguments and the process's resident memory flat."""

import gc
import sys
import tracemalloc

import pytest

import tolvane_core as tc

ITERATIONS = 10_000


def _rss_kib():
    with open("/proc/self/statm") as f:
        pages = int(f.read().split()[1])
    import resource
    return pages * resource.getpagesize() // 1024


def _cases():
    water = tc.Material({"H2O": 1.0}, 1.0)
    void = [tc.Layer(10.0)]
    shield = [tc.Layer(2.0, water)]
    photon = tc.Source("photon", 1e6)
    neutron = tc.Source("neutron", 1.41e7)
    lines = tc.Source("photon", [(1e6, 1.0), (2e6, 0.5)])
    cases = [
        (tc.Material, ({"Fe": 1.0, "C": 0.01}, 7.8), {"fraction": "atom"}),
        (tc.Material, ({"Fe": "x"}, 7.8), {}),
        (tc.Material, ({}, 7.8), {}),
        (tc.Layer, (2.0, water), {}),
        (tc.Layer, (-2.0, water), {}),
        (tc.Layer, ("2",), {}),
        (tc.Source, ("photon", [(1e6, 1.0), (2e6, 0.5)]), {}),
        (tc.Source, ("photon", [[1e6, 1.0]]), {}),
        (tc.Source, ("proton", 1e6), {}),
        (repr, (water,), {}),
        (repr, (shield[0],), {}),
        (repr, (lines,), {}),
        (getattr, (water, "composition"), {}),
        (tc.Material.nuclide_mass_fractions, (water,), {}),
        (tc.Material.nuclide_mass_fractions, (tc.Material({"Xx": 1.0}, 1.0),), {}),
        (tc.Material.volume_mix, (water, 0.5, tc.Material({"Fe": 1.0}, 7.874), 0.5), {}),
        (tc.Material.mass_mix, (water, -1.0, water, 0.5), {}),
        (getattr, (shield[0], "material"), {}),
        (getattr, (lines, "energy"), {}),
    ]
    optional = [
        ("calculate_transmission", (shield, photon), {}),
        ("calculate_flux", (void, photon), {}),
        ("calculate_flux", (shield, lines), {"buildup": 5.0}),
        ("calculate_dose", (shield, photon, "AP"), {}),
        ("calculate_dose", (shield, photon, "ap"), {}),
        ("calculate_neutron_transmission_fraction", (shield, 1e6), {}),
        ("calculate_photon_transmission_fraction", (shield, [(1e6, 1.0)]), {}),
        ("calculate_neutron_uncollided_flux", (shield, "1e6"), {}),
        ("calculate_photon_uncollided_flux", (shield, 1e6), {}),
        ("calculate_neutron_dose_rate", (shield, 1e6, "ISO"), {}),
        ("calculate_photon_dose_rate", (shield, -1.0, "AP"), {}),
        ("calculate_secondary_photon_dose", (void, neutron, "AP"), {}),
        ("calculate_secondary_photon_dose", (shield, photon, "AP"), {}),
        ("grid_diagnostics", ([0.0, 1.0, 5.0, 10.0], void), {}),
        ("grid_diagnostics", ([0.0, "x"], void), {}),
        ("auto_energy_bounds", (neutron, "photon"), {}),
        ("auto_energy_bounds", (neutron, "electron"), {}),
    ]
    for name, args, kwargs in optional:
        if hasattr(tc, name):
            cases.append((getattr(tc, name), args, kwargs))
    if hasattr(tc, "BuildupModel"):
        bm = tc.BuildupModel
        cases += [(bm.linear, (0.5,), {}), (bm.polynomial, ([1.0, 0.5],), {}),
                  (bm.polynomial, ("12",), {}), (bm.taylor, (1.0, 0.1, 0.2), {}),
                  (repr, (bm.polynomial([1.0, 2e-5]),), {})]
    if hasattr(tc, "calculate_flux"):
        r = tc.calculate_flux(void, photon)
        cases += [(r.scale, (2.0,), {}), (r.scale, (-1.0,), {}), (repr, (r,), {})]
    if hasattr(tc, "BuildupResult"):
        br = tc.BuildupResult()
        br.buildup = {"flux-photon": 1.5}
        cases += [(tc.BuildupResult.to_dict, (br,), {}), (repr, (br,), {})]
        if hasattr(tc, "calculate_flux"):
            cases += [(tc.calculate_flux, (void, photon), {"buildup": br}),
                      (tc.calculate_dose, (void, photon, "AP"), {"buildup": br})]
    if hasattr(tc, "Quantity"):
        cases += [(tc.Quantity.dose, ("AP",), {}), (tc.Quantity.secondary_photon_dose, ("PA",), {}),
                  (repr, (tc.Quantity.flux(),), {})]
    if hasattr(tc, "importance_at"):
        cases += [(tc.importance_at, (shield, photon, tc.Quantity.flux(), 1.0), {}),
                  (tc.build_radial_grid, (shield, photon, tc.Quantity.flux()), {}),
                  (tc.build_weight_windows_maybe, (shield, photon, tc.Quantity.flux(), "photon"), {})]
    return cases


@pytest.mark.parametrize("fn, args, kwargs", _cases(), ids=lambda v: getattr(v, "__name__", None) or "")
def test_calls_leave_refcounts_and_memory_flat(fn, args, kwargs):
    objects = list(args) + list(kwargs.values())
    inner = [x for obj in objects if isinstance(obj, (list, tuple)) for x in obj]
    watched = objects + inner

    def run(n):
        for _ in range(n):
            try:
                fn(*args, **kwargs)
            except (TypeError, ValueError):
                pass

    run(200)
    gc.collect()
    before = [sys.getrefcount(x) for x in watched]
    rss_before = _rss_kib()
    tracemalloc.start()
    try:
        run(ITERATIONS)
        gc.collect()
        # a single object leaked per call would hold at least 16 bytes x ITERATIONS
        python_heap_growth = tracemalloc.get_traced_memory()[0]
    finally:
        tracemalloc.stop()
    assert [sys.getrefcount(x) for x in watched] == before
    assert python_heap_growth < 16 * ITERATIONS // 2
    assert _rss_kib() - rss_before < 1024
