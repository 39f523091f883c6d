"""Secondary-photon production per nuclide (photon_production_table).

    python -m tools.tablegen.photon_production --data ../shared/data --out src/tables [--check]
        [--njoy-cache DIR]

Source: the photon-production files of each key's own incident-neutron
evaluation. MF12 gives photon multiplicities (LO = 1) or level transition
probabilities (LO = 2), MF13 production cross sections, MF15 the spectra of
the continuum photons; MF3 the reaction cross sections the multiplicities
multiply. An evaluation without MF12-MF15 that gives its photons as reaction
products in MF6 is read from there (photon_mf6.py: discrete photons as lines,
the continuum as a continuum reaction, both with the reaction's MF3 cross
section); where an evaluation has MF12-MF15, MF6 photons are not read.

Per nuclide:
- every continuum photon (LF = 1) of a reaction is a continuum reaction: its
  production cross section y(E) s(E) (MF12) or as tabulated (MF13) on the
  grid of the multiplicity (or of the MF13 cross section), and its MF15
  spectra, each normalised (photon_spectra.py);
- every discrete photon (LF = 2) and every photon of a level cascade
  (photon_cascade.py) is a line; lines of equal photon energy are summed and
  all lines share one incident-energy grid (photon_lines.py). A primary
  capture photon (LP = 2), whose energy grows with the neutron energy, is
  stored at its energy for a neutron at rest. An MF6 photon that no other
  product gives is kept as its share of the product's yield (read lin-lin
  between the product's incident energies) times the product's yield x
  cross section, which all its photons share on the line grid.
Reaction cross sections are MF3 as tabulated, except inside the resonance
ranges whose MF3 is only a background to the resonances (resolved ranges, and
unresolved ones with LSSF = 0): there the reactions the resonances feed
(capture, fission, nonelastic, the channels of an R-matrix range) are the
NJOY reconstruction broadened to 293.6 K (resonance_capture.py), spliced into
MF3 (photon_resonance.py). Production curves built on them are thinned inside
the ranges to 1 % under the module's interpolation law; outside the ranges
every point is as MF3 gives it. Any other negative background still gives no
production.
Keys without an evaluation of their own (stand-ins of the removal table) get
no record: another nuclide's photons are no data for them. Neither do keys
whose evaluation gives no photon production.
"""
from __future__ import annotations

import argparse
import io
import sys
from collections import Counter
from concurrent.futures import ProcessPoolExecutor
from dataclasses import dataclass, field
from pathlib import Path

from . import image, photon_cascade, photon_lines, photon_mf6, photon_resonance, photon_spectra, provenance
from .photon_production_keys import PRODUCTION_KEYS
from .tabulated import Tabulated

ARCHIVE_NAME = "photon_production.bin.tar.xz"
INDEX_NAME = "photon_production_index.h"
PROVENANCE_NAME = "photon_production_provenance.csv"
READ_FILES = (3, 12, 13, 15)
PHOTON_FILES = (12, 13, 14, 15)


@dataclass(frozen=True)
class ContinuumReaction:
    mt: int
    energies: list[float]
    cross_sections: list[float]
    spectra: list[photon_spectra.Spectrum]


@dataclass(frozen=True)
class LineFactor:
    """A line stored as a fraction times a base (an MF6 product's yield times
    its reaction cross section): `base` indexes the record's bases on the line
    grid; `fraction` is a constant or (energies, values) read lin-lin."""
    base: int
    fraction: float | tuple[tuple[float, ...], list[float]]


@dataclass(frozen=True)
class ProductionRecord:
    key: str
    continuum: list[ContinuumReaction]
    line_grid: list[float] | None
    line_energies: list[float]
    line_cross_sections: list[list[float] | None]   # None for a factored line
    source: provenance.Source
    line_factors: list[LineFactor | None] = field(default_factory=list)
    bases: list[list[float]] = field(default_factory=list)


@dataclass
class Production:
    """What one evaluation gives, with counts of what was left out or approximated."""
    continuum: list[ContinuumReaction] = field(default_factory=list)
    line_grid: list[float] | None = None
    line_energies: list[float] = field(default_factory=list)
    line_cross_sections: list[list[float] | None] = field(default_factory=list)
    line_factors: list[LineFactor | None] = field(default_factory=list)
    bases: list[list[float]] = field(default_factory=list)
    notes: Counter = field(default_factory=Counter)


