"""Tests of the generator's numerical rules (pytest; needs no staged data)."""
from __future__ import annotations

import math
from fractions import Fraction
from math import comb

import pytest

from tools.tablegen import forward_fraction as ff
from tools.tablegen.image import ImageBuilder, archive, unarchive
from tools.tablegen.removal import ForwardFraction, curve_from_sections
from tools.tablegen.tabulated import Tabulated


class Fn:
    """Stand-in for an endf Tabulated1D."""

    def __init__(self, x, y, laws=(2,), breakpoints=None):
        self.x, self.y = list(x), list(y)
        self.interpolation = list(laws)
        self.breakpoints = list(breakpoints or [len(self.x)])


def exact_forward(coefficients) -> float:
    """1/2 + sum over odd l of (2l+1)/2 a_l int_0^1 P_l, in rationals."""
    total = Fraction(1, 2)
    for l, a in enumerate(coefficients, start=1):
        if l % 2:
            k = (l - 1) // 2
            integral = Fraction((-1) ** k * comb(2 * k, k), 2 ** (2 * k + 1) * (k + 1))
            total += Fraction(2 * l + 1, 2) * Fraction(a) * integral
    return float(total)


@pytest.mark.parametrize("coefficients, expected", [
    ([], 0.5),                      # isotropic
    ([0.2], 0.5 + 0.75 * 0.2),      # linear: F = 1/2 + 3/4 a1
    ([0.0, 0.3], 0.5),              # even orders are symmetric
    ([1.0, 1.0, 1.0], None),
])
def test_legendre_low_orders(coefficients, expected):
    expected = exact_forward(coefficients) if expected is None else expected
    assert ff.from_legendre(coefficients) == pytest.approx(expected, rel=1e-15, abs=1e-16)


@pytest.mark.parametrize("order", [8, 13, 30, 60])
def test_legendre_high_orders_are_integrated_exactly(order):
    # A forward-peaked expansion, a_l = 0.9^l, as elastic data at high energy.
    coefficients = [0.9 ** l for l in range(1, order + 1)]
    assert ff.from_legendre(coefficients) == pytest.approx(exact_forward(coefficients), rel=1e-13)


def test_gauss_legendre_rules_integrate_their_degree():
    for n in (4, 5, 12, 31):
        nodes, weights = ff.gauss_legendre(n)
        assert list(nodes) == sorted(nodes)
        for degree in (0, 2, 2 * n - 2):
            integral = sum(w * x ** degree for x, w in zip(nodes, weights))
            assert integral == pytest.approx(2 / (degree + 1), rel=1e-13)


@pytest.mark.parametrize("mu, f, law, expected", [
    ([-1, 1], [0.5, 0.5], 2, 0.5),
    ([-1, 1], [0.0, 1.0], 2, 0.75),                # f = (1+mu)/2
    ([-1, -0.5, 0.5, 1], [0, 0, 1, 1], 2, 0.875),  # segment spanning 0 is split
    ([-1, 0, 1], [1.0, 1.0, 3.0], 1, 0.5),         # histogram: f = 1 on both halves
    ([-1, 1], [1.0, math.e ** 2], 4, None),        # ln f linear in mu
])
def test_tabulated_forward_fraction(mu, f, law, expected):
    if expected is None:  # f = exp(mu + 1): (e^2 - e) / (e^2 - 1)
        expected = (math.e ** 2 - math.e) / (math.e ** 2 - 1)
    assert ff.from_tabulated(Fn(mu, f, (law,))) == pytest.approx(expected, rel=1e-14)


def test_tabulated_limits_at_steps_and_laws_between_points():
    t = Tabulated([1, 2, 2, 4, 8], [1, 1, 3, 3, 12], [3, 4, 5], [2, 1, 5])
    assert (t.left(2), t.right(2)) == (1, 3)
    assert t.left(4) == t.right(4) == 3
    assert t.right(3) == 3                              # histogram segment
    assert t.right(6) == pytest.approx(3 * (6 / 4) ** 2)  # log-log: y ~ x^2
    assert t.steps() == {2.0}
    with pytest.raises(ValueError):
        t.right(9)


def test_removal_curve_union_grid_steps_and_clamping():
    total = Tabulated([1, 3, 3, 10], [10, 10, 20, -1], [4], [2])
    elastic = Tabulated([1, 5, 10], [4, 4, 4], [3], [2])
    forward = ForwardFraction({
        "LTT": 1,
        "legendre": {"E": [1, 10], "a_l": [[0.0], [0.4]], "E_int": Fn([], [], (2,), [2])},
    })
    energies, values, clamped = curve_from_sections(total, elastic, forward)
    assert energies == [1, 3, 3, 5, 10]
    f3 = 0.5 + 0.75 * 0.4 * 2 / 9   # F interpolated lin-lin between the MF4 energies
    assert values[0] == 10 - 4 * 0.5
    assert values[1] == pytest.approx(10 - 4 * f3)
    assert values[2] == pytest.approx(20 - 4 * f3)
    assert values[4] == 0.0 and clamped == 1       # -1 - 4F is stored as 0


def test_image_offsets_and_archive_round_trip():
    image = ImageBuilder()
    assert image.add_curve([1.0, 2.0], [3.0, 4.0]) == (0, 2)
    assert image.add_curve([5.0, 6.0, 7.0], [0.0, 1.0, 2.0]) == (4, 3)
    raw = image.raw()
    assert len(raw) == 10 * 8
    packed = archive(raw)
    assert unarchive(packed) == raw
    assert archive(raw) == packed  # deterministic
