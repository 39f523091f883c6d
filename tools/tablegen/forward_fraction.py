"""Fraction of elastic scattering into the forward hemisphere (mu > 0).

Computed in the frame MF4/MT2 states (the staged tapes all give the centre of
mass frame), from either representation of the angular distribution:

* Legendre coefficients a_l (l >= 1; a_0 = 1): f(mu) = sum (2l+1)/2 a_l P_l(mu).
  F = I+ / (I+ + I-), with I+ and I- the integrals of f over (0, 1) and
  (-1, 0) by Gauss-Legendre quadrature on each half. The rule has
  max(4, ceil((NL+1)/2)) points, so it integrates the degree-NL polynomial
  exactly. The 4-point rule uses its closed-form nodes and weights,
  sqrt(3/7 -+ 2/7 sqrt(6/5)) and (18 +- sqrt(30))/36, evaluated in double
  precision; larger rules, which have no closed form, use correctly rounded
  nodes and weights.
* Tabulated f(mu) with its ENDF interpolation law: the exact integrals of the
  interpolant over each half, the segment that spans mu = 0 split there.
"""
from __future__ import annotations

import math
from decimal import Decimal, localcontext
from functools import lru_cache

MIN_POINTS = 4


def _closed_form_4() -> tuple[tuple[float, ...], tuple[float, ...]]:
    inner = math.sqrt(3 / 7 - 2 / 7 * math.sqrt(6 / 5))
    outer = math.sqrt(3 / 7 + 2 / 7 * math.sqrt(6 / 5))
    w_inner = (18 + math.sqrt(30)) / 36
    w_outer = (18 - math.sqrt(30)) / 36
    return (-outer, -inner, inner, outer), (w_outer, w_inner, w_inner, w_outer)


@lru_cache(maxsize=None)
def gauss_legendre(n: int) -> tuple[tuple[float, ...], tuple[float, ...]]:
    """Nodes (ascending) and weights of the n-point rule on (-1, 1)."""
    if n == 4:
        return _closed_form_4()
    with localcontext() as ctx:
        ctx.prec = 60
        nodes, weights = [], []
        for i in range(1, n + 1):
            x = Decimal(repr(math.cos(math.pi * (i - 0.25) / (n + 0.5))))
            for _ in range(100):
                p0, p1 = Decimal(1), x
                for k in range(1, n):
                    p0, p1 = p1, ((2 * k + 1) * x * p1 - k * p0) / (k + 1)
                dp = n * (x * p1 - p0) / (x * x - 1)
                step = p1 / dp
                x -= step
                if abs(step) < Decimal(10) ** -50:
                    break
            p0, p1 = Decimal(1), x
            for k in range(1, n):
                p0, p1 = p1, ((2 * k + 1) * x * p1 - k * p0) / (k + 1)
            dp = n * (x * p1 - p0) / (x * x - 1)
            nodes.append(x)
            weights.append(2 / ((1 - x * x) * dp * dp))
        order = sorted(range(n), key=lambda j: nodes[j])
        return (tuple(float(nodes[j]) for j in order), tuple(float(weights[j]) for j in order))


def legendre_density(coefficients, mu: float) -> float:
    """sum over l of (2l+1)/2 a_l P_l(mu), a_0 = 1, summed from l = 0 up."""
    total = 0.5
    p_prev, p = 1.0, mu
    for l, a in enumerate(coefficients, start=1):
        if l > 1:
            p_prev, p = p, ((2 * l - 1) * mu * p - (l - 1) * p_prev) / l
        total += (2 * l + 1) / 2 * float(a) * p
    return total


def from_legendre(coefficients) -> float:
    n = max(MIN_POINTS, (len(coefficients) + 2) // 2)
    nodes, weights = gauss_legendre(n)
    forward = 0.0
    backward = 0.0
    for x, w in zip(nodes, weights):
        forward += 0.5 * w * legendre_density(coefficients, 0.5 * x + 0.5)
    for x, w in zip(nodes, weights):
        backward += 0.5 * w * legendre_density(coefficients, 0.5 * x - 0.5)
    return forward / (forward + backward)


def _segment_integral(x0: float, x1: float, y0: float, y1: float, law: int) -> float:
    """Integral of one interpolation segment (ENDF laws 1 to 5)."""
    dx = x1 - x0
    if dx == 0.0:
        return 0.0
    if law == 1:
        return y0 * dx
    if law == 2 or y0 == y1:
        return 0.5 * (y0 + y1) * dx
    if law == 4 and y0 > 0.0 and y1 > 0.0:  # ln y linear in x
        return dx * (y1 - y0) / math.log(y1 / y0)
    if law in (3, 5):
        raise ValueError("logarithmic interpolation in mu cannot span negative cosines")
    return 0.5 * (y0 + y1) * dx


def _value_at(x0: float, x1: float, y0: float, y1: float, law: int, x: float) -> float:
    t = (x - x0) / (x1 - x0)
    if law == 1:
        return y0
    if law == 4 and y0 > 0.0 and y1 > 0.0:
        return y0 * math.exp(math.log(y1 / y0) * t)
    return y0 + (y1 - y0) * t


def from_tabulated(density) -> float:
    """density: an endf Tabulated1D f(mu) with breakpoints and laws."""
    xs = [float(v) for v in density.x]
    ys = [float(v) for v in density.y]
    breakpoints = [int(b) for b in density.breakpoints]
    laws = [int(i) for i in density.interpolation]
    forward = 0.0
    backward = 0.0
    region = 0
    for k in range(len(xs) - 1):
        while region < len(breakpoints) - 1 and k + 1 >= breakpoints[region]:
            region += 1
        law = laws[region]
        x0, x1, y0, y1 = xs[k], xs[k + 1], ys[k], ys[k + 1]
        if x1 <= 0.0:
            backward += _segment_integral(x0, x1, y0, y1, law)
        elif x0 >= 0.0:
            forward += _segment_integral(x0, x1, y0, y1, law)
        else:
            y_mid = _value_at(x0, x1, y0, y1, law, 0.0)
            backward += _segment_integral(x0, 0.0, y0, y_mid, law)
            forward += _segment_integral(0.0, x1, y_mid, y1, law)
    return forward / (forward + backward)
