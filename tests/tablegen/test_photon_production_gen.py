"""Tests of the photon-production generator.

Run from the repository root: `python -m pytest tests/tablegen`. The cases on
the staged evaluations are skipped when ../shared/data is absent.
"""
from __future__ import annotations

import csv
import importlib.util
import math
from pathlib import Path

import pytest

from tools.tablegen import photon_cascade as pc
from tools.tablegen import photon_lines as pl
from tools.tablegen import photon_spectra as ps
from tools.tablegen.tabulated import Tabulated

DATA = Path(__file__).resolve().parents[2] / ".." / "shared" / "data"


class Fn:
    """Stand-in for an endf Tabulated1D."""

    def __init__(self, x, y, laws=(2,)):
        self.x, self.y = list(x), list(y)
        self.interpolation = list(laws)
        self.breakpoints = [len(self.x)]


def tab(x, y, law=2) -> Tabulated:
    return Tabulated(x, y, [len(x)], [law])


# --- level cascades -------------------------------------------------------

def test_cascade_follows_population_through_lower_levels():
    # Level 2 (2 MeV) decays 60 % to level 1, 40 % to ground; level 1 (1 MeV)
    # decays to ground with 80 % photons (20 % internal conversion).
    levels = [pc.Level(51, 1.0e6, ((0.0, 1.0, 0.8),)),
              pc.Level(52, 2.0e6, ((1.0e6, 0.6, 1.0), (0.0, 0.4, 1.0)))]
    result = pc.cascade(levels)
    assert result.lines[51] == {1.0e6: 0.8}
    assert result.lines[52] == pytest.approx({1.0e6: 0.6 + 0.6 * 0.8, 2.0e6: 0.4})
    assert result.unmatched == 0


def test_cascade_matches_final_levels_within_tolerance_and_counts_unknown_ones():
    levels = [pc.Level(51, 846778.0, ((0.0, 1.0, 1.0),)),
              # 847000 names level 51 (relative difference 2.6e-4 is too much),
              # 846800 does (2.6e-5).
              pc.Level(52, 2085100.0, ((846800.0, 0.5, 1.0), (1500000.0, 0.5, 1.0)))]
    result = pc.cascade(levels)
    assert result.unmatched == 1
    # the unmatched transition still emits its photon; its population stops there
    assert result.lines[52] == pytest.approx({2085100.0 - 846800.0: 0.5, 846778.0: 0.5,
                                              2085100.0 - 1500000.0: 0.5})


@pytest.mark.parametrize("mt, series", [(51, (51, 90)), (90, (51, 90)), (91, None),
                                        (600, None), (649, None), (801, (801, 848)),
                                        (875, (875, 890)), (102, None)])
def test_level_series(mt, series):
    assert pc.series_of(mt) == series


# --- spectra --------------------------------------------------------------

def test_histogram_spectrum_becomes_bin_centres_normalised_by_trapezoid():
    # bins [0, 1e6) density 4e-7, [1e6, 3e6) density 3e-7: weight 1.0 as a histogram
    s = ps.spectrum(1e-5, Fn([0.0, 1e6, 3e6], [4e-7, 3e-7, 0.0], laws=(1,)))
    assert s.energies == [0.0, 0.5e6, 2e6, 3e6]
    assert ps.trapezoid(s.energies, s.densities) == pytest.approx(1.0, abs=1e-15)
    # the centres keep the ratio of the bin densities
    assert s.densities[1] / s.densities[2] == pytest.approx(4.0 / 3.0)
    mean = sum((s.energies[k + 1] - s.energies[k]) * (s.energies[k] * s.densities[k] + s.energies[k + 1] * s.densities[k + 1]) / 2
               for k in range(len(s.energies) - 1))
    histogram_mean = (4e-7 * 1e6 * 0.5e6 + 3e-7 * 2e6 * 2e6) / 1.0
    assert mean == pytest.approx(histogram_mean, rel=0.05)


