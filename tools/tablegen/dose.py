"""Fluence-to-effective-dose coefficients (ICRP Publication 116).

Source: icrp116/photons.txt and icrp116/neutrons.txt, three header lines then
columns "Energy (MeV) AP PA LLAT RLAT ROT ISO", values in pSv cm^2. Energies
are converted from their decimal text (x 1e6) so the eV grid is the exact
decimal value, not a product of two rounded binary numbers.
"""
from __future__ import annotations

from decimal import Decimal
from pathlib import Path

PARTICLES = (("photon", Path("icrp116") / "photons.txt"),
             ("neutron", Path("icrp116") / "neutrons.txt"))
COLUMNS = ("AP", "PA", "LLAT", "RLAT", "ROT", "ISO")
HEADER_LINES = 3
MEV = Decimal(10) ** 6


def read_table(path: Path) -> tuple[list[float], dict[str, list[float]]]:
    lines = path.read_text(encoding="utf-8").replace("\r\n", "\n").split("\n")
    if lines[2].split()[2:] != list(COLUMNS):
        raise ValueError(f"{path}: unexpected columns {lines[2]!r}")
    energies: list[float] = []
    values: dict[str, list[float]] = {c: [] for c in COLUMNS}
    for line in lines[HEADER_LINES:]:
        fields = line.split()
        if not fields:
            continue
        if len(fields) != 1 + len(COLUMNS):
            raise ValueError(f"{path}: bad row {line!r}")
        energies.append(float(Decimal(fields[0]) * MEV))
        for column, text in zip(COLUMNS, fields[1:]):
            values[column].append(float(text))
    if any(b <= a for a, b in zip(energies, energies[1:])):
        raise ValueError(f"{path}: energies not strictly increasing")
    if any(v <= 0 for col in values.values() for v in col):
        raise ValueError(f"{path}: non-positive coefficient")
    return energies, values


def build(data_dir: Path) -> dict[str, tuple[list[float], dict[str, list[float]]]]:
    return {particle: read_table(data_dir / rel) for particle, rel in PARTICLES}


def add_to_image(tables, image) -> dict[str, list[tuple[str, int, int]]]:
    """Curve rows per particle, geometries in byte-wise order."""
    rows = {}
    for particle, (energies, values) in tables.items():
        rows[particle] = []
        for geometry in sorted(COLUMNS, key=lambda g: g.encode()):
            offset, count = image.add_curve(energies, values[geometry])
            rows[particle].append((geometry, offset, count))
    return rows


def index_section(rows) -> str:
    from .cpp_index import array, curve_rows

    return (
        "\n// dose_coefficient_tables: ICRP 116, pSv cm^2, by geometry (byte-wise).\n"
        + array("CurveRow", "photon_dose_rows", curve_rows(rows["photon"]))
        + array("CurveRow", "neutron_dose_rows", curve_rows(rows["neutron"]))
    )
