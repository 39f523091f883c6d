"""Element symbols, atomic masses and natural isotopic compositions.

Source: the NIST "Atomic Weights and Isotopic Compositions" linearized ASCII
output (all isotopes), blank-line separated blocks of ``Key = value``.
"""
from __future__ import annotations

import re
from collections import Counter
from dataclasses import dataclass
from pathlib import Path

NIST_FILE = Path("nist-isotopes") / "IsotopeMasses_All_Linearized.txt"

# Nuclides with a mass row beyond the isotopes of the natural compositions:
# the long-lived actinides and fission products that shielding and source
# terms name directly.
EXTRA_MASS_NUCLIDES = (
    "H3", "Tc99", "Pm147", "Th230", "Pa231", "Pa233", "U233", "U236", "Np237",
    "Pu238", "Pu239", "Pu240", "Pu241", "Pu242", "Am241", "Am243", "Cm244",
    "Cm245", "Cm246",
)

# Elements whose NIST record carries a composition but which get no natural
# composition row: protactinium occurs only as a decay product of uranium.
NO_NATURAL_COMPOSITION = frozenset({"Pa"})

ELEMENT_COUNT = 118
MASS_DECIMALS = 6

_NUMBER = re.compile(r"^([0-9]+(?:\.[0-9]*)?)")


@dataclass(frozen=True)
class IsotopeRecord:
    z: int
    symbol: str          # element symbol (D and T folded into H)
    mass_number: int
    mass_text: str       # decimal text without the uncertainty
    composition_text: str  # decimal text without the uncertainty, "" if none

    @property
    def name(self) -> str:
        return f"{self.symbol}{self.mass_number}"


@dataclass(frozen=True)
class NuclideTables:
    symbols: list[str]                                   # index 0 is ""
    masses: list[tuple[str, float]]                      # by Z, then A
    abundances: list[tuple[str, list[tuple[str, float]]]]  # by Z

    def z_of(self, symbol: str) -> int:
        return self.symbols.index(symbol)


def _value(text: str) -> str:
    """The number of a NIST value, without its uncertainty or '#' mark."""
    text = text.strip()
    if not text:
        return ""
    m = _NUMBER.match(text)
    if not m:
        raise ValueError(f"unreadable NIST value {text!r}")
    return m.group(1)


def read_nist(data_dir: Path) -> list[tuple[int, str, int, str, str]]:
    """All records as (Z, symbol as written, A, mass text, composition text)."""
    text = (data_dir / NIST_FILE).read_text(encoding="utf-8").replace("\r\n", "\n")
    records = []
    for block in text.split("\n\n"):
        fields = {}
        for line in block.strip().split("\n"):
            if not line.strip():
                continue
            key, sep, value = line.partition(" = ")
            if not sep:
                key, value = line.rstrip(" ="), ""
            fields[key.strip()] = value
        if not fields:
            continue
        records.append((
            int(fields["Atomic Number"]),
            fields["Atomic Symbol"].strip(),
            int(fields["Mass Number"]),
            _value(fields["Relative Atomic Mass"]),
            _value(fields.get("Isotopic Composition", "")),
        ))
    return records


def element_symbols(records) -> list[str]:
    """Symbol per Z: the one most of the element's records use (NIST writes
    D and T for hydrogen isotopes and kept a few provisional symbols)."""
    by_z: dict[int, Counter] = {}
    for z, sym, _a, _m, _c in records:
        by_z.setdefault(z, Counter())[sym] += 1
    if sorted(by_z) != list(range(1, ELEMENT_COUNT + 1)):
        raise ValueError("NIST file does not cover Z = 1..118")
    symbols = [""]
    for z in range(1, ELEMENT_COUNT + 1):
        # most_common keeps first-seen order on equal counts; make it explicit
        best = max(sorted(by_z[z].items()), key=lambda kv: kv[1])[0]
        symbols.append(best)
    return symbols


def round_mass(text: str) -> float:
    """Six decimals of the nearest double to the published mass."""
    return round(float(text), MASS_DECIMALS)


def build(data_dir: Path) -> NuclideTables:
    raw = read_nist(data_dir)
    symbols = element_symbols(raw)
    isotopes = [IsotopeRecord(z, symbols[z], a, m, c) for z, _s, a, m, c in raw]

    natural: dict[int, list[IsotopeRecord]] = {}
    for iso in isotopes:
        if iso.composition_text and iso.symbol not in NO_NATURAL_COMPOSITION:
            natural.setdefault(iso.z, []).append(iso)

    abundances = []
    for z in sorted(natural):
        row = sorted(natural[z], key=lambda i: i.mass_number)
        abundances.append((symbols[z], [(i.name, float(i.composition_text)) for i in row]))

    wanted = {i.name for z in natural for i in natural[z]} | set(EXTRA_MASS_NUCLIDES)
    by_name = {}
    for iso in isotopes:
        if iso.name in wanted:
            if iso.name in by_name:
                raise ValueError(f"two NIST records for {iso.name}")
            by_name[iso.name] = iso
    missing = wanted - set(by_name)
    if missing:
        raise ValueError(f"no NIST mass for {sorted(missing)}")
    masses = [(i.name, round_mass(i.mass_text))
              for i in sorted(by_name.values(), key=lambda i: (i.z, i.mass_number))]
    return NuclideTables(symbols, masses, abundances)


def index_section(t: NuclideTables) -> str:
    from .cpp_index import array, c_double, c_string

    symbols = [f"{{{c_string(s, 4)}}}" for s in t.symbols]
    masses = [f"{{{c_string(n)}, {c_double(m)}}}" for n, m in t.masses]
    rows, isotopes = [], []
    for element, row in t.abundances:
        rows.append(f"{{{c_string(element, 4)}, {len(isotopes)}, {len(row)}}}")
        isotopes.extend(f"{{{c_string(n)}, {c_double(f)}}}" for n, f in row)
    return (
        "// element_symbols: index = atomic number, entry 0 empty.\n"
        + array("SymbolRow", "element_symbols", symbols, per_line=10)
        + "\n// atomic_mass_table: by Z, then mass number; masses in g/mol.\n"
        + array("MassRow", "atomic_mass_rows", masses, per_line=3)
        + "\n// natural_abundance_table: by Z; rows of natural_isotope_rows.\n"
        + array("AbundanceRow", "natural_abundance_rows", rows, per_line=4)
        + "\n"
        + array("IsotopeRow", "natural_isotope_rows", isotopes, per_line=3)
    )
