"""Total photon cross sections per element (photo-atomic sublibrary, MF23).

One curve per element Z = 1..100 on the MF23/MT502 (coherent scattering)
grid, valued MT501 - 1/2 MT502: the total minus half the coherent cross
section, coherent scattering deflecting photons too little to count fully as
removal. Every MT502 energy is a tabulated MT501 energy; where MT501 holds an
absorption edge at that energy (the energy twice), the value above the edge
is taken, as the curve interpolation does at a step.
"""
from __future__ import annotations

import csv
from dataclasses import dataclass
from pathlib import Path

MANIFEST = "photoat_manifest.csv"
ELEMENT_COUNT = 100


@dataclass(frozen=True)
class PhotonCurve:
    symbol: str
    energies: list[float]
    values: list[float]
    version: str   # as the manifest writes it ("VIII.0", "VIII.1")
    file: str


def curve_from_sections(total, coherent) -> tuple[list[float], list[float]]:
    """MT501 - MT502/2 on the MT502 grid."""
    above_edge: dict[float, float] = {}
    for e, y in zip(total.x, total.y):
        above_edge[float(e)] = float(y)  # the last of equal energies wins
    energies, values = [], []
    for e, y in zip(coherent.x, coherent.y):
        e = float(e)
        if e not in above_edge:
            raise ValueError(f"MT502 energy {e} is not on the MT501 grid")
        energies.append(e)
        values.append(above_edge[e] - 0.5 * float(y))
    return energies, values


def build(data_dir: Path, symbols: list[str], log=lambda _m: None) -> list[PhotonCurve]:
    from .endf_io import read_sections

    with open(data_dir / MANIFEST, newline="") as fh:
        rows = list(csv.DictReader(fh))
    curves = []
    for row in rows:
        z = int(row["Z"])
        if row["status"] != "staged":
            raise ValueError(f"photo-atomic data for Z={z} not staged")
        sections = read_sections(data_dir / row["file"], [(23, 501), (23, 502)])
        energies, values = curve_from_sections(sections[23, 501]["sigma"], sections[23, 502]["sigma"])
        if any(b <= a for a, b in zip(energies, energies[1:])):
            raise ValueError(f"Z={z}: photon grid not strictly increasing")
        if any(v <= 0 for v in values):
            raise ValueError(f"Z={z}: non-positive photon cross section")
        curves.append(PhotonCurve(symbols[z], energies, values,
                                  row["endf_version"], row["file"]))
    if sorted(int(r["Z"]) for r in rows) != list(range(1, ELEMENT_COUNT + 1)):
        raise ValueError("photo-atomic manifest does not cover Z = 1..100")
    log(f"photon: {len(curves)} elements")
    return sorted(curves, key=lambda c: c.symbol.encode())


def add_to_image(curves: list[PhotonCurve], image) -> list[tuple[str, int, int]]:
    return [(c.symbol, *image.add_curve(c.energies, c.values)) for c in curves]


def index_section(rows) -> str:
    from .cpp_index import array, curve_rows

    return ("\n// photon_xs_table: barns per atom, by symbol (byte-wise).\n"
            + array("CurveRow", "photon_rows", curve_rows(rows)))
