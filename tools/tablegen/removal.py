"""Neutron removal cross sections per nuclide (incident-neutron sublibrary).

removal(E) = sigma_total(E) - F(E) sigma_elastic(E)

with sigma_total and sigma_elastic the total and elastic cross sections and F
the forward-hemisphere fraction of elastic scattering from MF4/MT2
(forward_fraction.py).

Outside the resonance ranges the two cross sections are MF3/MT1 and MF3/MT2
as tabulated. The curve's grid there is the union of the MT1, MT2 and MF4
incident energies within the MT1 range; at an energy that is a step (a
repeated energy) of any of them the curve steps too, holding the limits from
the left and from the right. Each input is read between its own grid points
by its own ENDF interpolation law; F is interpolated between MF4 energies by
the MF4 law.

Inside the resolved and unresolved resonance ranges where MF3 is only a
background (resonance.py), the two cross sections are NJOY's reconstruction
with the resonances, Doppler-broadened to 293.6 K, on NJOY's grid plus the
MF4 energies there; the curve keeps the tabulated points outside the ranges
bit for bit and is thinned inside them to RESONANCE_TOLERANCE under the
module's interpolation law (thin.py).

A difference below zero is stored as 0. Keys without an evaluation of their
own take the curve of the evaluation that standins.csv names; the provenance
records the stand-in.
"""
from __future__ import annotations

import csv
from concurrent.futures import ProcessPoolExecutor
from dataclasses import dataclass
from pathlib import Path

import numpy as np

from . import forward_fraction, resonance
from .provenance import Source, source_from_manifest
from .tabulated import Tabulated
from .thin import max_relative_error, thin

MANIFEST = "neutrons_manifest.csv"
STANDINS = "standins.csv"
OWN_EVALUATION = ("staged", "staged-partial")
# Relative tolerance to which a removal curve is thinned inside its resonance
# ranges: every dropped point is reproduced to it by the kept ones.
RESONANCE_TOLERANCE = 0.001


@dataclass(frozen=True)
class Resonances:
    """How a curve's resonance ranges were filled in."""

    intervals: tuple      # (low, high) in eV where NJOY's cross sections replace MF3
    njoy_version: str
    points_broadened: int  # points of the spliced curve before thinning
    points_kept: int
    max_error: float      # largest relative deviation at a dropped point
    cpu_seconds: float    # NJOY's run time (the first run, when read from the cache)
    cached: bool


@dataclass(frozen=True)
class RemovalCurve:
    key: str
    energies: list[float]
    values: list[float]
    source: Source
    stand_in: str  # key of the evaluation standing in, "" for the key's own
    clamped: int   # points where the difference was negative
    resonances: Resonances | None = None  # None: MF3 as tabulated everywhere


class ForwardFraction:
    """F(E) over the MF4/MT2 incident energies (Legendre and/or tabulated)."""

    def __init__(self, mf4: dict) -> None:
        self.parts: list[Tabulated] = []
        if "legendre" in mf4:
            leg = mf4["legendre"]
            values = [forward_fraction.from_legendre(a) for a in leg["a_l"]]
            self.parts.append(self._part(leg["E"], values, leg["E_int"]))
        if "tabulated" in mf4:
            tab = mf4["tabulated"]
            values = [forward_fraction.from_tabulated(f) for f in tab["mu"]]
            self.parts.append(self._part(tab["E"], values, tab["E_int"]))
        if not self.parts:  # isotropic (LTT 0): half of it goes forward
            self.parts = None

    @staticmethod
    def _part(energies, values, interpolation) -> Tabulated:
        return Tabulated(energies, values, interpolation.breakpoints, interpolation.interpolation)

    def energies(self) -> list[float]:
        return [] if self.parts is None else [e for p in self.parts for e in p.xs]

    def steps(self) -> set[float]:
        return set() if self.parts is None else set().union(*(p.steps() for p in self.parts))

    def _part_for(self, e: float, right: bool) -> Tabulated:
        # The Legendre range ends where the tabulated range begins; at that
        # energy the left limit is the Legendre value, the right the tabulated.
        if len(self.parts) == 2 and (e > self.parts[1].first or (right and e == self.parts[1].first)):
            return self.parts[1]
        return self.parts[0]

    def at(self, e: float, right: bool) -> float:
        if self.parts is None:
            return 0.5
        part = self._part_for(e, right)
        e = min(max(e, part.first), part.last)  # constant beyond the MF4 range
        return part.right(e) if right else part.left(e)


