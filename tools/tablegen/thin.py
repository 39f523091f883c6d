"""Thinning of tabulated curves under the module's interpolation law.

The module interpolates every curve per segment: log-log when both bracketing
energies and both bracketing values are positive, linear otherwise. A point may
be dropped when the segment between the kept points around it reproduces its
value within a relative tolerance under that same law.

The walk is greedy and deterministic: from a kept anchor, the segment is
stretched point by point for as long as the next candidate end reproduces every
point it would skip; the last good end is kept and becomes the next anchor. For
each anchor the admissible slopes form an interval (one per law) that every
skipped point narrows, so the whole walk is linear in the number of points.
"""

import math

import numpy as np

# Slack kept below the requested tolerance, so that rounding in the module's
# own evaluation of a segment cannot push a skipped point over the limit.
_SAFETY = 1.0 - 1e-9


def interpolate(x0, x1, y0, y1, x):
    """One segment of the module's law (x0 < x1)."""
    if x0 <= 0.0 or x1 <= 0.0 or y0 <= 0.0 or y1 <= 0.0:
        return (y1 - y0) * ((x - x0) / (x1 - x0)) + y0
    return math.exp((math.log(y1) - math.log(y0))
                    * ((math.log(x) - math.log(x0)) / (math.log(x1) - math.log(x0)))
                    + math.log(y0))


def _fixed_mask(x, fixed):
    n = len(x)
    mask = np.zeros(n, dtype=bool) if fixed is None else np.array(fixed, dtype=bool)
    if mask.shape != (n,):
        raise ValueError(f"fixed mask has {mask.shape} entries for {n} points")
    mask[0] = mask[-1] = True
    steps = np.flatnonzero(x[1:] == x[:-1])
    mask[steps] = True
    mask[steps + 1] = True
    return mask


def thin(energies, values, rtol, fixed=None):
    """Indices of the points kept when thinning (energies, values) to rtol.

    energies: non-decreasing; a repeated energy is a step and both of its
    points are kept. values: same length. rtol: relative tolerance (>= 0); a
    dropped point with value v is reproduced within rtol * |v|, so a zero is
    only dropped where the segment interpolates it exactly. fixed: optional
    boolean mask of points that must be kept (the first and last always are).
    Returns a sorted numpy array of indices.
    """
    x = np.asarray(energies, dtype=float)
    y = np.asarray(values, dtype=float)
    n = len(x)
    if y.shape != x.shape:
        raise ValueError(f"{n} energies but {len(y)} values")
    if n < 3:
        return np.arange(n)
    if np.any(x[1:] < x[:-1]):
        raise ValueError("energies must be non-decreasing")
    if not rtol >= 0.0:
        raise ValueError(f"tolerance must be >= 0, got {rtol}")
    keep_fixed = _fixed_mask(x, fixed)
    tol = rtol * _SAFETY
    log_lo_factor = math.log1p(-tol) if tol < 1.0 else -math.inf
    log_hi_factor = math.log1p(tol)

    xs = x.tolist()
    ys = y.tolist()
    fx = keep_fixed.tolist()
    positive = [xi > 0.0 and yi > 0.0 for xi, yi in zip(xs, ys)]
    lx = [math.log(xi) if p else 0.0 for xi, p in zip(xs, positive)]
    ly = [math.log(yi) if p else 0.0 for yi, p in zip(ys, positive)]

    kept = [0]
    i = 0
    while i < n - 1:
        # Admissible slopes from anchor i: linear law and log-log law.
        lin_lo, lin_hi = -math.inf, math.inf
        log_ok = positive[i]
        log_lo, log_hi = -math.inf, math.inf
        best = i + 1
        k = i + 1
        while k < n - 1 and not fx[k]:
            # Point k becomes a skipped point: narrow both slope intervals.
            dx = xs[k] - xs[i]
            band = tol * abs(ys[k])
            lin_lo = max(lin_lo, (ys[k] - band - ys[i]) / dx)
            lin_hi = min(lin_hi, (ys[k] + band - ys[i]) / dx)
            if log_ok:
                if positive[k]:
                    dlx = lx[k] - lx[i]
                    log_lo = max(log_lo, (ly[k] + log_lo_factor - ly[i]) / dlx)
                    log_hi = min(log_hi, (ly[k] + log_hi_factor - ly[i]) / dlx)
                    log_ok = log_lo <= log_hi
                else:
                    log_ok = False
            j = k + 1
            if positive[i] and positive[j]:
                good = log_ok and log_lo <= (ly[j] - ly[i]) / (lx[j] - lx[i]) <= log_hi
            else:
                good = lin_lo <= (ys[j] - ys[i]) / (xs[j] - xs[i]) <= lin_hi
            if not good:
                break
            best = j
            k = j
        kept.append(best)
        i = best
    return np.asarray(kept, dtype=np.intp)


def max_relative_error(energies, values, kept):
    """Largest |interpolated - value| / |value| over the dropped points.

    Each dropped point is evaluated on the segment of kept points around it
    with the module's law. A dropped zero counts as error 0 when reproduced
    exactly and as infinity otherwise. Returns 0.0 when nothing was dropped.
    """
    x = np.asarray(energies, dtype=float)
    y = np.asarray(values, dtype=float)
    kept = np.asarray(kept)
    worst = 0.0
    for a, b in zip(kept[:-1], kept[1:]):
        for m in range(a + 1, b):
            v = interpolate(x[a], x[b], y[a], y[b], x[m])
            diff = abs(v - y[m])
            if diff == 0.0:
                continue
            worst = max(worst, math.inf if y[m] == 0.0 else diff / abs(y[m]))
    return worst
