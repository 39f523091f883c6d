"""Outgoing photon spectra (MF15, tabulated LF = 1) as stored point sets.

A stored spectrum is a density per eV on a non-decreasing photon-energy grid,
read between points as straight lines: the secondary-photon dose integrates it
bin by bin with the trapezoid rule, and mixing two spectra evaluates each at
the other's points. Each stored spectrum is scaled so that the trapezoid rule
over its points gives exactly 1 (to rounding).

How a tabulation becomes points, by its interpolation law:
- linear (INT 2): the points as given (a repeated closing energy with density
  0 included);
- histogram (INT 1): the density of each bin placed at the bin's centre, plus
  the two end energies holding the first and last bin's density. Straight
  lines through the bin centres keep each bin's weight where the histogram
  has it, and unlike the histogram's own corner points they are not shifted
  by half a bin when read as straight lines.
The staged evaluations use no other law for photon spectra; another is refused.
A spectrum whose weight is 0 cannot be scaled to 1 and is left out.
"""
from __future__ import annotations

from dataclasses import dataclass


@dataclass(frozen=True)
class Spectrum:
    incident: float          # neutron energy, eV
    energies: list[float]    # photon energies, eV
    densities: list[float]   # per eV


def trapezoid(xs: list[float], ys: list[float]) -> float:
    total = 0.0
    for k in range(len(xs) - 1):
        width = xs[k + 1] - xs[k]
        if width > 0.0:
            total += width * ((ys[k] + ys[k + 1]) * 0.5)
    return total


def histogram_points(xs: list[float], ys: list[float]) -> tuple[list[float], list[float]]:
    """Bin centres with the bin densities, framed by the two end energies."""
    centres, values = [], []
    for k in range(len(xs) - 1):
        if xs[k + 1] > xs[k]:
            centres.append(xs[k] + (xs[k + 1] - xs[k]) * 0.5)
            values.append(ys[k])
    if not centres:
        return [], []
    return [xs[0], *centres, xs[-1]], [values[0], *values, values[-1]]


def points(xs, ys, laws: list[int]) -> tuple[list[float], list[float]]:
    xs = [float(x) for x in xs]
    ys = [float(y) for y in ys]
    if any(y < 0.0 for y in ys) or any(b < a for a, b in zip(xs, xs[1:])):
        raise ValueError("photon spectrum with a negative density or falling energies")
    if set(laws) == {1}:
        return histogram_points(xs, ys)
    if set(laws) == {2}:
        return xs, ys
    raise ValueError(f"photon spectrum with interpolation laws {laws}")


def spectrum(incident: float, tabulation) -> Spectrum | None:
    """Normalised spectrum from an `endf` Tabulated1D; None when it has no weight."""
    xs, ys = points(tabulation.x, tabulation.y, [int(i) for i in tabulation.interpolation])
    if len(xs) < 2:
        return None
    weight = trapezoid(xs, ys)
    if not weight > 0.0:
        return None
    return Spectrum(float(incident), xs, [y / weight for y in ys])
