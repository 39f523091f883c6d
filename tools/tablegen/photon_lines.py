"""Discrete photon lines of one nuclide on one shared incident-energy grid.

Each line is the sum of its sources, all with the same photon energy:
- `ProductSource`: a multiplicity y(E) times the reaction cross section s(E)
  (MF12 given as multiplicities, and level cascades, whose multiplicity is a
  constant);
- `DirectSource`: a production cross section as tabulated (MF13).
A source's own grid is the union of the grids its factors are tabulated on,
within the range where every factor is tabulated (a product read between the
points of one factor only would miss the other's shape: resonances, thresholds,
1/v); outside that range it produces nothing. The shared grid
is the union of the sources' grids; an energy at which any of them steps (a
repeated energy) appears twice, holding every line's limits from the left
and from the right. Every value on the shared grid is the product evaluated
there, each factor read by its own ENDF interpolation law.
"""
from __future__ import annotations

import bisect
from dataclasses import dataclass
from functools import cached_property

from .tabulated import Tabulated


def _restricted_grid(xs: list[float], lo: float, hi: float) -> list[float]:
    """The points of xs inside [lo, hi], with lo and hi themselves."""
    inside = [x for x in xs if lo <= x <= hi]
    if not inside or inside[0] != lo:
        inside.insert(0, lo)
    if inside[-1] != hi:
        inside.append(hi)
    return inside


@dataclass(frozen=True)
class ProductSource:
    multiplicity: Tabulated | float
    reaction: Tabulated

    def _factors(self) -> list[Tabulated]:
        if isinstance(self.multiplicity, Tabulated):
            return [self.multiplicity, self.reaction]
        return [self.reaction]

    def range(self) -> tuple[float, float]:
        return self._range

    @cached_property
    def _range(self) -> tuple[float, float]:
        factors = self._factors()
        return max(f.first for f in factors), min(f.last for f in factors)

    def grid(self) -> list[float]:
        lo, hi = self.range()
        if lo > hi:
            return []
        return _restricted_grid(sorted({x for f in self._factors() for x in f.xs}), lo, hi)

    def steps(self) -> set[float]:
        lo, hi = self.range()
        return {e for f in self._factors() for e in f.steps() if lo <= e <= hi}

    def at(self, e: float, right: bool, s: float | None = None) -> float:
        """Value at e (limit from the right or left); s: the reaction's value there, if known."""
        lo, hi = self.range()
        if not lo <= e <= hi:
            return 0.0
        if s is None:
            s = self.reaction.right(e) if right else self.reaction.left(e)
        if isinstance(self.multiplicity, Tabulated):
            y = self.multiplicity.right(e) if right else self.multiplicity.left(e)
        else:
            y = self.multiplicity
        return y * s


@dataclass(frozen=True)
class FractionSource(ProductSource):
    """A discrete photon of an MF6 product: the product's yield times the
    reaction cross section (`base`, shared by the product's photons) times the
    fraction of the yield this photon takes (`fraction`, tabulated at the
    product's incident energies, lin-lin). `multiplicity` is yield times
    fraction, which the line reads like any ProductSource when it is not
    stored factored."""
    base: ProductSource
    fraction: Tabulated


@dataclass(frozen=True)
class DirectSource:
    production: Tabulated

    def range(self) -> tuple[float, float]:
        return self.production.first, self.production.last

    def grid(self) -> list[float]:
        return list(self.production.xs)

    def steps(self) -> set[float]:
        return self.production.steps()

    def at(self, e: float, right: bool) -> float:
        if not self.production.first <= e <= self.production.last:
            return 0.0
        return self.production.right(e) if right else self.production.left(e)


def shared_grid(sources) -> list[tuple[float, bool]]:
    """(energy, right) pairs in order: a step energy gives (e, False), (e, True)."""
    energies = sorted({e for s in sources for e in s.grid()})
    steps = set().union(*(s.steps() for s in sources)) if sources else set()
    grid = []
    for e in energies:
        if e in steps:
            grid.append((e, False))
        grid.append((e, True))
    return grid


def tabulate(lines: dict[float, list], factored: frozenset = frozenset()):
    """(grid, line energies ascending, cross sections per line, bases, base of each line).

    lines: {energy: sources}. A line in `factored` (its energy) has one
    `FractionSource` and is not tabulated: its cross sections (None in the
    list) are its fraction, read on its own grid, times its base (yield times
    reaction cross section) on the shared grid, which `bases` holds once per
    base (the base of each line: its index into `bases`, None for a
    tabulated line).
    A step energy where no tabulated line and no base changes value keeps one
    point only."""
    everything = [s for sources in lines.values() for s in sources]
    points = shared_grid(everything)
    xs = [e for e, _right in points]
    energies = sorted(lines)
    # Sources of one reaction read it once per point.
    reaction_values: dict[int, list] = {}

    def reaction_at(reaction: Tabulated, i: int) -> float:
        known = reaction_values.get(id(reaction))
        if known is None:
            known = reaction_values[id(reaction)] = [None] * len(points)
        if known[i] is None:
            e, right = points[i]
            known[i] = reaction.right(e) if right else reaction.left(e)
        return known[i]

    lines_values: list[list[float] | None] = []
    base_sources: list[ProductSource] = []
    base_of: list[int | None] = []
    for energy in energies:
        if energy in factored:
            (s,) = lines[energy]
            index = next((k for k, b in enumerate(base_sources) if b is s.base), None)
            if index is None:
                index = len(base_sources)
                base_sources.append(s.base)
            base_of.append(index)
            lines_values.append(None)
            continue
        # Each line is the sum of its sources in stored order; a source adds
        # only inside its range (elsewhere it is 0, which adds nothing).
        acc = [0.0] * len(points)
        for s in lines[energy]:
            lo, hi = s.range()
            for i in range(bisect.bisect_left(xs, lo), bisect.bisect_right(xs, hi)):
                e, right = points[i]
                if isinstance(s, ProductSource):
                    acc[i] = acc[i] + s.at(e, right, reaction_at(s.reaction, i))
                else:
                    acc[i] = acc[i] + s.at(e, right)
        lines_values.append(acc)
        base_of.append(None)
    bases_values = []
    for base in base_sources:
        column = [0.0] * len(points)
        lo, hi = base.range()
        for i in range(bisect.bisect_left(xs, lo), bisect.bisect_right(xs, hi)):
            e, right = points[i]
            column[i] = base.at(e, right, reaction_at(base.reaction, i))
        bases_values.append(column)
    tabulated = [v for v in lines_values if v is not None] + bases_values
    columns = list(zip(*tabulated)) if tabulated else [()] * len(points)
    keep = [i for i, (_e, right) in enumerate(points) if right or columns[i] != columns[i + 1]]
    grid = [points[i][0] for i in keep]
    values = [None if column is None else [column[i] for i in keep] for column in lines_values]
    bases = [[column[i] for i in keep] for column in bases_values]
    return grid, energies, values, bases, base_of
