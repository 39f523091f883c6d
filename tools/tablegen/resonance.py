"""Total and elastic cross sections inside the resonance ranges of an evaluation.

Where an ENDF-6 evaluation gives resonance parameters (MF1/MT451 LRP = 1, MF2
ranges with LRU = 1 resolved or LRU = 2 unresolved), MF3 inside [EL, EH] holds
only a background to which the cross section computed from the parameters must
be added. NJOY2016 (PyPI package `njoy`) does that: RECONR reconstructs the
pointwise cross sections at 0 K and BROADR Doppler-broadens them to 293.6 K.
This module runs both on one evaluation in a scratch directory and reads MF3
MT1 (total) and MT2 (elastic) back from the PENDF tape it writes, keeping the
points inside the resonance ranges. `merge_curve` splices such a piece into a
curve tabulated from MF3 so that every point outside the ranges is unchanged.
"""

import dataclasses
import importlib.util
import io
import lzma
import os
import pathlib
import resource
import shutil
import subprocess
import tempfile
import time

import numpy as np
from endf.mf2 import parse_mf2
from endf.mf3 import parse_mf3
from endf.records import float_endf

BROADENING_TEMPERATURE = 293.6  # K
# Fractional tolerances of RECONR's reconstruction and BROADR's own (lin-lin)
# thinning. Where NJOY's resonance-integral check is met it relaxes them to
# `errmax` (NJOY's default is ten times the tolerance, its usual production
# setting); errmax equal to the tolerance turns the relaxation off at about
# twice the run time for the heavy actinides.
RECONSTRUCTION_TOLERANCE = 0.001
RECONSTRUCTION_TOLERANCE_MAX = 0.01
THINNING_TOLERANCE = 0.001


@dataclasses.dataclass(frozen=True)
class ResonanceRange:
    low: float  # EL, eV
    high: float  # EH, eV
    lru: int  # 1 resolved, 2 unresolved
    lrf: int
    lssf: int | None  # unresolved only: 1 when MF3 already holds the average


@dataclasses.dataclass
class ResonanceCurves:
    """Broadened total and elastic on NJOY's common grid inside the ranges."""

    ranges: list  # every ResonanceRange of the file, in file order
    intervals: list  # merged (low, high) of the ranges whose MF3 is a background
    energies: np.ndarray
    total: np.ndarray
    elastic: np.ndarray
    seconds: float = 0.0  # NJOY run time, wall clock
    cpu_seconds: float = 0.0  # NJOY run time, processor


def read_endf_text(path):
    """Text of an ENDF tape, xz-compressed or not."""
    path = pathlib.Path(path)
    if path.suffix == ".xz":
        with lzma.open(path, "rt", encoding="latin-1") as fh:
            return fh.read()
    return path.read_text(encoding="latin-1")


def section_text(text, mf, mt):
    """The lines of section (mf, mt) of a one-material tape, SEND excluded."""
    tag = f"{mf:2d}{mt:3d}"
    return "".join(line + "\n" for line in text.splitlines() if line[70:75] == tag)


def material_number(text):
    head = section_text(text, 1, 451)
    if not head:
        raise ValueError("no MF1/MT451 section")
    return int(head[66:70])


def _unresolved_lssf(mf2_lines, rng):
    """LSSF of an unresolved range that the MF2 reader leaves without one.

    Without an energy-dependent scattering radius (NRO = 0) it is the L1
    field of the record right after the range's header, for every LRF.
    """
    if rng["NRO"] != 0:
        return None
    for n, line in enumerate(mf2_lines[:-1]):
        if (line[22:44].split() == ["2", str(rng["LRF"])]
                and float_endf(line[0:11]) == rng["EL"]
                and float_endf(line[11:22]) == rng["EH"]):
            return int(mf2_lines[n + 1][22:33])
    return None


def resonance_ranges(text):
    """Resolved and unresolved resonance ranges of an evaluation with LRP = 1.

    Ranges with LRU = 0 (scattering radius only) are left out; so is every
    range of an evaluation whose LRP is not 1 (LRP = 2: parameters given for
    information, MF3 complete). An unresolved range's LSSF says whether MF3
    there is a background (0) or already the average cross section (1).
    """
    head = section_text(text, 1, 451)
    if not head:
        raise ValueError("no MF1/MT451 section")
    lrp = int(head[22:33])
    if lrp != 1:
        return []
    mf2 = section_text(text, 2, 151)
    data = parse_mf2(io.StringIO(mf2))
    ranges = []
    for isotope in data["isotopes"]:
        for rng in isotope["ranges"]:
            if rng["LRU"] not in (1, 2):
                continue
            lssf = None
            if rng["LRU"] == 2:
                lssf = rng.get("LSSF")
                if lssf is None:
                    lssf = _unresolved_lssf(mf2.splitlines(), rng)
            low, high = float(rng["EL"]), float(rng["EH"])
            if not 0.0 < low < high:
                raise ValueError(f"resonance range [{low}, {high}] out of order")
            ranges.append(ResonanceRange(low, high, int(rng["LRU"]), int(rng["LRF"]), lssf))
    return ranges


