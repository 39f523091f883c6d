import math

import pytest

np = pytest.importorskip("numpy")

from thin import interpolate, max_relative_error, thin  # noqa: E402


def naive_thin(x, y, rtol, fixed):
    """Greedy walk checking every skipped point with the segment formula."""
    n = len(x)
    tol = rtol * (1.0 - 1e-9)
    kept, i = [0], 0
    while i < n - 1:
        best, j = i + 1, i + 2
        while j < n and not fixed[j - 1]:
            if all(abs(interpolate(x[i], x[j], y[i], y[j], x[m]) - y[m]) <= tol * abs(y[m])
                   for m in range(i + 1, j)):
                best, j = j, j + 1
            else:
                break
        kept.append(best)
        i = best
    return kept


def resonance_like(seed, n=400):
    rng = np.random.default_rng(seed)
    x = np.geomspace(1e-5, 1e6, n)
    y = 5.0 + 30.0 / np.sqrt(x)
    for e0 in rng.uniform(1.0, 1e6, 12):
        width = 0.002 * e0
        y = y + 200.0 * width**2 / ((x - e0) ** 2 + width**2)
    return x, y


@pytest.mark.parametrize("rtol", [0.0, 1e-3, 5e-3, 1e-2, 0.2])
@pytest.mark.parametrize("seed", [1, 2, 3])
def test_matches_pointwise_greedy_and_meets_tolerance(seed, rtol):
    x, y = resonance_like(seed)
    fixed = np.zeros(len(x), dtype=bool)
    fixed[0] = fixed[-1] = True
    kept = thin(x, y, rtol)
    assert kept.tolist() == naive_thin(x.tolist(), y.tolist(), rtol, fixed.tolist())
    assert max_relative_error(x, y, kept) <= rtol
    assert kept[0] == 0 and kept[-1] == len(x) - 1


def test_fewer_points_at_larger_tolerance():
    x, y = resonance_like(7, n=2000)
    counts = [len(thin(x, y, r)) for r in (1e-3, 1e-2, 1e-1)]
    assert counts[0] > counts[1] > counts[2] >= 2
    assert counts[0] < len(x)


@pytest.mark.parametrize("x, y, expected", [
    # a power law is a straight line in log-log: only the ends stay
    (np.geomspace(1e-5, 2e7, 50), 3.0 * np.geomspace(1e-5, 2e7, 50) ** -0.5, [0, 49]),
    # a zero at the start makes that segment linear; the straight line through it is exact
    (np.array([1.0, 1.5, 2.0, 3.0]), np.array([0.0, 0.5, 1.0, 2.0]), [0, 3]),
    # a zero inside a positive curve cannot be reproduced by a log-log segment
    (np.array([1.0, 2.0, 3.0, 4.0, 5.0]), np.array([1.0, 1.0, 0.0, 1.0, 1.0]), [0, 1, 2, 3, 4]),
    # too few points to drop any
    (np.array([1.0, 2.0]), np.array([1.0, 5.0]), [0, 1]),
])
def test_exact_segments(x, y, expected):
    assert thin(x, y, 1e-6).tolist() == expected


def test_log_log_law_not_linear_decides():
    # Halfway in log energy a log-log segment gives the geometric mean (10), a
    # linear one the arithmetic mean; only the former lets the middle point go.
    x = np.array([1.0, 10.0, 100.0])
    assert thin(x, np.array([1.0, 10.0, 100.0]), 1e-9).tolist() == [0, 2]
    assert thin(x, np.array([1.0, 50.5, 100.0]), 1e-3).tolist() == [0, 1, 2]


def test_steps_and_fixed_points_are_kept():
    x = np.array([1.0, 2.0, 3.0, 3.0, 4.0, 5.0, 6.0, 7.0])
    y = np.array([1.0, 1.0, 1.0, 2.0, 2.0, 2.0, 2.0, 2.0])
    assert thin(x, y, 0.01).tolist() == [0, 2, 3, 7]
    fixed = np.zeros(len(x), dtype=bool)
    fixed[5] = True
    assert thin(x, y, 0.01, fixed).tolist() == [0, 2, 3, 5, 7]


@pytest.mark.parametrize("x, y, rtol, fixed, message", [
    ([1.0, 3.0, 2.0], [1.0, 1.0, 1.0], 0.01, None, "non-decreasing"),
    ([1.0, 2.0, 3.0], [1.0, 1.0], 0.01, None, "values"),
    ([1.0, 2.0, 3.0], [1.0, 1.0, 1.0], -0.1, None, "tolerance"),
    ([1.0, 2.0, 3.0], [1.0, 1.0, 1.0], 0.01, [True, False], "fixed mask"),
])
def test_rejects_bad_input(x, y, rtol, fixed, message):
    with pytest.raises(ValueError, match=message):
        thin(x, y, rtol, fixed)


def test_max_relative_error_reports_the_worst_dropped_point():
    x = np.array([1.0, 2.0, 4.0])
    y = np.array([1.0, 1.1, 1.0])
    assert max_relative_error(x, y, [0, 2]) == pytest.approx(0.1 / 1.1)
    assert max_relative_error(x, y, [0, 1, 2]) == 0.0
    assert max_relative_error(x, np.array([1.0, 0.0, 1.0]), [0, 2]) == math.inf