def removal_points(total: Tabulated, elastic: Tabulated, forward: ForwardFraction):
    """(energies, values, negative) of the removal curve from the tabulated sections.

    negative[i] is True where the difference was negative and 0 is stored.
    """
    lo, hi = total.first, total.last
    grid = sorted({e for e in (*total.xs, *elastic.xs, *forward.energies()) if lo <= e <= hi})
    steps = total.steps() | elastic.steps() | forward.steps()
    energies: list[float] = []
    values: list[float] = []
    negative: list[bool] = []

    def removal(e: float, right: bool) -> float:
        t = total.right(e) if right else total.left(e)
        s = elastic.right(e) if right else elastic.left(e)
        return t - s * forward.at(e, right)

    for e in grid:
        points = [removal(e, right=True)]
        if e in steps:
            left = removal(e, right=False)
            if left != points[0]:
                points.insert(0, left)
        for v in points:
            negative.append(v < 0.0)
            energies.append(e)
            values.append(0.0 if v < 0.0 else v)
    return energies, values, negative


def curve_from_sections(total: Tabulated, elastic: Tabulated, forward: ForwardFraction):
    """(energies, values, clamped count) of the removal curve from the tabulated sections."""
    energies, values, negative = removal_points(total, elastic, forward)
    return energies, values, sum(negative)


def with_resonances(energies, values, negative, curves, forward: ForwardFraction,
                    rtol: float = RESONANCE_TOLERANCE):
    """Splice the removal from NJOY's cross sections into the tabulated curve and thin it.

    energies, values, negative: the curve from the tabulated sections
    (removal_points). curves: resonance.ResonanceCurves. Points outside the
    ranges and at their edges stay as they are; inside, only the points that
    the kept ones reproduce to `rtol` under the module's law are dropped.
    Returns (energies, values, clamped count, Resonances).
    """
    piece_e, piece_v, piece_neg = resonance.removal_in_ranges(
        curves, forward.at, forward.energies(), forward.steps())
    e, v, neg = resonance.merge_curve(energies, values, curves.intervals, piece_e, piece_v,
                                      carry=(np.asarray(negative, dtype=bool), piece_neg))
    check_steps(e)
    kept = thin(e, v, rtol, fixed=~resonance.strictly_inside(e, curves.intervals))
    error = max_relative_error(e, v, kept)
    if not error <= rtol:
        raise ValueError(f"thinned curve misses a dropped point by {error}")
    info = Resonances(tuple(curves.intervals), curves.njoy_version, len(e), len(kept), error,
                      curves.cpu_seconds, curves.cached)
    return e[kept].tolist(), v[kept].tolist(), int(neg[kept].sum()), info


def check_steps(energies) -> None:
    """A grid may repeat an energy once (a step), never at either end."""
    e = np.asarray(energies)
    if len(e) < 2 or e[0] == e[1] or e[-2] == e[-1]:
        raise ValueError("step at an end of the grid")
    if np.any(e[2:] == e[:-2]):
        raise ValueError("energy repeated three times")


def _removal_curve(path: Path, cache_dir: Path | None = None):
    """(energies, values, clamped count, Resonances or None) of one evaluation."""
    from .endf_io import read_sections

    sections = read_sections(path, [(3, 1), (3, 2), (4, 2)])
    for needed in ((3, 1), (3, 2), (4, 2)):
        if needed not in sections:
            raise ValueError(f"{path}: no MF{needed[0]}/MT{needed[1]}")
    total = Tabulated.from_endf(sections[3, 1]["sigma"])
    elastic = Tabulated.from_endf(sections[3, 2]["sigma"])
    forward = ForwardFraction(sections[4, 2])
    energies, values, negative = removal_points(total, elastic, forward)
    curves = resonance.broadened_resonance_curves(path, cache_dir=cache_dir)
    if curves is None:
        return energies, values, sum(negative), None
    try:
        return with_resonances(energies, values, negative, curves, forward)
    except ValueError as exc:
        raise ValueError(f"{path}: {exc}") from exc