def read_material(path: Path) -> dict[tuple[int, int], dict]:
    from endf.mf3 import parse_mf3
    from endf.mf12 import parse_mf12
    from endf.mf13 import parse_mf13
    from endf.mf15 import parse_mf15

    from .endf_io import section_texts

    parsers = {3: parse_mf3, 12: parse_mf12, 13: parse_mf13, 15: parse_mf15}
    wanted = {(mf, mt) for mf in (*READ_FILES, 14, 6) for mt in range(1, 1000)}
    texts = section_texts(path, wanted)
    sections = {key: parsers[key[0]](io.StringIO(text)) for key, text in sorted(texts.items())
                if key[0] in parsers}
    if not any(mf in PHOTON_FILES for mf, _mt in texts):
        sections.update(_mf6_photon_products(texts))
    return sections


def _mf6_photon_products(texts) -> dict[tuple[int, int], dict]:
    """MF6 sections with a photon product, each as its list of photon products."""
    from endf.mf6 import parse_mf6

    out = {}
    for (mf, mt), text in sorted(texts.items()):
        if mf != 6:
            continue
        products = [p for p in parse_mf6(io.StringIO(text))["products"] if p["ZAP"] == 0]
        if products:
            out[6, mt] = {"photons": products}
    return out


def _spectra(mf15: dict | None, notes: Counter) -> list[photon_spectra.Spectrum]:
    if mf15 is None:
        return []
    if mf15["NC"] != 1:
        raise ValueError(f"MF15 with {mf15['NC']} partial distributions")
    sub = mf15["subsections"][0]
    spectra = []
    for incident, tabulation in zip(sub["E"], sub["g"]):
        s = photon_spectra.spectrum(float(incident), tabulation)
        if s is None:
            notes["spectra without weight left out"] += 1
        else:
            spectra.append(s)
    incident = [s.incident for s in spectra]
    if any(b <= a for a, b in zip(incident, incident[1:])):
        raise ValueError("MF15 incident energies not strictly increasing")
    return spectra


def _not_negative(values: list[float], notes: Counter) -> list[float]:
    """Production cannot be negative; a negative value comes from a negative
    background in a resonance range of MF3 (used as tabulated where no
    reconstruction replaces it)."""
    negative = sum(1 for v in values if v < 0.0)
    if negative:
        notes["negative production (resonance backgrounds) stored as 0, points"] += negative
        values = [max(v, 0.0) for v in values]
    return values


def _thinned(grid: list[float], columns: list[list[float]], intervals, notes: Counter):
    """(grid, columns) with the points inside the intervals that every column can spare dropped."""
    kept = photon_resonance.thin_inside(grid, columns, intervals)
    notes["resonance-range points before thinning"] += len(grid)
    notes["resonance-range points after thinning"] += len(kept)
    return [grid[i] for i in kept], [[c[i] for i in kept] for c in columns]


def _continuum(mt: int, source, mf15: dict | None, notes: Counter,
               intervals=None, spectra=None) -> ContinuumReaction | None:
    """The continuum reaction of one photon; `intervals`: thin inside these;
    `spectra`: given instead of MF15's."""
    points = photon_lines.shared_grid([source])
    energies = [e for e, _right in points]
    values = _not_negative([source.at(e, right) for e, right in points], notes)
    if intervals:
        energies, (values,) = _thinned(energies, [values], intervals, notes)
    if spectra is None:
        spectra = _spectra(mf15, notes)
    if not spectra:
        notes["continuum photons without a spectrum left out"] += 1
        return None
    if len(energies) < 2 or not any(v > 0.0 for v in values):
        notes["continuum photons without production left out"] += 1
        return None
    return ContinuumReaction(mt, energies, values, spectra)


def _factor(source: photon_lines.FractionSource, base: int, base_values: list[float], grid: list[float],
            notes: Counter) -> LineFactor | None:
    """The stored form of a factored line, or None when it produces nothing on the grid."""
    f = source.fraction
    if any(y < 0.0 for y in f.ys):
        notes["negative photon fractions stored as 0, points"] += sum(1 for y in f.ys if y < 0.0)
        f = Tabulated(f.xs, [max(y, 0.0) for y in f.ys], f.breakpoints, f.laws)
    if not any(b > 0.0 and f.first <= e <= f.last and f.right(e) > 0.0 for e, b in zip(grid, base_values)):
        return None
    lo, hi = source.base.range()
    if len(set(f.ys)) == 1 and f.first <= lo and f.last >= hi:
        return LineFactor(base, f.ys[0])
    return LineFactor(base, (tuple(f.xs), f.ys))


