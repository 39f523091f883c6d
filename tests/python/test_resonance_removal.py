"""Neutron removal inside the resonance ranges of the evaluations.

Where an evaluation gives resonance parameters, the tabulated MF3 alone is
(near) zero below a few hundred keV; the compiled curves hold the cross
sections reconstructed from the parameters there, so iron, aluminium, lead
and the rest stop neutrons at those energies.
"""

import math

import pytest

from tolvane_core import Layer, Material, Source, calculate_flux

AVOGADRO = 6.02214076e23
# Atomic masses of the compiled table (g/mol).
MASS = {"H1": 1.007825, "Fe56": 55.934936, "Al27": 26.981539}


def removal_barns(nuclide, energy):
    """Microscopic removal cross section through a one-nuclide layer.

    A 1 cm layer whose density in g/cm3 equals the atomic mass holds
    AVOGADRO atoms per cm3, so tau = sigma x 1e-24 x AVOGADRO.
    """
    layer = Layer(1.0, Material({nuclide: 1.0}, MASS[nuclide]))
    return calculate_flux([layer], Source("neutron", energy)).optical_thickness / (1e-24 * AVOGADRO)


def mass_removal(element, energy):
    """Macroscopic removal per g/cm2 (cm2/g) of the natural element."""
    layer = Layer(1.0, Material({element: 1.0}, 1.0))
    return calculate_flux([layer], Source("neutron", energy)).optical_thickness


@pytest.mark.parametrize("nuclide, energy, barns", [
    # thermal capture (2.59 b at 0.0253 eV, 1/v) and the broadened elastic
    # scattering of the free-gas at 293.6 K, half of it not forward
    ("Fe56", 1e-05, 176.48135),
    ("Fe56", 5e5, 0.7612),
    ("Al27", 3e5, 2.0624),
    # H1 has no resonance parameters: its curve is the one it was
    ("H1", 1e-05, 26.94673000000018),
])
def test_telling_values(nuclide, energy, barns):
    assert removal_barns(nuclide, energy) == pytest.approx(barns, rel=1e-4)


def test_iron_absorbs_thermal_neutrons():
    # removal includes absorption, which is 1/v below thermal energies
    for energy in (1e-05, 0.0253):
        assert removal_barns("Fe56", energy) > 2.59 * math.sqrt(0.0253 / energy)


@pytest.mark.parametrize("nuclide, energy", [("Fe56", 5e5), ("Al27", 3e5), ("Fe56", 1e3), ("Al27", 1e4)])
def test_resolved_range_values_are_physical(nuclide, energy):
    assert 0.3 < removal_barns(nuclide, energy) < 10.0


# Natural elements whose evaluations leave MF3 (near) zero inside their
# resonance ranges: the removal per g/cm2 now corresponds to at least 0.3 b
# per atom at every energy up to 800 keV.
ATOMIC_WEIGHT = {"Na": 22.99, "Al": 26.98, "Ca": 40.08, "Fe": 55.85, "Ni": 58.69, "Cu": 63.55, "Pb": 207.2}


@pytest.mark.parametrize("element", sorted(ATOMIC_WEIGHT))
@pytest.mark.parametrize("energy", [1e-05, 0.0253, 1.0, 100.0, 1e4, 1e5, 3e5, 8e5])
def test_elements_with_resonance_ranges_stop_neutrons(element, energy):
    barns = mass_removal(element, energy) * ATOMIC_WEIGHT[element] / (1e-24 * AVOGADRO)
    assert barns > 0.3


def test_a_thick_iron_shield_attenuates_slow_neutrons():
    # 10 cm of iron at 1 keV: about 4.7 b per atom, 0.085 atoms per barn-cm,
    # so a transmission near exp(-3.9); MF3 alone let nearly all through
    r = calculate_flux([Layer(10.0, Material({"Fe": 1.0}, 7.874))], Source("neutron", 1e3))
    assert 0.005 < r.transmission_fraction < 0.05