def read_manifest(data_dir: Path) -> tuple[list[dict], dict[str, str]]:
    with open(data_dir / MANIFEST, newline="") as fh:
        rows = list(csv.DictReader(fh))
    with open(data_dir / STANDINS, newline="") as fh:
        standins = {r["key"]: r["stand_in_key"] for r in csv.DictReader(fh)}
    return rows, standins


def build(data_dir: Path, log=lambda _m: None, workers: int = 2,
          njoy_cache: Path | None = None) -> list[RemovalCurve]:
    rows, standins = read_manifest(data_dir)
    by_key = {r["key"]: r for r in rows}
    evaluation: dict[str, str] = {}  # key -> key whose file gives its curve
    for row in rows:
        key = row["key"]
        if row["status"] in OWN_EVALUATION:
            evaluation[key] = key
        elif key in standins:
            stand_in = standins[key]
            if by_key.get(stand_in, {}).get("status") not in OWN_EVALUATION:
                raise ValueError(f"stand-in {stand_in} for {key} has no evaluation")
            evaluation[key] = stand_in
        else:
            raise ValueError(f"{key}: no evaluation and no stand-in")
    unused = set(standins) - {k for k, v in evaluation.items() if k != v}
    if unused:
        raise ValueError(f"stand-ins for keys that have their own evaluation: {sorted(unused)}")

    files = sorted({evaluation[k] for k in evaluation})
    log(f"removal: {len(files)} evaluations for {len(rows)} keys")
    paths = [data_dir / by_key[f]["file"] for f in files]
    with ProcessPoolExecutor(max_workers=workers) as pool:
        results = dict(zip(files, pool.map(_removal_curve, paths, [njoy_cache] * len(paths))))
    log_resonances(results, log)

    curves = []
    for key in sorted(evaluation, key=lambda k: k.encode()):
        source_key = evaluation[key]
        energies, values, clamped, resonances = results[source_key]
        row = by_key[source_key]
        curves.append(RemovalCurve(key, energies, values,
                                   source_from_manifest(row["endf_version"], row["file"]),
                                   "" if source_key == key else source_key, clamped, resonances))
    return curves


def log_resonances(results, log) -> None:
    done = [r[3] for r in results.values() if r[3] is not None]
    if not done:
        return
    ran = [r for r in done if not r.cached]
    log(f"removal: resonance ranges of {len(done)} evaluations from NJOY {done[0].njoy_version} "
        f"({len(ran)} run now, {len(done) - len(ran)} from the cache; "
        f"{sum(r.cpu_seconds for r in done):.0f} s of NJOY processor time in all)")
    log(f"removal: {sum(r.points_broadened for r in done)} points broadened, "
        f"{sum(r.points_kept for r in done)} kept at {RESONANCE_TOLERANCE:g} "
        f"(largest deviation at a dropped point {max(r.max_error for r in done):.6g})")


def processing(curve: RemovalCurve) -> str:
    """The provenance's note of how a curve's resonance ranges were filled in."""
    r = curve.resonances
    if r is None:
        return ""
    ranges = " ".join(f"[{low!r}, {high!r}]" for low, high in r.intervals)
    return (f"NJOY {r.njoy_version} RECONR err {resonance.RECONSTRUCTION_TOLERANCE:g} "
            f"errmax {resonance.RECONSTRUCTION_TOLERANCE_MAX:g}, BROADR "
            f"{resonance.BROADENING_TEMPERATURE:g} K errthn {resonance.THINNING_TOLERANCE:g}; "
            f"thinned to {RESONANCE_TOLERANCE:g} log-log; eV {ranges}")


def add_to_image(curves: list[RemovalCurve], image) -> list[tuple[str, int, int]]:
    """Stand-ins share the image numbers of the evaluation they borrow."""
    placed: dict[str, tuple[int, int]] = {}
    rows = []
    for c in curves:
        owner = c.stand_in or c.key
        if owner not in placed:
            placed[owner] = image.add_curve(c.energies, c.values)
        rows.append((c.key, *placed[owner]))
    return rows


def index_section(rows) -> str:
    from .cpp_index import array, curve_rows

    return ("\n// removal_xs_table: barns, by nuclide name (byte-wise).\n"
            + array("CurveRow", "removal_rows", curve_rows(rows)))
