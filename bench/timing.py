"""Shared timing helper: figures are printed as ratios to math.exp(1.0) timed in
the same process, so they are comparable across noisy machines."""

import math
import time
import timeit


def best_ns(stmt, number=20000, repeat=7):
    """Best per-call time in ns of a zero-argument callable."""
    # thread CPU time: other processes on the shared cores do not count
    times = timeit.repeat(stmt, number=number, repeat=repeat, timer=time.thread_time)
    return min(times) / number * 1e9


def baseline_ns():
    return best_ns(lambda: math.exp(1.0))


def report(cases, number=20000):
    """cases: list of (label, callable). Prints ns per call and ratio to math.exp."""
    base = baseline_ns()
    # the lambda wrapper costs the same for the baseline and every case
    print(f"{'math.exp(1.0)':45s} {base:9.1f} ns   1.00x")
    for label, fn in cases:
        ns = best_ns(fn, number=number)
        print(f"{label:45s} {ns:9.1f} ns  {ns / base:5.2f}x")