def production_from_sections(sections: dict[tuple[int, int], dict], resonances=None) -> Production:
    """Production of one evaluation from its parsed sections.

    resonances: the `resonance_capture.ReactionCurves` of the evaluation (or
    None), whose reactions replace MF3 inside its intervals.
    """
    out = Production()
    notes = out.notes
    reactions = {mt: Tabulated.from_endf(d["sigma"]) for (mf, mt), d in sections.items() if mf == 3}
    spliced: set[int] = set()
    intervals = resonances.intervals if resonances is not None else []
    for mt, (energies, values) in sorted((resonances.curves if resonances is not None else {}).items()):
        if mt in reactions:
            reactions[mt] = photon_resonance.spliced_reaction(reactions[mt], intervals, energies, values)
            spliced.add(mt)
            notes["reactions taken from the resonance reconstruction inside the ranges"] += 1
    lines: dict[float, list] = {}
    from_mf6: set[float] = set()
    lines_spliced = False
    series_levels: dict[tuple[int, int], list[photon_cascade.Level]] = {}

    def add_line(energy: float, src, mt: int | None) -> None:
        nonlocal lines_spliced
        lines.setdefault(energy, []).append(src)
        lines_spliced |= mt in spliced

    for (mf, mt), d in sections.items():
        if mf not in (12, 13):
            continue
        if mf == 12 and d["LO"] == 2:
            series = photon_cascade.series_of(mt)
            if series is None:
                raise ValueError(f"MF12/MT{mt}: transition probabilities outside a level series")
            series_levels.setdefault(series, []).append(photon_cascade.level_from_mf12(mt, d))
            continue
        if mf == 12 and mt not in reactions:
            notes[f"MF12/MT{mt} without a reaction cross section left out"] += 1
            continue
        photons = d["multiplicities"] if mf == 12 else d["photons"]
        for photon in photons:
            if mf == 12:
                src = photon_lines.ProductSource(Tabulated.from_endf(photon["y"]), reactions[mt])
                energy = float(photon["Eg"])
            else:
                src = photon_lines.DirectSource(Tabulated.from_endf(photon["sigma"]))
                energy = float(photon["EG"])
            if photon["LF"] == 1:
                reaction = _continuum(mt, src, sections.get((15, mt)), notes,
                                      intervals if mf == 12 and mt in spliced else None)
                if reaction is not None:
                    out.continuum.append(reaction)
            elif energy > 0.0:
                if photon["LP"] == 2:
                    notes["primary photons at their energy for a neutron at rest"] += 1
                add_line(energy, src, mt if mf == 12 else None)
            else:
                notes["discrete photons without an energy left out"] += 1

    for (mf, mt), d in sections.items():
        if mf != 6:
            continue
        if mt not in reactions:
            notes[f"MF6/MT{mt} photons without a reaction cross section left out"] += 1
            continue
        for product in d["photons"]:
            got = photon_mf6.photons(product, reactions[mt], notes)
            if got is None:
                continue
            for energy, src in got.lines.items():
                add_line(energy, src, mt)
                from_mf6.add(energy)
            if got.continuum_source is not None:
                reaction = _continuum(mt, got.continuum_source, None, notes,
                                      intervals if mt in spliced else None, got.spectra)
                if reaction is not None:
                    out.continuum.append(reaction)

    for series in sorted(series_levels):
        levels = series_levels[series]
        result = photon_cascade.cascade(levels)
        notes["cascade transitions to no level of the series"] += result.unmatched
        for level in levels:
            if level.mt not in reactions:
                notes["levels without a reaction cross section left out"] += 1
                continue
            for energy, multiplicity in result.lines[level.mt].items():
                add_line(energy, photon_lines.ProductSource(multiplicity, reactions[level.mt]), level.mt)

    if lines:
        # An MF6 photon that is a line of its own is stored as its fraction
        # and a reference to its product's base (yield times reaction cross
        # section) on the line grid: the fractions change with the neutron
        # energy, so no two such lines are multiples of each other, and
        # tabulated on the shared grid each would repeat the reaction's
        # resonances.
        factored = frozenset(e for e in from_mf6
                             if len(lines[e]) == 1 and isinstance(lines[e][0], photon_lines.FractionSource))
        grid, energies, values, bases, base_of = photon_lines.tabulate(lines, factored)
        values = [None if v is None else _not_negative(v, notes) for v in values]
        bases = [_not_negative(b, notes) for b in bases]
        if lines_spliced:
            plain = [v for v in values if v is not None]
            grid, thinned = _thinned(grid, plain + bases, intervals, notes)
            it = iter(thinned[:len(plain)])
            values = [None if v is None else next(it) for v in values]
            bases = thinned[len(plain):]
        factors: list[LineFactor | None] = []
        for energy, v, base in zip(energies, values, base_of):
            factors.append(None if base is None else _factor(lines[energy][0], base, bases[base], grid, notes))
        kept = [k for k, v in enumerate(values)
                if (factors[k] is not None if v is None else any(x > 0.0 for x in v))]
        notes["lines without production left out"] += len(energies) - len(kept)
        notes["lines stored as fraction times base"] += sum(1 for k in kept if factors[k] is not None)
        if kept:
            used = sorted({factors[k].base for k in kept if factors[k] is not None})
            renumber = {old: new for new, old in enumerate(used)}
            out.line_grid = grid
            out.line_energies = [energies[k] for k in kept]
            out.line_cross_sections = [values[k] for k in kept]
            out.line_factors = [None if factors[k] is None
                                else LineFactor(renumber[factors[k].base], factors[k].fraction)
                                for k in kept]
            out.bases = [bases[b] for b in used]
    out.continuum.sort(key=lambda r: r.mt)
    return out


