"""Runs every table module and assembles the generated files."""
from __future__ import annotations

from dataclasses import dataclass
from pathlib import Path
from typing import Callable

from . import cpp_index, dose, image, nuclides, photon, photon_production, provenance, removal


@dataclass(frozen=True)
class Output:
    data: bytes
    # What --check compares; the compressed image compares by its contents so
    # that another liblzma build cannot make an unchanged table look stale.
    content: Callable[[bytes], bytes] = lambda b: b


def generate(data_dir: Path, log: Callable[[str], None] = lambda _m: None,
             njoy_cache: Path | None = None) -> dict[str, Output]:
    data_dir = Path(data_dir)
    log("nuclides: NIST masses and compositions")
    nuc = nuclides.build(data_dir)
    log("dose: ICRP 116 coefficients")
    dose_tables = dose.build(data_dir)
    log("photon: photo-atomic MF23")
    photon_curves = photon.build(data_dir, nuc.symbols, log)
    log("removal: incident-neutron MF3/MF4")
    removal_curves = removal.build(data_dir, log, njoy_cache=njoy_cache)
    check_removal_keys(removal_curves, nuc)

    # Image order is fixed; a new table appends after the existing ones.
    img = image.ImageBuilder()
    dose_rows = dose.add_to_image(dose_tables, img)
    photon_rows = photon.add_to_image(photon_curves, img)
    removal_rows = removal.add_to_image(removal_curves, img)
    raw = img.raw()

    index = cpp_index.write_index([
        nuclides.index_section(nuc),
        image.index_section(raw),
        dose.index_section(dose_rows),
        photon.index_section(photon_rows),
        removal.index_section(removal_rows),
    ])
    prov = [("removal", c.key, c.source, c.stand_in) for c in removal_curves]
    prov += [("photon", c.symbol, provenance.source_from_manifest(c.version, c.file), "")
             for c in photon_curves]
    notes = [removal.processing(c) for c in removal_curves] + [""] * len(photon_curves)
    clamped = [f"{c.key} ({c.clamped})" for c in removal_curves if c.clamped and not c.stand_in]
    if clamped:
        log("removal: negative differences stored as 0 at points of " + ", ".join(clamped))
    log(f"image: {len(raw)} bytes raw ({removal_bytes(removal_curves)} of them removal curves)")
    return {
        "index.h": Output(index.encode("ascii")),
        image.ARCHIVE_NAME: Output(image.archive(raw), image.unarchive),
        "provenance.csv": Output(provenance.write_csv(prov, notes)),
        **photon_production.generate(data_dir, log, njoy_cache=njoy_cache),
    }


def removal_bytes(curves) -> int:
    """Bytes the removal curves take in the image (stand-ins share their evaluation's)."""
    return 16 * sum(len(c.energies) for c in curves if not c.stand_in)


def check_removal_keys(curves, nuc) -> None:
    """Every nuclide with a mass must have a removal curve."""
    keys = {c.key for c in curves}
    missing = [name for name, _mass in nuc.masses if name not in keys]
    if missing:
        raise ValueError(f"nuclides without a removal curve: {missing}")


def write(outputs: dict[str, Output], out_dir: Path) -> None:
    out_dir.mkdir(parents=True, exist_ok=True)
    for name, output in outputs.items():
        (out_dir / name).write_bytes(output.data)


def compare(outputs: dict[str, Output], out_dir: Path) -> list[str]:
    stale = []
    for name, output in outputs.items():
        path = out_dir / name
        if not path.exists() or output.content(path.read_bytes()) != output.content(output.data):
            stale.append(name)
    return stale
