"""auto_energy_bounds: default energy edges of a weight-window plan."""

import inspect
import math

import pytest

from tolvane_core import Source, auto_energy_bounds

NAN = math.nan


@pytest.mark.parametrize(
    "particle, energy, target, expected",
    [
        ("neutron", 1.4e7, "neutron", [1e-5, 1.4e7 * 1.1]),
        ("neutron", 1.4e7, "photon", [1000.0, 1.4e7 * 1.1]),
        ("neutron", 1e6, "neutron", [1e-5, 1e7]),
        ("neutron", 1e6, "photon", [1000.0, 1e7]),  # neutron source: photons up to at least 10 MeV
        ("photon", 1e6, "photon", [1000.0, 1e6 * 1.1]),
        ("photon", 1e6, "neutron", [1e-5, 1e7]),
        ("photon", 2e7, "neutron", [1e-5, 2e7 * 1.1]),
        ("photon", [(5e5, 1.0), (2e6, 0.1), (1e6, 1.0)], "photon", [1000.0, 2e6 * 1.1]),
        ("photon", [(NAN, 1.0), (3e5, 1.0)], "photon", [1000.0, 3e5 * 1.1]),
        ("photon", [], "photon", [1000.0, 0.0]),
        ("neutron", [], "neutron", [1e-5, 1e7]),
        ("neutron", NAN, "photon", [1000.0, 1e7]),
        ("neutron", NAN, "neutron", [1e-5, 1e7]),
    ],
)
def test_bounds(particle, energy, target, expected):
    bounds = auto_energy_bounds(Source(particle, energy), target)
    assert type(bounds) is list and [type(b) for b in bounds] == [float, float]
    assert bounds == expected


def test_photon_source_with_nan_energy_keeps_nan_upper_edge():
    lower, upper = auto_energy_bounds(Source("photon", NAN), "photon")
    assert lower == 1000.0 and math.isnan(upper)


def test_keywords_signature_and_docstring():
    s = Source("neutron", 1.4e7)
    assert auto_energy_bounds(target_particle="neutron", source=s) == auto_energy_bounds(s, "neutron")
    assert str(inspect.signature(auto_energy_bounds)) == "(source, target_particle)"
    assert auto_energy_bounds.__doc__ == "Auto energy bounds \u2014 see `tolvane/ww-plan.md \u00a73`."


@pytest.mark.parametrize(
    "call, kind, text",
    [
        (lambda: auto_energy_bounds("neutron", "neutron"), TypeError,
         "argument 'source': 'str' object cannot be converted to 'Source'"),
        # The source is converted before the target particle is looked at.
        (lambda: auto_energy_bounds(None, "gamma"), TypeError,
         "argument 'source': 'NoneType' object cannot be converted to 'Source'"),
        (lambda: auto_energy_bounds(Source("photon", 1e6)), TypeError,
         "auto_energy_bounds() missing 1 required positional argument: 'target_particle'"),
        (lambda: auto_energy_bounds(), TypeError,
         "auto_energy_bounds() missing 2 required positional arguments: 'source' and 'target_particle'"),
        (lambda: auto_energy_bounds(Source("photon", 1e6), "photon", 1), TypeError,
         "auto_energy_bounds() takes 2 positional arguments but 3 were given"),
        (lambda: auto_energy_bounds(Source("photon", 1e6), particle="photon"), TypeError,
         "auto_energy_bounds() got an unexpected keyword argument 'particle'"),
    ],
)
def test_argument_errors(call, kind, text):
    with pytest.raises(kind) as info:
        call()
    assert str(info.value) == text