def _resonances(path: Path, sections, cache_dir: Path | None):
    """NJOY's reconstruction of the reactions whose MF3 is a background
    inside the resonance ranges and that photons multiply; None when there
    are none."""
    from . import resonance, resonance_capture

    multiplied = {mt for (mf, mt), d in sections.items() if mf in (6, 12)}
    text = resonance.read_endf_text(path)
    wanted = resonance_capture.resonance_fed_reactions(text) & multiplied
    wanted = {mt for mt in wanted if (3, mt) in sections}
    if not wanted:
        return None
    return resonance_capture.broadened_reaction_curves(text, wanted, cache_dir=cache_dir)


def _production(path: Path, cache_dir: Path | None = None) -> tuple[Production, float | None, bool]:
    """(production, NJOY cpu seconds or None when NJOY was not needed, read from the cache)."""
    sections = read_material(path)
    curves = _resonances(path, sections, cache_dir)
    production = production_from_sections(sections, curves)
    if curves is None:
        return production, None, False
    return production, curves.cpu_seconds, curves.cached


def build(data_dir: Path, log=lambda _m: None, workers: int = 2,
          njoy_cache: Path | None = None) -> list[ProductionRecord]:
    from .removal import OWN_EVALUATION, read_manifest

    rows, _standins = read_manifest(Path(data_dir))
    by_key = {r["key"]: r for r in rows}
    own = [k for k in PRODUCTION_KEYS if by_key.get(k, {}).get("status") in OWN_EVALUATION]
    not_staged = [k for k in PRODUCTION_KEYS if k not in own]
    if not_staged:
        log(f"photon production: no evaluation of their own, no record: {', '.join(not_staged)}")
    with ProcessPoolExecutor(max_workers=workers) as pool:
        results = list(pool.map(_production, [Path(data_dir) / by_key[k]["file"] for k in own],
                                [njoy_cache] * len(own)))

    njoy = [(key, cpu, cached) for key, (_p, cpu, cached) in zip(own, results) if cpu is not None]
    if njoy:
        ran = [cpu for _k, cpu, cached in njoy if not cached]
        slowest = max(njoy, key=lambda n: n[1])
        log(f"photon production: resonance reconstruction for {len(njoy)} evaluations "
            f"({len(ran)} NJOY runs now, {sum(ran):.0f} s cpu; {len(njoy) - len(ran)} from the cache; "
            f"slowest {slowest[0]} {slowest[1]:.0f} s)")
    records, empty, notes = [], [], Counter()
    for key, (p, _cpu, _cached) in zip(own, results):
        notes.update(p.notes)
        if not p.continuum and p.line_grid is None:
            empty.append(key)
            continue
        row = by_key[key]
        records.append(ProductionRecord(key, p.continuum, p.line_grid, p.line_energies,
                                        p.line_cross_sections,
                                        provenance.source_from_manifest(row["endf_version"], row["file"]),
                                        p.line_factors, p.bases))
    if empty:
        log(f"photon production: no photon production in the evaluation, no record: {', '.join(empty)}")
    for what, count in sorted(notes.items()):
        if count:
                log(f"photon production: {what}: {count}")
    log(f"photon production: {len(records)} records")
    return records