def test_linear_spectrum_keeps_its_points_and_closing_point():
    s = ps.spectrum(2e6, Fn([1e5, 1e6, 2e6, 2e6], [1.0, 3.0, 1.0, 0.0]))
    assert s.energies == [1e5, 1e6, 2e6, 2e6]
    assert s.densities[-1] == 0.0
    assert ps.trapezoid(s.energies, s.densities) == pytest.approx(1.0, abs=1e-15)


@pytest.mark.parametrize("fn", [Fn([0.0, 1e6], [0.0, 0.0]), Fn([1e6, 1e6], [1.0, 0.0]),
                                Fn([0.0, 1e6], [0.0, 0.0], laws=(1,))])
def test_spectrum_without_weight_is_left_out(fn):
    assert ps.spectrum(1.0, fn) is None


@pytest.mark.parametrize("fn", [Fn([0.0, 1e6], [1.0, 1.0], laws=(5,)), Fn([0.0, 1e6], [-1.0, 1.0]),
                                Fn([1e6, 0.0], [1.0, 1.0])])
def test_spectrum_refuses_what_it_cannot_store_faithfully(fn):
    with pytest.raises(ValueError):
        ps.spectrum(1.0, fn)


# --- lines ----------------------------------------------------------------

def test_product_source_uses_both_grids_within_the_common_range():
    y = tab([1e-5, 1e6, 2e7], [2.0, 2.0, 3.0])
    s = tab([1e5, 5e6, 1.5e8], [1.0, 4.0, 2.0])
    src = pl.ProductSource(y, s)
    assert src.grid() == [1e5, 1e6, 5e6, 2e7]
    assert src.at(5e6, True) == pytest.approx(y.right(5e6) * 4.0)
    assert src.at(1e4, True) == 0.0 and src.at(3e7, True) == 0.0


def test_constant_multiplicity_takes_the_reaction_grid():
    src = pl.ProductSource(0.25, tab([1e6, 2e6, 3e6], [0.0, 2.0, 4.0]))
    assert src.grid() == [1e6, 2e6, 3e6]
    assert [src.at(e, True) for e in src.grid()] == [0.0, 0.5, 1.0]


def test_lines_share_one_grid_with_steps_and_sum_equal_energies():
    stepped = tab([1e6, 2e6, 2e6, 3e6], [1.0, 1.0, 5.0, 5.0])
    lines = {
        5e5: [pl.DirectSource(stepped), pl.ProductSource(2.0, tab([1e6, 3e6], [1.0, 1.0]))],
        1e5: [pl.DirectSource(tab([1.5e6, 3e6], [1.0, 2.0]))],
    }
    grid, energies, values, bases, base_of = pl.tabulate(lines)
    assert bases == [] and base_of == [None] * len(energies)
    assert energies == [1e5, 5e5]
    assert grid == [1e6, 1.5e6, 2e6, 2e6, 3e6]
    assert values[1] == [3.0, 3.0, 3.0, 7.0, 7.0]
    assert values[0][0] == 0.0 and values[0][-1] == 2.0
    # a step no line steps at keeps one point
    grid, *_rest = pl.tabulate({1e5: [pl.DirectSource(tab([1e6, 2e6, 2e6, 3e6], [1.0, 2.0, 2.0, 3.0]))]})
    assert grid == [1e6, 2e6, 3e6]


# --- the staged evaluations ---------------------------------------------

def staged_file(key: str) -> Path:
    if not (DATA / "neutrons_manifest.csv").exists():
        pytest.skip(f"needs the staged nuclear data of ../shared/data, not found at {DATA.resolve()}")
    with open(DATA / "neutrons_manifest.csv", newline="") as fh:
        return DATA / {r["key"]: r["file"] for r in csv.DictReader(fh)}[key]


