"""A straightforward pure-Python point kernel, for comparison with the module.

It reads the same generated tables the module compiles in (src/tables: the
index header and the float64 image archive) and applies the same formulas in
the same order: composition by element or nuclide keys with mass fractions,
macroscopic cross sections, exp(-tau) / (4 pi R^2), and fluence-to-dose
coefficients. No build-up (B = 1). Only what the benchmark needs: no
chemical formulas, no atom fractions, no error texts.
"""

import array
import bisect
import math
import os
import re
import tarfile

BARN = 1e-24
AVOGADRO = 6.02214076e23
FOUR_PI = 12.566370614359172

_ARRAY = re.compile(r"inline constexpr (\w+) (\w+)\[\d+\] = \{(.*?)\n\};", re.S)
_ROW = re.compile(r"\{([^{}]*)\}")


def _rows(index_text):
    """name -> list of rows, each a list of str (quoted) or float fields."""
    tables = {}
    for _, name, body in _ARRAY.findall(index_text):
        rows = []
        for row in _ROW.findall(body):
            fields = []
            for field in row.split(","):
                field = field.strip()
                if field.startswith('"'):
                    fields.append(field.strip('"'))
                else:
                    fields.append(float(field.rstrip("u")))
            rows.append(fields)
        tables[name] = rows
    return tables


class Tables:
    def __init__(self, rows, image):
        def curves(name):
            out = {}
            for key, offset, count in rows[name]:
                o, n = int(offset), int(count)
                out[key] = (image[o:o + n].tolist(), image[o + n:o + 2 * n].tolist())
            return out

        self.mass = {n: m for n, m in rows["atomic_mass_rows"]}
        isotopes = rows["natural_isotope_rows"]
        self.natural = {e: [(isotopes[i][0], isotopes[i][1])
                            for i in range(int(first), int(first) + int(count))]
                        for e, first, count in rows["natural_abundance_rows"]}
        self.removal = curves("removal_rows")
        self.photon = curves("photon_rows")
        self.dose = {"photon": curves("photon_dose_rows"), "neutron": curves("neutron_dose_rows")}

    @classmethod
    def load(cls, directory):
        with open(os.path.join(directory, "index.h"), encoding="utf-8") as f:
            rows = _rows(f.read())
        with tarfile.open(os.path.join(directory, "tables.bin.tar.xz")) as tar:
            raw = tar.extractfile("tables.bin").read()
        image = array.array("d")
        image.frombytes(raw)
        return cls(rows, image)


class Layer:
    def __init__(self, thickness, composition=None, density=0.0):
        self.thickness = thickness
        self.composition = composition  # {key: mass fraction}, or None for void
        self.density = density


def interpolate(xs, ys, x):
    last = len(xs) - 1
    if last < 1 or x < xs[0] or x > xs[last]:
        return None
    k = last - 1 if x == xs[last] else min(bisect.bisect_right(xs, x) - 1, last - 1)
    x0, x1, y0, y1 = xs[k], xs[k + 1], ys[k], ys[k + 1]
    if x0 <= 0 or x1 <= 0 or y0 <= 0 or y1 <= 0:
        return (y1 - y0) * ((x - x0) / (x1 - x0)) + y0
    return math.exp((math.log(y1) - math.log(y0)) *
                    ((math.log(x) - math.log(x0)) / (math.log(x1) - math.log(x0))) + math.log(y0))


def element_of(nuclide):
    i = 1
    while i < len(nuclide) and nuclide[i].islower():
        i += 1
    return nuclide[:i] if nuclide[i:].isdigit() else nuclide


def resolve(tables, composition):
    """[(nuclide, mass fraction, atomic mass)] sorted by name."""
    work = []
    for key, fraction in composition.items():
        if key in tables.mass:
            pairs = [(key, tables.mass[key])]
        else:
            pairs = [(n, tables.mass[n] * a * 1.0) for n, a in tables.natural[key]]
        total = 0.0
        for _, v in pairs:
            total += v
        work.extend((n, (fraction * v) / total) for n, v in pairs)
    s = 0.0
    for _, v in work:
        s += v
    work = sorted(((n, v / s) for n, v in work), key=lambda p: p[0].encode())
    merged = {}
    for n, v in work:
        merged[n] = merged.get(n, 0.0) + v
    return [(n, w, tables.mass[n]) for n, w in merged.items()]


def sigma(tables, layer, energy, particle):
    if layer.composition is None:
        return 0.0
    total = 0.0
    for nuclide, w, a in resolve(tables, layer.composition):
        if particle == "neutron":
            xs, ys = tables.removal[nuclide]
        else:
            xs, ys = tables.photon[element_of(nuclide)]
        s = interpolate(xs, ys, energy)
        if s is None:
            raise ValueError(f"energy {energy} eV outside the data of {nuclide}")
        total += s * BARN * w * AVOGADRO / a
    return layer.density * total


def mono(tables, layers, particle, energy):
    if not energy > 0:
        raise ValueError(f"invalid energy: {energy}")
    tau = 0.0
    r = 0.0
    for layer in layers:
        tau += sigma(tables, layer, energy, particle) * layer.thickness
        r += layer.thickness
    t = math.exp(-tau)
    return t * (1.0 / (FOUR_PI * r * r)) * 1.0, tau, t


def coefficient(tables, particle, geometry, energy):
    xs, ys = tables.dose[particle][geometry.upper()]
    k = interpolate(xs, ys, energy)
    if k is None:
        raise ValueError(f"no {particle} dose coefficient at {energy} eV")
    return k


def point_kernel_dose(tables, layers, particle, energy, geometry):
    """Dose and flux per source particle for one energy or (energy, weight) lines."""
    if not isinstance(energy, list):
        flux, tau, t = mono(tables, layers, particle, energy)
        dose = coefficient(tables, particle, geometry, energy) * flux * 1e-12
        return {"dose": dose, "flux": flux, "optical_thickness": tau, "transmission": t}
    total = 0.0
    for _, w in energy:
        total += w
    if not energy or not total > 0:
        raise ValueError("invalid energy: 0")
    out = {"dose": 0.0, "flux": 0.0, "optical_thickness": 0.0, "transmission": 0.0}
    for e, w in energy:
        flux, tau, t = mono(tables, layers, particle, e)
        k = coefficient(tables, particle, geometry, e)
        wn = w / total
        out["dose"] += (k * flux * 1e-12) * wn
        out["flux"] += flux * wn
        out["optical_thickness"] += tau * wn
        out["transmission"] += t * wn
    return out