def stretch(values: list[float]) -> tuple[int, int]:
    """(first, count) of the part of a line worth storing: from the point
    before its first non-zero value to the point after its last one. Read
    with the same interpolation, that part gives the same values as the whole
    line, which is 0 outside it."""
    nonzero = [i for i, v in enumerate(values) if v != 0.0]
    first = max(nonzero[0] - 1, 0)
    last = min(nonzero[-1] + 1, len(values) - 1)
    return first, last - first + 1


# A line whose cross sections are another stored line's times one factor, to
# this relative tolerance at every grid energy, is stored as that factor and a
# reference to the other line's numbers (the lines of one reaction with
# constant multiplicities: y_i sigma(E) against y_j sigma(E)).
PROPORTIONAL_TOLERANCE = 1e-12


def proportional(values: list[float], base: list[float]) -> float | None:
    """The factor c with values = c base to PROPORTIONAL_TOLERANCE everywhere, or None."""
    m = max(range(len(base)), key=lambda k: abs(base[k]))
    if base[m] == 0.0:
        return None
    c = values[m] / base[m]
    if not c > 0.0:
        return None
    for v, b in zip(values, base):
        if abs(c * b - v) > PROPORTIONAL_TOLERANCE * abs(v) or (v == 0.0) != (b == 0.0):
            return None
    return c


def add_to_image(records: list[ProductionRecord], img: image.ImageBuilder):
    """(record rows, continuum rows, spectrum rows, line rows) pointing into the image.

    A record's lines are stored as the grid followed by the line energies,
    and each line as the stretch of its cross sections that holds them, or,
    when that stretch is proportional to one already stored for the record,
    as the factor and the stored stretch. A factored line points at the
    stretch of its base (stored once per record) with its constant fraction
    as the factor, or with its fraction values on incident energies stored
    once per record for all fractions that share them. A line row: (scale,
    first, count, offset, fraction energies offset, fraction values offset,
    fraction count), the count 0 without a fraction curve."""
    record_rows, continuum_rows, spectrum_rows, line_rows = [], [], [], []
    for r in records:
        first_continuum = len(continuum_rows)
        for reaction in r.continuum:
            first_spectrum = len(spectrum_rows)
            for s in reaction.spectra:
                offset, count = img.add_curve(s.energies, s.densities)
                spectrum_rows.append((s.incident, offset, count))
            offset, count = img.add_curve(reaction.energies, reaction.cross_sections)
            continuum_rows.append((offset, count, first_spectrum, len(reaction.spectra)))
        first_line = len(line_rows)
        line_offset = grid_count = 0
        if r.line_grid is not None:
            grid_count = len(r.line_grid)
            line_offset = img.add(r.line_grid)
            img.add(r.line_energies)
            stored: dict[tuple[int, int], list[tuple[list[float], int]]] = {}
            bases: dict[int, tuple[int, int, int]] = {}
            fraction_grids: dict[tuple[float, ...], int] = {}
            factors = r.line_factors or [None] * len(r.line_energies)
            for values, factor in zip(r.line_cross_sections, factors):
                if factor is not None:
                    if factor.base not in bases:
                        first, count = stretch(r.bases[factor.base])
                        bases[factor.base] = (first, count, img.add(r.bases[factor.base][first:first + count]))
                    first, count, offset = bases[factor.base]
                    if isinstance(factor.fraction, tuple):
                        energies, fractions = factor.fraction
                        if energies not in fraction_grids:
                            fraction_grids[energies] = img.add(list(energies))
                        line_rows.append((1.0, first, count, offset, fraction_grids[energies],
                                          img.add(fractions), len(energies)))
                    else:
                        line_rows.append((factor.fraction, first, count, offset, 0, 0, 0))
                    continue
                first, count = stretch(values)
                part = values[first:first + count]
                for base, offset in stored.get((first, count), []):
                    factor = proportional(part, base)
                    if factor is not None:
                        line_rows.append((factor, first, count, offset, 0, 0, 0))
                        break
                else:
                    offset = img.add(part)
                    stored.setdefault((first, count), []).append((part, offset))
                    line_rows.append((1.0, first, count, offset, 0, 0, 0))
        record_rows.append((r.key, first_continuum, len(r.continuum), line_offset, grid_count,
                            first_line, len(r.line_energies)))
    return record_rows, continuum_rows, spectrum_rows, line_rows