def test_pb208_capture_continuum_is_multiplicity_times_capture_cross_section():
    from tools.tablegen.photon_production import production_from_sections, read_material

    sections = read_material(staged_file("Pb208"))
    production = production_from_sections(sections)
    assert production.line_grid is None
    [reaction] = production.continuum
    assert reaction.mt == 102
    y = sections[12, 102]["multiplicities"][0]["y"]
    sigma = sections[3, 102]["sigma"]
    # every multiplicity and every capture energy is on the stored grid
    assert set(map(float, y.x)) | set(map(float, sigma.x)) == set(reaction.energies)
    # At the end of the resolved range the capture cross section steps: the
    # grid holds that energy twice, the limit from the left first.
    e_step = [e for e, f in zip(reaction.energies, reaction.energies[1:]) if e == f]
    assert e_step == [1e6]
    sigma_left = float(sigma.y[list(sigma.x).index(1e6)])
    for i, (e, v) in enumerate(zip(reaction.energies, reaction.cross_sections)):
        s = sigma_left if e in e_step and reaction.energies[i + 1] == e else float(sigma(e))
        assert v == pytest.approx(float(y(e)) * s, rel=1e-12)
    mf15 = sections[15, 102]["subsections"][0]
    assert [s.incident for s in reaction.spectra] == [float(e) for e in mf15["E"]]
    for s in reaction.spectra:
        assert ps.trapezoid(s.energies, s.densities) == pytest.approx(1.0, abs=1e-12)


def test_fe56_level_lines_are_cascade_multiplicities_times_level_cross_sections():
    from tools.tablegen.photon_production import production_from_sections, read_material

    sections = read_material(staged_file("Fe56"))
    production = production_from_sections(sections)
    first_level = float(sections[12, 51]["ES_NS"])   # decays only to the ground state
    line = production.line_energies.index(first_level)
    grid, values = production.line_grid, production.line_cross_sections[line]
    # Above the first level's threshold every higher level of the series
    # cascades through it; below the second level's threshold only (n,n'1) feeds it.
    sigma51 = sections[3, 51]["sigma"]
    threshold52 = float(sections[3, 52]["sigma"].x[0])
    below = [(e, v) for e, v in zip(grid, values) if float(sigma51.x[0]) <= e < threshold52]
    assert below
    for e, v in below:
        assert v == pytest.approx(float(sigma51(e)), rel=1e-12)
    assert all(v == 0.0 for e, v in zip(grid, values) if e < float(sigma51.x[0]))


# --- reactions inside the resonance ranges --------------------------------

def test_spliced_reaction_reads_as_mf3_outside_and_as_the_reconstruction_inside():
    np = pytest.importorskip("numpy")
    from tools.tablegen.photon_resonance import spliced_reaction

    # MF3: log-log below the range, a zero background inside [10, 100] with a
    # step at its upper edge, histogram above.
    mf3 = Tabulated([1.0, 5.0, 10.0, 50.0, 100.0, 100.0, 200.0, 400.0],
                    [8.0, 3.0, 0.0, 0.0, 0.0, 2.0, 1.5, 1.0], [3, 6, 8], [5, 2, 1])
    rx, ry = np.array([10.0, 20.0, 40.0, 100.0]), np.array([6.0, 30.0, 4.0, 2.5])
    merged = spliced_reaction(mf3, [(10.0, 100.0)], rx, ry)
    for e in (1.0, 2.5, 5.0, 7.0, 100.0, 150.0, 200.0, 300.0, 400.0):
        assert merged.right(e) == mf3.right(e), e
    # below the range the limit from the left at its edge is MF3's, and so is
    # the value inside the last segment before it
    assert merged.left(10.0) == mf3.left(10.0) == 0.0
    assert merged.right(10.0) == 6.0 and merged.left(100.0) == 2.5
    assert merged.right(30.0) == pytest.approx(17.0, rel=1e-15)  # linear between PENDF points
    assert merged.steps() == {10.0, 100.0}


def test_thin_inside_keeps_the_edges_and_every_curve_within_tolerance():
    np = pytest.importorskip("numpy")
    from tools.tablegen.photon_resonance import thin_inside
    from tools.tablegen.thin import max_relative_error

    x = np.geomspace(1e-5, 1e4, 3000)
    resonances = 1.0 + sum(50.0 / (1.0 + ((x - e0) / w) ** 2) for e0, w in ((3.0, 0.2), (800.0, 9.0)))
    columns = [0.7 / np.sqrt(x) * resonances,   # capture line: 1/v with resonances
               np.where(x > 2000.0, x / 1e3, 0.0),  # a threshold reaction: zero below it
               np.full(len(x), 2.0)]
    kept = thin_inside(x.tolist(), [c.tolist() for c in columns], [(1e-5, 5000.0)], rtol=1e-3)
    outside = x >= 5000.0
    assert set(np.flatnonzero(outside)) <= set(kept.tolist()) and kept[0] == 0
    assert len(kept) < 0.5 * len(x)
    for c in columns:
        assert max_relative_error(x, c, kept) <= 1e-3


