"""Neutron removal cross sections per nuclide (incident-neutron sublibrary).

removal(E) = sigma_total(E) - F(E) sigma_elastic(E)

with sigma_total and sigma_elastic from MF3/MT1 and MF3/MT2 as tabulated and
F the forward-hemisphere fraction of elastic scattering from MF4/MT2
(forward_fraction.py). The curve's grid is the union of the MT1, MT2 and MF4
incident energies within the MT1 range; at an energy that is a step (a
repeated energy) of any of them the curve steps too, holding the limits from
the left and from the right. Each input is read between its own grid points
by its own ENDF interpolation law; F is interpolated between MF4 energies by
the MF4 law. A difference below zero (negative backgrounds in some resolved
resonance ranges) is stored as 0.

Keys without an evaluation of their own take the curve of the evaluation that
standins.csv names; the provenance records the stand-in.
"""
from __future__ import annotations

import csv
from concurrent.futures import ProcessPoolExecutor
from dataclasses import dataclass
from pathlib import Path

from . import forward_fraction
from .provenance import Source, source_from_manifest
from .tabulated import Tabulated

MANIFEST = "neutrons_manifest.csv"
STANDINS = "standins.csv"
OWN_EVALUATION = ("staged", "staged-partial")


@dataclass(frozen=True)
class RemovalCurve:
    key: str
    energies: list[float]
    values: list[float]
    source: Source
    stand_in: str  # key of the evaluation standing in, "" for the key's own
    clamped: int   # points where the difference was negative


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


def curve_from_sections(total: Tabulated, elastic: Tabulated, forward: ForwardFraction):
    """(energies, values, clamped count) of the removal curve."""
    lo, hi = total.first, total.last
    grid = sorted({e for e in (*total.xs, *elastic.xs, *forward.energies()) if lo <= e <= hi})
    steps = total.steps() | elastic.steps() | forward.steps()
    energies: list[float] = []
    values: list[float] = []
    clamped = 0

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
            if v < 0.0:
                v = 0.0
                clamped += 1
            energies.append(e)
            values.append(v)
    return energies, values, clamped


def _removal_curve(path: Path) -> tuple[list[float], list[float], int]:
    from .endf_io import read_sections

    sections = read_sections(path, [(3, 1), (3, 2), (4, 2)])
    for needed in ((3, 1), (3, 2), (4, 2)):
        if needed not in sections:
            raise ValueError(f"{path}: no MF{needed[0]}/MT{needed[1]}")
    total = Tabulated.from_endf(sections[3, 1]["sigma"])
    elastic = Tabulated.from_endf(sections[3, 2]["sigma"])
    forward = ForwardFraction(sections[4, 2])
    return curve_from_sections(total, elastic, forward)


def read_manifest(data_dir: Path) -> tuple[list[dict], dict[str, str]]:
    with open(data_dir / MANIFEST, newline="") as fh:
        rows = list(csv.DictReader(fh))
    with open(data_dir / STANDINS, newline="") as fh:
        standins = {r["key"]: r["stand_in_key"] for r in csv.DictReader(fh)}
    return rows, standins


def build(data_dir: Path, log=lambda _m: None, workers: int = 2) -> list[RemovalCurve]:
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
    with ProcessPoolExecutor(max_workers=workers) as pool:
        results = dict(zip(files, pool.map(_removal_curve, [data_dir / by_key[f]["file"] for f in files])))

    curves = []
    for key in sorted(evaluation, key=lambda k: k.encode()):
        source_key = evaluation[key]
        energies, values, clamped = results[source_key]
        row = by_key[source_key]
        curves.append(RemovalCurve(key, energies, values,
                                   source_from_manifest(row["endf_version"], row["file"]),
                                   "" if source_key == key else source_key, clamped))
    return curves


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