HEADER = """\
// Generated by tools/tablegen/photon_production.py from the staged evaluations: do not edit.
// Regenerate with `python -m tools.tablegen.photon_production --data ../shared/data --out src/tables`.
#pragma once

#include <cstddef>

#include "tables/photon_production_layout.h"

namespace tolvane::tables {

"""


def index_text(rows, raw: bytes) -> str:
    from .cpp_index import array, c_double, c_string

    record_rows, continuum_rows, spectrum_rows, line_rows = rows
    body = (image.index_section(raw).replace("image.S", "photon_production.S")
            .replace("image_doubles", "production_image_doubles"))
    body += "\n// photon_production_table, by nuclide name (byte-wise).\n"
    body += array("ProductionRow", "production_rows",
                  [f"{{{c_string(k)}, {', '.join(f'{n}u' for n in numbers)}}}" for k, *numbers in record_rows])
    body += "\n// Continuum reactions of the records, in record order.\n"
    body += array("ContinuumRow", "production_continuum_rows",
                  [f"{{{a}u, {b}u, {c}u, {d}u}}" for a, b, c, d in continuum_rows], per_line=4)
    body += "\n// Outgoing photon spectra of the continuum reactions, in reaction order.\n"
    body += array("SpectrumRow", "production_spectrum_rows",
                  [f"{{{c_double(e)}, {o}u, {n}u}}" for e, o, n in spectrum_rows], per_line=3)
    body += "\n// Discrete lines of the records, in record order.\n"
    body += array("LineRow", "production_line_rows",
                  [f"{{{c_double(f)}, {a}u, {b}u, {c}u, {d}u, {e}u, {g}u}}" for f, a, b, c, d, e, g in line_rows],
                  per_line=3)
    return HEADER + body + "\n}  // namespace tolvane::tables\n"


def generate(data_dir: Path, log=lambda _m: None, workers: int = 2, njoy_cache: Path | None = None):
    from .generate import Output

    records = build(data_dir, log, workers, njoy_cache)
    img = image.ImageBuilder()
    rows = add_to_image(records, img)
    raw = img.raw()
    prov = [("photon_production", r.key, r.source, "") for r in records]
    return {
        INDEX_NAME: Output(index_text(rows, raw).encode("ascii")),
        ARCHIVE_NAME: Output(image.archive(raw), image.unarchive),
        PROVENANCE_NAME: Output(provenance.write_csv(prov)),
    }


def main(argv: list[str] | None = None) -> int:
    from . import generate as gen

    parser = argparse.ArgumentParser(
        prog="python -m tools.tablegen.photon_production",
        description="Build the photon-production table from the staged evaluations.")
    parser.add_argument("--data", type=Path, default=Path("../shared/data"),
                        help="directory of the staged raw data (default: ../shared/data)")
    parser.add_argument("--out", type=Path, default=Path("src/tables"),
                        help="directory the generated files go to (default: src/tables)")
    parser.add_argument("--check", action="store_true",
                        help="regenerate and compare with the files in --out; write nothing")
    parser.add_argument("--njoy-cache", type=Path, default=Path("build/njoy-cache"),
                        help="directory keeping NJOY's results between runs (default: build/njoy-cache)")
    args = parser.parse_args(argv)

    outputs = generate(args.data, log=lambda msg: print(msg, file=sys.stderr), njoy_cache=args.njoy_cache)
    if args.check:
        stale = gen.compare(outputs, args.out)
        for name in stale:
            print(f"differs: {args.out / name}", file=sys.stderr)
        return 1 if stale else 0
    gen.write(outputs, args.out)
    for name, output in outputs.items():
        print(f"wrote {args.out / name} ({len(output.data)} bytes)", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
