"""Reaction cross sections of the resonance ranges in the production curves.

A reaction that resonance parameters feed (capture above all) is the MF3
curve outside the ranges and the broadened reconstruction inside them
(resonance_capture.py), spliced as `resonance.merge_curve` splices total and
elastic. The production curves built on such a reaction carry every point of
the reconstruction; `thin_inside` drops, inside the ranges only, the points
that the module's log-log law reproduces from their neighbours.
"""
from __future__ import annotations

import numpy as np

from . import resonance
from .tabulated import Tabulated
from .thin import thin

THINNING_TOLERANCE = 0.01  # relative, under the module's interpolation law; 1 % keeps the lines within the data budget
LIN_LIN = 2


def spliced_reaction(mf3: Tabulated, intervals, energies, values) -> Tabulated:
    """MF3 with the reconstruction (energies, values) inside the intervals.

    Every segment between two points that MF3 holds next to each other keeps
    its MF3 law, so the curve reads as MF3 outside the intervals; segments
    inside an interval are linear-linear like the PENDF tape they come from.
    """
    x, y = resonance.merge_curve(mf3.xs, mf3.ys, intervals, energies, values)
    laws = []
    for a, b in zip(x[:-1], x[1:]):
        if any(low <= a and b <= high for low, high in intervals):
            laws.append(LIN_LIN)
        else:
            laws.append(mf3._law(int(np.searchsorted(mf3.xs, b, side="left"))) if b > a else LIN_LIN)
    breakpoints, regions = [], []
    for k, law in enumerate(laws):
        if regions and regions[-1] == law:
            breakpoints[-1] = k + 2
        else:
            regions.append(law)
            breakpoints.append(k + 2)
    if not laws:
        breakpoints, regions = [len(x)], [LIN_LIN]
    return Tabulated(x.tolist(), y.tolist(), breakpoints, regions)


def thin_inside(energies, columns, intervals, rtol=THINNING_TOLERANCE) -> np.ndarray:
    """Indices of the grid points to keep for every curve of `columns` at once.

    Points outside the open intervals (edges included) all stay. Inside them a
    point goes only when every curve's kept points reproduce all its dropped
    ones within rtol: each curve is thinned with the points kept so far held
    fixed, until no curve asks for another point.
    """
    x = np.asarray(energies, dtype=float)
    fixed = ~resonance.strictly_inside(x, intervals)
    if fixed.all():
        return np.arange(len(x))
    # A curve asks nothing outside the stretch from the zero before its first
    # non-zero value to the zero after its last one: any kept points read
    # zeros there exactly, and the stretch's ends are kept.
    stretches = []
    for values in columns:
        y = np.asarray(values, dtype=float)
        nonzero = np.flatnonzero(y)
        if len(nonzero):
            first, last = max(nonzero[0] - 1, 0), min(nonzero[-1] + 1, len(y) - 1)
            stretches.append((first, last + 1, y[first:last + 1]))
    while True:
        union = fixed.copy()
        for first, stop, y in stretches:
            union[first + thin(x[first:stop], y, rtol, fixed[first:stop])] = True
        if np.array_equal(union, fixed):
            return np.flatnonzero(union)
        fixed = union