def test_resonance_fed_reactions_by_formalism():
    from tools.tablegen import resonance
    from tools.tablegen.resonance_capture import resonance_fed_reactions

    fe56 = resonance.read_endf_text(staged_file("Fe56"))
    assert resonance_fed_reactions(fe56) == {3, 18, 19, 102}
    # an R-matrix range adds its charged-particle channel
    assert resonance_fed_reactions(resonance.read_endf_text(staged_file("Cl35"))) == {3, 18, 19, 102, 600}
    # B10's MF3 is complete (no resonance parameters to add)
    assert resonance_fed_reactions(resonance.read_endf_text(staged_file("B10"))) == set()


def test_pb208_capture_is_the_reconstruction_inside_its_range_and_mf3_outside():
    np = pytest.importorskip("numpy")
    if importlib.util.find_spec("njoy") is None:
        pytest.skip("njoy not installed")
    from tools.tablegen import photon_resonance, resonance
    from tools.tablegen.photon_production import _resonances, production_from_sections, read_material
    from tools.tablegen.thin import interpolate

    path = staged_file("Pb208")
    sections = read_material(path)
    curves = _resonances(path, sections, None)
    assert curves.intervals == [(1e-05, 1e6)] and set(curves.curves) == {102}
    plain = production_from_sections(sections).continuum[0]
    [reaction] = production_from_sections(sections, curves).continuum
    # above the resolved range: MF3's points and values, bit for bit
    above = [(e, v) for e, v in zip(plain.energies, plain.cross_sections) if e > 1e6]
    assert [(e, v) for e, v in zip(reaction.energies, reaction.cross_sections) if e > 1e6] == above
    # inside: multiplicity times the broadened capture, within the thinning tolerance
    y = sections[12, 102]["multiplicities"][0]["y"]
    e_res, s_res = curves.curves[102]
    for e in (1e-5, 0.0253, 1.0, 3e4):
        k = int(np.searchsorted(reaction.energies, e, side="right")) - 1
        k = min(k, len(reaction.energies) - 2)
        got = interpolate(reaction.energies[k], reaction.energies[k + 1],
                          reaction.cross_sections[k], reaction.cross_sections[k + 1], e)
        assert got == pytest.approx(float(y(e)) * float(np.interp(e, e_res, s_res)), rel=photon_resonance.THINNING_TOLERANCE), e
    # the broadened capture holds Pb208's thermal capture of 0.23 mb
    assert float(np.interp(0.0253, e_res, s_res)) == pytest.approx(2.3e-4, rel=0.05)
    assert len(reaction.energies) < len(e_res) + len(plain.energies)


# --- photons as MF6 reaction products --------------------------------------

def mf6_product(incident, yields, distributions, lep=2):
    """An MF6 photon product (LAW 1) in the shape the `endf` reader gives."""
    import numpy as np

    from tools.tablegen import photon_mf6  # noqa: F401  (module under test)

    return {
        "ZAP": 0, "LAW": 1,
        "y_i": Fn(incident, yields),
        "distribution": {
            "E": np.array(incident, dtype=float), "LEP": lep, "E_int": Fn([], [], (2,)),
            "distribution": [{"ND": nd, "E'": np.array(e, dtype=float),
                              "b": np.array(b, dtype=float).reshape(-1, 1)} for nd, e, b in distributions],
        },
    }


