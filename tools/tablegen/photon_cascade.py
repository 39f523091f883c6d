"""Discrete photons of level-to-level transitions (MF12 given as transition
probabilities, LO = 2).

A reaction that leaves the residual nucleus in an excited level (MT 51-90 for
(n,n'), 601-648 (n,p), 651-698 (n,d), 701-748 (n,t), 751-798 (n,3He),
801-848 (n,alpha), 875-890 (n,2n)) gives, for that level only, the
probabilities of the transitions to lower levels of the same series. The
photons one reaction produces follow from the whole cascade: the level's
population (1 per reaction) flows down through the transitions of every level
it reaches, each transition i -> j moving population p TP(i->j) to level j and
emitting p TP(i->j) GP(i->j) photons of energy E_i - E_j (GP, the photon
fraction of the transition, is 1 unless given; the rest is internal
conversion, which still feeds level j).

A transition names its final level by energy. It is matched to the level of
the series with that energy, within LEVEL_TOLERANCE; the ground state is 0.
A transition to an energy that is no level of the series still emits its
photon, but the cascade ends there; `Cascade.unmatched` counts those.
"""
from __future__ import annotations

from dataclasses import dataclass, field

SERIES = ((51, 90), (601, 648), (651, 698), (701, 748), (751, 798), (801, 848), (875, 890))

# Final-level energies are written with fewer digits than level energies in
# some evaluations; a relative difference below this names the same level.
LEVEL_TOLERANCE = 1e-4


def series_of(mt: int) -> tuple[int, int] | None:
    for first, last in SERIES:
        if first <= mt <= last:
            return first, last
    return None


@dataclass(frozen=True)
class Level:
    mt: int
    energy: float                                    # eV
    transitions: tuple[tuple[float, float, float], ...]  # (final level energy, TP, GP)


@dataclass
class Cascade:
    """Photon multiplicities per starting level: mt -> {photon energy: photons per reaction}."""
    lines: dict[int, dict[float, float]] = field(default_factory=dict)
    unmatched: int = 0    # transitions to an energy that is no level of the series


def level_from_mf12(mt: int, section: dict) -> Level:
    """Level of an LO = 2 section parsed by endf.mf12."""
    transitions = tuple((float(t["ES"]), float(t["TP"]), float(t.get("GP", 1.0)))
                        for t in section["transitions"])
    return Level(mt, float(section["ES_NS"]), transitions)


def _match(energy: float, lower: list[Level]) -> Level | None:
    best = None
    for level in lower:
        if abs(level.energy - energy) <= LEVEL_TOLERANCE * max(abs(energy), abs(level.energy)):
            if best is None or abs(level.energy - energy) < abs(best.energy - energy):
                best = level
    return best


def cascade(levels: list[Level]) -> Cascade:
    """Multiplicities of every starting level of one series."""
    result = Cascade()
    by_energy = sorted(levels, key=lambda lv: (lv.energy, lv.mt))
    for start in levels:
        population = {start.mt: 1.0}
        photons: dict[float, float] = {}
        # Transitions only go down: visiting levels from the highest energy
        # collects each level's whole feeding before it decays.
        for index in range(len(by_energy) - 1, -1, -1):
            level = by_energy[index]
            p = population.pop(level.mt, 0.0)
            if p == 0.0:
                continue
            for final, tp, gp in level.transitions:
                if tp == 0.0:
                    continue
                target = None
                if final != 0.0:
                    target = _match(final, [lv for lv in by_energy[:index] if lv.energy < level.energy])
                    if target is None:
                        result.unmatched += 1
                if gp != 0.0:
                    e = level.energy - final
                    photons[e] = photons.get(e, 0.0) + p * tp * gp
                if target is not None:
                    population[target.mt] = population.get(target.mt, 0.0) + p * tp
        result.lines[start.mt] = {e: m for e, m in photons.items() if e > 0.0 and m > 0.0}
    return result
