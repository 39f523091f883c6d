"""Reaction cross sections inside the resonance ranges, for photon production.

Photon multiplicities (MF12) multiply reaction cross sections. Where an
evaluation gives resonance parameters, MF3 inside the ranges holds only a
background for the reactions the resonances feed (capture above all, fission,
and for R-matrix evaluations the charged-particle channels), so thermal
capture photons would be missing. The same NJOY RECONR/BROADR run as for the
total and elastic cross sections (resonance.py, 293.6 K) writes every
reaction to its PENDF tape; this module reads the requested ones back, inside
the ranges whose MF3 is a background, and caches them per run.
"""
from __future__ import annotations

import dataclasses
import hashlib
import os
import pathlib
import resource
import tempfile

import numpy as np

from . import resonance

CACHE_FORMAT = "MF3 reactions inside the background ranges, v1"


@dataclasses.dataclass
class ReactionCurves:
    """Broadened reaction cross sections inside the background ranges."""

    intervals: list  # merged (low, high) of the ranges whose MF3 is a background
    curves: dict  # MT -> (energies, values), the PENDF's points inside the intervals
    cpu_seconds: float = 0.0  # NJOY's processor time (of the first run, when cached)
    cached: bool = False


def pendf_reactions(text: str) -> list[int]:
    """MTs of the MF3 sections of a PENDF tape."""
    return sorted({int(line[72:75]) for line in text.splitlines()
                   if line[70:72] == " 3" and line[72:75].strip() not in ("", "0")})


def cache_key(text: str, mts, temperature=resonance.BROADENING_TEMPERATURE) -> str:
    """SHA-256 naming the NJOY run of `text` and the reactions read from it."""
    deck = resonance.njoy_input(resonance.material_number(text), temperature,
                                resonance.RECONSTRUCTION_TOLERANCE,
                                resonance.RECONSTRUCTION_TOLERANCE_MAX,
                                resonance.THINNING_TOLERANCE)
    binary = pathlib.Path(resonance.njoy_executable()).read_bytes()
    digest = hashlib.sha256()
    for part in (text.encode("latin-1"), deck.encode(), binary, CACHE_FORMAT.encode(),
                 ",".join(str(mt) for mt in sorted(mts)).encode()):
        digest.update(hashlib.sha256(part).digest())
    return digest.hexdigest()


def _run(text: str, mts, intervals, temperature, scratch):
    with tempfile.TemporaryDirectory(prefix="njoy-", dir=scratch) as work:
        start = resource.getrusage(resource.RUSAGE_CHILDREN)
        pendf = resonance.run_njoy(text, work, temperature)
        end = resource.getrusage(resource.RUSAGE_CHILDREN)
        pendf_text = pendf.read_text(encoding="latin-1")
    cpu = (end.ru_utime - start.ru_utime) + (end.ru_stime - start.ru_stime)
    present = set(pendf_reactions(pendf_text))
    curves = {}
    for mt in sorted(mts):
        if mt not in present:
            continue
        e, v = resonance.read_pendf_curve(pendf_text, mt)
        mask = resonance.inside(e, intervals)
        if mask.any():
            curves[mt] = (e[mask], v[mask])
    return curves, cpu


def broadened_reaction_curves(text: str, mts, temperature=resonance.BROADENING_TEMPERATURE,
                              scratch=None, cache_dir=None) -> ReactionCurves | None:
    """The PENDF's reactions `mts` inside the background ranges of `text`, or None.

    None means MF3 is complete everywhere (no ranges whose MF3 is a
    background). A requested MT that the PENDF lacks, or holds no point of
    inside the ranges, is absent from `curves`. With `cache_dir`, an earlier
    run's result is read from there, and a new one stored there.
    """
    intervals = resonance.merged_intervals(
        resonance.background_ranges(resonance.resonance_ranges(text)))
    if not intervals:
        return None
    entry = None
    if cache_dir is not None:
        entry = pathlib.Path(cache_dir) / f"reactions-{cache_key(text, mts, temperature)}.npz"
        if entry.is_file():
            with np.load(entry, allow_pickle=False) as saved:
                curves = {int(mt): (saved[f"e{mt}"], saved[f"v{mt}"]) for mt in saved["mts"]}
                return ReactionCurves(intervals, curves, float(saved["cpu_seconds"]), True)
    curves, cpu = _run(text, mts, intervals, temperature, scratch)
    if entry is not None:
        entry.parent.mkdir(parents=True, exist_ok=True)
        partial = entry.with_suffix(f".{os.getpid()}.partial")
        arrays = {f"{k}{mt}": a for mt, (e, v) in curves.items() for k, a in (("e", e), ("v", v))}
        with open(partial, "wb") as fh:
            np.savez_compressed(fh, mts=np.array(sorted(curves), dtype=np.int64),
                                cpu_seconds=cpu, **arrays)
        os.replace(partial, entry)
    return ReactionCurves(intervals, curves, cpu, False)


# Reactions that resonance parameters feed whatever the formalism: fission,
# first-chance fission, capture, and the nonelastic sum that holds them.
RESONANCE_FED = frozenset({3, 18, 19, 102})


def resonance_fed_reactions(text: str) -> set[int]:
    """MTs whose MF3 is a background inside the ranges of `text`.

    Capture, fission and nonelastic for every formalism; an R-matrix range
    (LRF 7) adds the reactions of its particle pairs (elastic aside, which
    resonance.py covers). Empty when MF3 is complete everywhere.
    """
    import io

    from endf.mf2 import parse_mf2

    ranges = resonance.background_ranges(resonance.resonance_ranges(text))
    if not ranges:
        return set()
    fed = set(RESONANCE_FED)
    if any(r.lru == 1 and r.lrf == 7 for r in ranges):
        data = parse_mf2(io.StringIO(resonance.section_text(text, 2, 151)))
        for isotope in data["isotopes"]:
            for rng in isotope["ranges"]:
                if rng["LRU"] == 1 and rng["LRF"] == 7:
                    fed.update(int(mt) for mt in rng["particle_pairs"]["MT"] if int(mt) != 2)
    return fed
