"""A tabulated function with ENDF interpolation regions, read at any energy.

A repeated abscissa is a step: its first value is the limit from the left, its
last the limit from the right. Between grid points the ENDF law of the segment
applies (1 histogram, 2 lin-lin, 3 linear in ln x, 4 ln y linear in x,
5 log-log); the logarithmic laws fall back to lin-lin where a logarithm is not
defined.
"""
from __future__ import annotations

import bisect
import math
from typing import Sequence


class Tabulated:
    def __init__(self, xs: Sequence[float], ys: Sequence[float],
                 breakpoints: Sequence[int], laws: Sequence[int]) -> None:
        self.xs = [float(x) for x in xs]
        self.ys = [float(y) for y in ys]
        if len(self.xs) != len(self.ys) or len(self.xs) < 1:
            raise ValueError("tabulated function with unequal or empty arrays")
        if any(b < a for a, b in zip(self.xs, self.xs[1:])):
            raise ValueError("tabulated function with decreasing abscissae")
        self.breakpoints = [int(b) for b in breakpoints]
        self.laws = [int(i) for i in laws]

    @classmethod
    def from_endf(cls, function) -> "Tabulated":
        """From an `endf` Tabulated1D."""
        return cls(function.x, function.y, function.breakpoints, function.interpolation)

    @property
    def first(self) -> float:
        return self.xs[0]

    @property
    def last(self) -> float:
        return self.xs[-1]

    def steps(self) -> set[float]:
        return {a for a, b in zip(self.xs, self.xs[1:]) if a == b}

    def _law(self, segment_end: int) -> int:
        """Law of the segment ending at 0-based index segment_end."""
        for breakpoint, law in zip(self.breakpoints, self.laws):
            if segment_end < breakpoint:  # breakpoints count points, 1-based
                return law
        return self.laws[-1]

    def left(self, x: float) -> float:
        return self._at(x, right=False)

    def right(self, x: float) -> float:
        return self._at(x, right=True)

    def _at(self, x: float, right: bool) -> float:
        xs, ys = self.xs, self.ys
        if x < xs[0] or x > xs[-1]:
            raise ValueError(f"{x} outside [{xs[0]}, {xs[-1]}]")
        lo = bisect.bisect_left(xs, x)
        if xs[lo] == x:
            if right:
                return ys[bisect.bisect_right(xs, x) - 1]
            return ys[lo]
        k = lo  # xs[k-1] < x < xs[k]
        x0, x1, y0, y1 = xs[k - 1], xs[k], ys[k - 1], ys[k]
        law = self._law(k)
        if law == 1:
            return y0
        if law == 3 and x0 > 0.0:
            return y0 + (y1 - y0) * math.log(x / x0) / math.log(x1 / x0)
        if law == 4 and y0 > 0.0 and y1 > 0.0:
            return y0 * math.exp(math.log(y1 / y0) * (x - x0) / (x1 - x0))
        if law == 5 and x0 > 0.0 and y0 > 0.0 and y1 > 0.0:
            return y0 * math.exp(math.log(y1 / y0) * math.log(x / x0) / math.log(x1 / x0))
        return y0 + (y1 - y0) * (x - x0) / (x1 - x0)
