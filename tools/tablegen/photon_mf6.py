"""Photons given as reaction products in MF6 (evaluations without MF12-MF15).

A photon product (ZAP = 0) of MF6 gives its yield y(E) per reaction and, with
LAW 1, at each tabulated incident energy E_i a distribution of outgoing
energies: ND discrete photon energies first, each with the fraction of the
yield it takes, then a continuum density in photon energy (interpolation law
LEP) holding the rest. Read with the reaction's MF3 cross section s(E), as
MF12 multiplicities are:

- each discrete photon is a line with multiplicity y(E) f_d(E), f_d its
  fraction interpolated between the E_i by the section's incident-energy law
  (0 at an E_i where the photon is not listed); a primary photon (given with a
  negative energy) is stored at its energy for a neutron at rest, as for MF12.
  The line keeps its factors apart (a `FractionSource`): y(E) s(E), shared by
  every photon of the product, and f_d at the E_i, so that it can be stored
  as that fraction times the shared base;
- the continuum is a continuum reaction with multiplicity y(E) c(E), c the
  continuum's weight at each E_i, and the continuum densities of the E_i as
  its spectra (photon_spectra.py normalises each).

The multiplicities are tabulated on the union of the yield's and the E_i
grids and read lin-lin between those points. A product of a constant yield
and constant fractions is a constant multiplicity. Photon products of other
laws are not read (the staged evaluations give none).
"""
from __future__ import annotations

from collections import Counter
from dataclasses import dataclass

from . import photon_lines, photon_spectra
from .tabulated import Tabulated


# Incident-energy laws under which a discrete photon's fraction is lin-lin
# between the tabulated energies (22: unit-base interpolation of the
# continuum, lin-lin for the discrete fractions); only such photons are
# stored as fraction times base.
LIN_LIN_FRACTIONS = (2, 22)


@dataclass(frozen=True)
class Photons:
    """What one reaction's MF6 photon product gives."""
    lines: dict[float, object]                 # photon energy -> line source
    continuum_source: object | None            # production source of the continuum
    spectra: list[photon_spectra.Spectrum]


class _Tab:
    """A tabulation in the shape photon_spectra reads (x, y, interpolation)."""

    def __init__(self, x, y, law):
        self.x, self.y, self.interpolation = list(x), list(y), [law]


def _weight(xs, ys, law: int) -> float:
    """Integral of a continuum density by its law (1 histogram, 2 lin-lin)."""
    if law == 1:
        return sum((xs[k + 1] - xs[k]) * ys[k] for k in range(len(xs) - 1))
    if law == 2:
        return photon_spectra.trapezoid(list(xs), list(ys))
    raise ValueError(f"MF6 photon continuum with interpolation law {law}")


def _multiplicity(yield_: Tabulated, incident, fractions, breakpoints, laws,
                  reaction: Tabulated) -> Tabulated | float | None:
    """y(E) f(E) on the union of both grids, a constant when both are."""
    if all(f == 0.0 for f in fractions):
        return None
    if (len(set(yield_.ys)) == 1 and len(set(fractions)) == 1
            and yield_.first <= reaction.first and yield_.last >= reaction.last
            and incident[0] <= reaction.first and incident[-1] >= reaction.last):
        return yield_.ys[0] * fractions[0]
    fraction = Tabulated(incident, fractions, breakpoints, laws)
    lo, hi = max(yield_.first, fraction.first), min(yield_.last, fraction.last)
    grid = sorted({e for e in (*yield_.xs, *fraction.xs) if lo <= e <= hi})
    xs, ys = [], []
    for e in grid:
        left = yield_.left(e) * fraction.left(e)
        right = yield_.right(e) * fraction.right(e)
        if left != right:
            xs.append(e)
            ys.append(left)
        xs.append(e)
        ys.append(right)
    return Tabulated(xs, ys, [len(xs)], [2])


def photons(product: dict, reaction: Tabulated, notes: Counter) -> Photons | None:
    """Lines and continuum of one MF6 photon product (an `endf` MF6 product dict)."""
    if product["LAW"] != 1:
        notes[f"MF6 photon products of law {product['LAW']} left out"] += 1
        return None
    yield_ = Tabulated.from_endf(product["y_i"])
    dist = product["distribution"]
    incident = [float(e) for e in dist["E"]]
    breakpoints = list(dist["E_int"].breakpoints)
    laws = list(dist["E_int"].interpolation)
    law = int(dist["LEP"])
    discrete: dict[float, list[float]] = {}
    continuum_weight: list[float] = []
    spectra: list[photon_spectra.Spectrum] = []
    for i, d in enumerate(dist["distribution"]):
        energies = [float(e) for e in d["E'"]]
        densities = [float(b) for b in d["b"][:, 0]]
        nd = int(d["ND"])
        for e, f in zip(energies[:nd], densities[:nd]):
            if e < 0.0:
                notes["primary photons at their energy for a neutron at rest"] += 1
            discrete.setdefault(abs(e), [0.0] * len(incident))[i] += f
        xs, ys = energies[nd:], densities[nd:]
        weight = _weight(xs, ys, law) if len(xs) >= 2 else 0.0
        continuum_weight.append(max(weight, 0.0))
        if weight > 0.0:
            s = photon_spectra.spectrum(incident[i], _Tab(xs, ys, law))
            if s is not None:
                spectra.append(s)
    lines = {}
    base = photon_lines.ProductSource(yield_, reaction)
    lin_lin = all(law in LIN_LIN_FRACTIONS for law in laws)
    for energy, fractions in sorted(discrete.items()):
        if energy <= 0.0:
            notes["discrete photons without an energy left out"] += 1
            continue
        m = _multiplicity(yield_, incident, fractions, breakpoints, laws, reaction)
        if m is None:
            continue
        if lin_lin:
            fraction = Tabulated(incident, fractions, breakpoints, laws)
            lines[energy] = photon_lines.FractionSource(m, reaction, base, fraction)
        else:
            lines[energy] = photon_lines.ProductSource(m, reaction)
    source = None
    if spectra:
        m = _multiplicity(yield_, incident, continuum_weight, breakpoints, laws, reaction)
        if m is not None:
            source = photon_lines.ProductSource(m, reaction)
    return Photons(lines, source, spectra)
