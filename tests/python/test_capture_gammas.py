"""Capture gammas of slow neutrons: inside the resolved resonance ranges the
capture cross section comes from the resonance parameters, so thermal
neutrons in a shield make secondary photons."""

import math

import pytest

import tolvane_core as tc
from tolvane_core import Layer, Material, Source

f = tc.calculate_secondary_photon_dose

STEEL = Material({"Fe": 0.70, "Cr": 0.18, "Ni": 0.10, "Mn": 0.02}, 7.9)
IRON = Material({"Fe": 1.0}, 7.874)
LEAD = Material({"Pb": 1.0}, 11.35)
CONCRETE = Material({"H": 0.01, "O": 0.53, "Si": 0.337, "Ca": 0.044, "Al": 0.034, "Na": 0.016,
                     "Fe": 0.014, "K": 0.013, "C": 0.001}, 2.3)
ZINC = Material({"Zn": 1.0}, 7.14)
OSMIUM = Material({"Os": 1.0}, 22.59)
THERMAL = Source("neutron", 0.0253)


@pytest.mark.parametrize("material", [STEEL, IRON, LEAD, CONCRETE, ZINC, OSMIUM],
                         ids=["steel", "iron", "lead", "concrete", "zinc", "osmium"])
def test_thermal_neutrons_make_capture_gammas(material):
    r = f([Layer(10.0, material)], THERMAL, "AP")
    assert r.secondary_photon_dose > 0.0
    assert r.total_dose == r.neutron_dose + r.secondary_photon_dose


def test_thermal_capture_gammas_behind_steel_outweigh_the_neutrons():
    # Thermal neutrons are removed within a few centimetres of steel while the
    # 7.6 MeV capture photons of iron pass: behind 10 cm the secondary photons
    # carry most of the dose.
    r = f([Layer(1.0, STEEL)] * 10, THERMAL, "AP")
    assert r.secondary_photon_dose > r.neutron_dose


def test_iron_capture_goes_as_one_over_v():
    # A film of Fe56 far from the source barely attenuates the neutrons, so its
    # photon dose follows the production cross section: 1/v below the first
    # resonance (1.15 keV), sqrt(10) less for ten times the energy.
    film = [Layer(50.0), Layer(0.001, Material({"Fe56": 1.0}, 7.874))]
    slow = f(film, Source("neutron", 0.0253), "AP").secondary_photon_dose
    faster = f(film, Source("neutron", 0.253), "AP").secondary_photon_dose
    assert slow / faster == pytest.approx(math.sqrt(10.0), rel=0.01)


@pytest.mark.parametrize("nuclide, density", [("Zn64", 7.14), ("V50", 6.11)])
def test_capture_photons_given_as_reaction_products_go_as_one_over_v(nuclide, density):
    # These evaluations give their capture photons as reaction products, each
    # photon a share of the capture yield; below the first resonance the
    # capture cross section, and with it every photon's production, is 1/v.
    film = [Layer(50.0), Layer(0.001, Material({nuclide: 1.0}, density))]
    slow = f(film, Source("neutron", 0.0253), "AP").secondary_photon_dose
    faster = f(film, Source("neutron", 0.253), "AP").secondary_photon_dose
    assert slow > 0.0
    assert slow / faster == pytest.approx(math.sqrt(10.0), rel=0.01)