def test_mf6_discrete_photons_and_continuum_with_the_reaction_cross_section():
    from collections import Counter

    from tools.tablegen import photon_mf6

    capture = tab([1e-5, 1e3, 2e7], [10.0, 0.1, 0.001])
    # yield 3; a 2 MeV line takes 0.5 of it, a primary 6 MeV line 0.25, the
    # continuum on [0, 1 MeV] (lin-lin, flat at 0.25 per MeV) the rest
    flat = ([2, [-6e6, 2e6, 0.0, 1e6], [0.25, 0.5, 2.5e-7, 2.5e-7]])
    product = mf6_product([1e-5, 2e7], [3.0, 3.0], [flat, flat])
    notes = Counter()
    got = photon_mf6.photons(product, capture, notes)
    assert sorted(got.lines) == [2e6, 6e6]
    assert notes["primary photons at their energy for a neutron at rest"] == 2
    assert got.lines[2e6].multiplicity == 1.5        # constant: y f
    assert got.lines[2e6].at(1e3, True) == pytest.approx(0.15)
    assert got.lines[6e6].at(1e-5, True) == pytest.approx(7.5)
    assert got.continuum_source.at(1e3, True) == pytest.approx(3.0 * 0.25 * 0.1)
    assert [s.incident for s in got.spectra] == [1e-5, 2e7]
    assert ps.trapezoid(got.spectra[0].energies, got.spectra[0].densities) == pytest.approx(1.0)


def test_mf6_fractions_follow_the_incident_energy():
    from collections import Counter

    from tools.tablegen import photon_mf6

    reaction = tab([1e6, 3e6], [2.0, 2.0])
    low = (1, [1e6], [1.0])                    # one line at 1 MeV
    high = (2, [2e6, 1e6], [0.5, 0.5])         # a second line appears
    got = photon_mf6.photons(mf6_product([1e6, 3e6], [1.0, 3.0], [low, high]), reaction, Counter())
    assert got.continuum_source is None and got.spectra == []
    line2 = got.lines[2e6]
    # y f is tabulated where either factor is (0 at 1 MeV, 1.5 at 3 MeV) and
    # read lin-lin between those points
    assert line2.at(1e6, True) == 0.0
    assert line2.at(2e6, True) == pytest.approx(0.75 * 2.0)
    assert got.lines[1e6].at(3e6, True) == pytest.approx(3.0 * 0.5 * 2.0)


def test_proportional_lines_share_their_numbers():
    from tools.tablegen import photon_production as pp

    base = [0.0, 2.0, 3.0, 0.5]
    assert pp.proportional([0.0, 0.2, 0.3, 0.05], base) == pytest.approx(0.1)
    assert pp.proportional([0.0, 0.2, 0.3, 0.06], base) is None   # not one factor
    assert pp.proportional([1e-30, 0.2, 0.3, 0.05], base) is None  # a zero that is not one
    record = pp.ProductionRecord("X1", [], [1.0, 2.0, 3.0, 4.0], [1e5, 2e5, 3e5],
                                 [base, [v * 0.1 for v in base], [0.0, 1.0, 1.0, 1.0]], None)
    from tools.tablegen.image import ImageBuilder

    img = ImageBuilder()
    _records, _cont, _spectra, lines = pp.add_to_image([record], img)
    (s0, f0, c0, o0, *n0), (s1, f1, c1, o1, *n1), (s2, _f2, _c2, o2, *n2) = lines
    assert n0 == n1 == n2 == [0, 0, 0]   # no fraction curves
    assert (s0, f0, c0) == (1.0, 0, 4) and o1 == o0 and s1 == pytest.approx(0.1)
    assert s2 == 1.0 and o2 != o0
    assert img.size == 4 + 3 + 4 + 4     # grid, line energies, two stored lines


def _read_line(img_raw: bytes, grid_offset: int, row) -> "callable":
    """A stored line read as the module reads it (log-log base, lin-lin fraction)."""
    import struct

    from tools.tablegen.photon import module_law

    doubles = struct.unpack(f"<{len(img_raw) // 8}d", img_raw)
    scale, first, count, offset, f_energies, f_values, f_count = row
    xs = doubles[grid_offset + first:grid_offset + first + count]
    ys = doubles[offset:offset + count]
    fx = doubles[f_energies:f_energies + f_count]
    fy = doubles[f_values:f_values + f_count]

    def at(e):
        if not xs[0] <= e <= xs[-1]:
            return 0.0
        v = float(module_law(xs, ys, [e])[0])
        if f_count:
            if not fx[0] <= e <= fx[-1]:
                return 0.0
            k = max(i for i in range(f_count - 1) if fx[i] <= e)
            v *= fy[k] + (fy[k + 1] - fy[k]) * (e - fx[k]) / (fx[k + 1] - fx[k])
        return v * scale
    return at