def background_ranges(ranges):
    """The ranges inside which MF3 is only a background to the resonances.

    That is every resolved range and every unresolved range with LSSF = 0;
    where LSSF = 1 MF3 already holds the infinitely dilute average, which
    RECONR leaves as it is, so the tabulated curve stays.
    """
    return [r for r in ranges if r.lru == 1 or r.lssf != 1]


def merged_intervals(ranges):
    """Union of the [low, high] intervals of the ranges, sorted."""
    out = []
    for low, high in sorted((r.low, r.high) for r in ranges):
        if out and low <= out[-1][1]:
            out[-1][1] = max(out[-1][1], high)
        else:
            out.append([low, high])
    return [tuple(iv) for iv in out]


def njoy_executable():
    """Path of the NJOY2016 binary shipped in the `njoy` package (or on PATH)."""
    module = importlib.util.find_spec("njoy")
    if module is not None:
        for location in module.submodule_search_locations or []:
            candidate = pathlib.Path(location) / "bin" / "njoy"
            if candidate.is_file() and os.access(candidate, os.X_OK):
                return str(candidate)
    found = os.environ.get("NJOY") or shutil.which("njoy2016")
    if found:
        return found
    raise FileNotFoundError("NJOY2016 not found: install the `njoy` package")


def njoy_input(mat, temperature, err, errmax, errthn):
    return (
        "reconr\n"
        "20 21\n"
        "'pointwise cross sections'/\n"
        f"{mat} 0 0/\n"
        f"{err} 0. {errmax}/\n"
        "0/\n"
        "broadr\n"
        "20 21 22\n"
        f"{mat} 1 0 0 0./\n"
        f"{errthn} 0. {errmax}/\n"
        f"{temperature}/\n"
        "0/\n"
        "stop\n"
    )


def run_njoy(text, workdir, temperature=BROADENING_TEMPERATURE,
             err=RECONSTRUCTION_TOLERANCE, errmax=RECONSTRUCTION_TOLERANCE_MAX,
             errthn=THINNING_TOLERANCE):
    """Run RECONR and BROADR on the tape `text` in `workdir`; return the PENDF path."""
    workdir = pathlib.Path(workdir)
    (workdir / "tape20").write_text(text, encoding="latin-1")
    deck = njoy_input(material_number(text), temperature, err, errmax, errthn)
    (workdir / "input").write_text(deck)
    with open(workdir / "input") as stdin:
        proc = subprocess.run([njoy_executable()], stdin=stdin, cwd=workdir,
                              capture_output=True, text=True)
    pendf = workdir / "tape22"
    if proc.returncode != 0 or not pendf.is_file() or pendf.stat().st_size == 0:
        listing = (workdir / "output").read_text(errors="replace") if (workdir / "output").is_file() else ""
        raise RuntimeError(f"NJOY failed (exit {proc.returncode}):\n{proc.stdout[-2000:]}"
                           f"{proc.stderr[-2000:]}{listing[-2000:]}")
    return pendf


def read_pendf_curve(text, mt):
    """(energies, values) of MF3/MTmt of a PENDF tape (lin-lin throughout)."""
    data = parse_mf3(io.StringIO(section_text(text, 3, mt)))
    sigma = data["sigma"]
    if any(law != 2 for law in sigma.interpolation):
        raise ValueError(f"PENDF MF3/MT{mt} is not linear-linear")
    return np.asarray(sigma.x, dtype=float), np.asarray(sigma.y, dtype=float)


def inside(energies, intervals):
    """Mask of the energies lying in one of the closed intervals."""
    mask = np.zeros(len(energies), dtype=bool)
    for low, high in intervals:
        mask |= (energies >= low) & (energies <= high)
    return mask


def broadened_resonance_curves(path_or_text, temperature=BROADENING_TEMPERATURE,
                               scratch=None, **tolerances):
    """Resonance ranges and the broadened MT1/MT2 inside them, or None.

    The curves cover the merged intervals of `background_ranges`. None means
    MF3 is complete everywhere (no resonance parameters to add) and stays as
    tabulated.
    """
    text = path_or_text
    if isinstance(path_or_text, (str, os.PathLike)) and "\n" not in str(path_or_text):
        text = read_endf_text(path_or_text)
    ranges = resonance_ranges(text)
    intervals = merged_intervals(background_ranges(ranges))
    if not intervals:
        return None
    with tempfile.TemporaryDirectory(prefix="njoy-", dir=scratch) as work:
        start = time.perf_counter()
        cpu_start = resource.getrusage(resource.RUSAGE_CHILDREN)
        pendf = run_njoy(text, work, temperature, **tolerances)
        cpu_end = resource.getrusage(resource.RUSAGE_CHILDREN)
        seconds = time.perf_counter() - start
        cpu_seconds = (cpu_end.ru_utime - cpu_start.ru_utime) + (cpu_end.ru_stime - cpu_start.ru_stime)
        pendf_text = pendf.read_text(encoding="latin-1")
    e1, total = read_pendf_curve(pendf_text, 1)
    e2, elastic = read_pendf_curve(pendf_text, 2)
    if not np.array_equal(e1, e2):
        raise ValueError("PENDF MT1 and MT2 grids differ")
    mask = inside(e1, intervals)
    return ResonanceCurves(ranges, intervals, e1[mask], total[mask], elastic[mask],
                           seconds, cpu_seconds)


