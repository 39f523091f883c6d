"""Cost of BuildupFit: construction of a 1-D fit (12 points, 4 quantities) and
of a 2-D spline fit (40 points), and one interpolate() query. Figures are
printed with their ratio to math.exp(1.0) timed in the same process."""

import math

import tolvane_core as tc

from timing import baseline_ns, best_ns


def result(buildup):
    r = tc.BuildupResult()
    r.buildup = dict(buildup)
    r.pk = {q: 1.0 for q in buildup}
    r.mc_std_dev = {q: 0.02 * v for q, v in buildup.items()}
    return r


def one_dim_data():
    xs = [1.0 + 2.5 * i for i in range(12)]
    points = [{"t": x} for x in xs]
    results = []
    for x in xs:
        n = 2.0 * math.exp(0.05 * x) - math.exp(-0.2 * x)
        p = 0.3 * x ** 0.8 * (1.0 - math.exp(-0.7 * x))
        results.append(result({
            "dose-AP-neutron": n,
            "dose-AP-coupled-photon": p,
            "dose-AP-total": n + p,
            "flux-neutron": 1.5 * math.exp(0.03 * x) - 0.5 * math.exp(-0.3 * x),
        }))
    return points, results


def two_dim_data():
    points, results = [], []
    for i in range(8):
        for j in range(5):
            steel, water = 2.0 * i, 10.0 * j
            points.append({"steel": steel, "water": water})
            results.append(result({"dose-AP-photon": math.exp(0.02 * steel + 0.01 * water)}))
    return points, results


def main():
    base = baseline_ns()
    p1, r1 = one_dim_data()
    p2, r2 = two_dim_data()
    fit1 = tc.BuildupFit(p1, r1)
    fit2 = tc.BuildupFit(p2, r2)
    cases = [
        ("BuildupFit 1-D, 12 points x 4 quantities", lambda: tc.BuildupFit(p1, r1), 5),
        ("BuildupFit 2-D, 40 points", lambda: tc.BuildupFit(p2, r2), 200),
        ("interpolate 1-D (Shin-Ishii)", lambda: fit1.interpolate("dose-AP-neutron", t=7.3), 20000),
        ("interpolate 1-D (composite total)", lambda: fit1.interpolate("dose-AP-total", t=7.3), 20000),
        ("interpolate 2-D (spline, 40 centres)", lambda: fit2.interpolate(steel=5.0, water=17.0), 20000),
    ]
    print(f"{'math.exp(1.0)':45s} {base:12.1f} ns {1.0:12.2f}x")
    for label, fn, number in cases:
        ns = best_ns(fn, number=number, repeat=5)
        shown = f"{ns / 1e6:9.3f} ms" if ns >= 1e6 else f"{ns / 1e3:9.3f} us"
        print(f"{label:45s} {shown:>15s} {ns / base:12.0f}x")


if __name__ == "__main__":
    main()