def test_mf6_photons_stored_as_fractions_of_one_shared_base():
    from tools.tablegen import photon_production as pp
    from tools.tablegen.image import ImageBuilder

    capture = Fn([1e-5, 1.0, 1e3, 1e5, 2e7], [300.0, 0.9, 0.03, 0.002, 0.0005])
    # two capture photons whose shares swap between 1 keV and 1 MeV, a third
    # with a constant share, and a 1 MeV photon that inelastic scattering
    # (MT 51) gives too: that one is a sum and is tabulated in full
    low = (4, [5e6, 2e6, 3e6, 1e6], [0.6, 0.2, 0.1, 0.1])
    high = (4, [5e6, 2e6, 3e6, 1e6], [0.2, 0.6, 0.1, 0.1])
    inelastic = Fn([1.1e6, 2e7], [0.0, 1.0])
    sections = {
        (3, 102): {"sigma": capture},
        (3, 51): {"sigma": inelastic},
        (6, 102): {"photons": [mf6_product([1e-5, 1e3, 1e6, 2e7], [1.0, 1.0, 2.0, 2.0], [low, low, high, high])]},
        (6, 51): {"photons": [mf6_product([1.1e6, 2e7], [1.0, 1.0], [(1, [1e6], [1.0])] * 2)]},
    }
    p = pp.production_from_sections(sections)
    assert p.line_energies == [1e6, 2e6, 3e6, 5e6]
    full, f2, f3, f5 = p.line_factors
    assert full is None and p.line_cross_sections[0] is not None
    assert f2.base == f3.base == f5.base == 0 and len(p.bases) == 1
    assert f3.fraction == 0.1                       # constant share: a scale
    assert f2.fraction == ((1e-5, 1e3, 1e6, 2e7), [0.2, 0.2, 0.6, 0.6])
    record = pp.ProductionRecord("X1", [], p.line_grid, p.line_energies, p.line_cross_sections, None,
                                 p.line_factors, p.bases)
    img = ImageBuilder()
    rows, _c, _s, line_rows = pp.add_to_image([record], img)
    grid_offset = rows[0][3]
    assert line_rows[1][4] == line_rows[3][4] and line_rows[1][5] != line_rows[3][5]  # energies shared
    assert line_rows[2][4:] == (0, 0, 0) and line_rows[2][0] == 0.1
    raw = img.raw()
    cap = Tabulated.from_endf(capture)
    y = tab([1e-5, 1e3, 1e6, 2e7], [1.0, 1.0, 2.0, 2.0])
    share2 = tab([1e-5, 1e3, 1e6, 2e7], [0.2, 0.2, 0.6, 0.6])
    share5 = tab([1e-5, 1e3, 1e6, 2e7], [0.6, 0.6, 0.2, 0.2])
    line2, line3, line5 = (_read_line(raw, grid_offset, line_rows[k]) for k in (1, 2, 3))
    # at every grid energy the stored line is yield x share x capture
    for e in p.line_grid:
        s = cap.right(e) * y.right(e)
        assert line2(e) == pytest.approx(s * share2.right(e), rel=1e-14), e
        assert line3(e) == pytest.approx(s * 0.1, rel=1e-14), e
        assert line5(e) == pytest.approx(s * share5.right(e), rel=1e-14), e
    # between 1 keV and 1 MeV the shares are read lin-lin, as tabulated
    assert line2(5e5) / line5(5e5) == pytest.approx(share2.right(5e5) / share5.right(5e5), rel=1e-12)
    line1 = _read_line(raw, grid_offset, line_rows[0])
    assert line1(1e5) == pytest.approx(0.1 * y.right(1e5) * 0.002, rel=1e-12)
    assert line1(2e7) == pytest.approx(0.1 * 2.0 * 0.0005 + 1.0, rel=1e-12)