def merge_curve(energies, values, intervals, res_energies, res_values):
    """Splice resonance-range values into a curve tabulated from MF3.

    Points of (energies, values) strictly outside every interval are kept
    as they are. Inside each interval [low, high] the resonance points take
    over. At an interval edge that the tabulated grid also holds, the
    tabulated value on the outer side is kept: the first point at `low` (the
    limit from below) and the last point at `high` (the limit from above);
    the value there differs from the resonance one when MF3 steps at the edge.
    An edge with no tabulated point beyond it (a grid starting at `low` or
    ending at `high`) belongs to the interval alone.
    Returns (energies, values) as numpy arrays, non-decreasing in energy.
    """
    x = np.asarray(energies, dtype=float)
    y = np.asarray(values, dtype=float)
    rx = np.asarray(res_energies, dtype=float)
    ry = np.asarray(res_values, dtype=float)
    pieces = []
    start = 0
    for low, high in intervals:
        first_low = int(np.searchsorted(x, low, side="left"))
        after_high = int(np.searchsorted(x, high, side="right"))
        stop = first_low
        if 0 < first_low < len(x) and x[first_low] == low:
            stop += 1
        pieces.append((x[start:stop], y[start:stop]))
        sel = (rx >= low) & (rx <= high)
        pieces.append((rx[sel], ry[sel]))
        start = after_high
        if 0 < after_high < len(x) and x[after_high - 1] == high:
            start -= 1
        start = max(start, stop)
    pieces.append((x[start:], y[start:]))
    out_x, out_y = [], []
    for px, py in pieces:
        if len(px) == 0:
            continue
        # An edge point that the resonance piece repeats exactly adds nothing.
        if out_x and out_x[-1][-1] == px[0] and out_y[-1][-1] == py[0]:
            px, py = px[1:], py[1:]
            if len(px) == 0:
                continue
        out_x.append(px)
        out_y.append(py)
    mx = np.concatenate(out_x)
    my = np.concatenate(out_y)
    if np.any(mx[1:] < mx[:-1]):
        raise ValueError("merged grid is not non-decreasing")
    return mx, my


def strictly_inside(energies, intervals):
    """Mask of the energies strictly inside one of the intervals.

    These are the only points of a spliced curve that thinning may drop: the
    edges and everything outside stay as tabulated.
    """
    energies = np.asarray(energies, dtype=float)
    mask = np.zeros(len(energies), dtype=bool)
    for low, high in intervals:
        mask |= (energies > low) & (energies < high)
    return mask


def removal_in_ranges(curves, forward_fraction, extra_energies=()):
    """Removal = total - F x elastic on the grid of `curves` inside its ranges.

    forward_fraction: callable giving F at an energy (the forward-hemisphere
    fraction of elastic scattering from MF4/MT2). extra_energies: energies to
    add to the grid where they fall inside an interval (the MF4 incident
    energies, where F has its kinks); total and elastic are read there by the
    PENDF's linear law. A negative difference is stored as 0.
    Returns (energies, values) as numpy arrays.
    """
    extra = np.asarray(list(extra_energies), dtype=float)
    extra = extra[inside(extra, curves.intervals)]
    grid = np.union1d(curves.energies, extra)
    total = np.interp(grid, curves.energies, curves.total)
    elastic = np.interp(grid, curves.energies, curves.elastic)
    f = np.array([forward_fraction(e) for e in grid], dtype=float)
    return grid, np.maximum(total - f * elastic, 0.0)


def main(argv=None):
    """Report ranges, NJOY run time and point counts for the given tapes."""
    import argparse
    import sys

    try:
        from .thin import thin
    except ImportError:  # run as a script
        from thin import thin

    parser = argparse.ArgumentParser(description=main.__doc__)
    parser.add_argument("tapes", nargs="+", type=pathlib.Path)
    parser.add_argument("--tolerances", type=float, nargs="+", default=[0.001, 0.005, 0.01])
    args = parser.parse_args(argv)
    for tape in args.tapes:
        curves = broadened_resonance_curves(tape)
        if curves is None:
            print(f"{tape}: MF3 complete, nothing to reconstruct")
            continue
        print(f"{tape}: intervals {curves.intervals}, NJOY {curves.cpu_seconds:.1f} s cpu "
              f"({curves.seconds:.1f} s wall), {len(curves.energies)} points")
        for rtol in args.tolerances:
            kept_total = thin(curves.energies, curves.total, rtol)
            kept_elastic = thin(curves.energies, curves.elastic, rtol)
            both = len(np.union1d(kept_total, kept_elastic))
            print(f"  thinned to {rtol:g}: total {len(kept_total)}, elastic {len(kept_elastic)}, "
                  f"either {both}")
    sys.stdout.flush()
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
