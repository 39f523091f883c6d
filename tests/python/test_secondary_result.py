"""SecondaryGammaResult: class surface, scale rules and repr."""

import inspect
import math

import pytest

import tolvane_core as tc
from tolvane_core import SecondaryGammaResult

FIELD_DOCS = {
    "neutron_dose": "Direct (uncollided) neutron dose at the detector. Per source particle\n"
                    "when `source_strength == 1.0`.",
    "secondary_photon_dose": "Secondary gamma dose at the detector. Per source particle when\n"
                             "`source_strength == 1.0`.",
    "total_dose": "Total dose: neutron + secondary gamma. Per source particle when\n`source_strength == 1.0`.",
    "total_distance_cm": "Total distance from source to detector (cm).",
    "source_strength": "Source strength baked into the dose fields. 1.0 means per source\nparticle (unscaled).",
}
DOSES = ("neutron_dose", "secondary_photon_dose", "total_dose")


def exp3(x):
    """Three decimals in exponent form without a plus sign or leading exponent zeros."""
    mantissa, exponent = f"{x:.3e}".split("e")
    return f"{mantissa}e{int(exponent)}"


def test_class_surface():
    assert SecondaryGammaResult.__doc__ == "Result of a coupled neutron \u2192 gamma dose calculation."
    with pytest.raises(TypeError):
        SecondaryGammaResult()
    for name, doc in FIELD_DOCS.items():
        assert getattr(SecondaryGammaResult, name).__doc__ == doc
    assert SecondaryGammaResult.scale.__doc__ == (
        "Scale the per-source-particle doses by an absolute source strength.\n"
        "Returns a new SecondaryGammaResult; calling `.scale()` again replaces\n"
        "the previous strength rather than compounding."
    )
    assert str(inspect.signature(SecondaryGammaResult.scale)) == "(self, /, strength)"
    public = sorted(n for n in dir(SecondaryGammaResult) if not n.startswith("_"))
    assert public == sorted([*FIELD_DOCS, "scale"])


@pytest.mark.parametrize("x, text", [(1.0, "1.000e0"), (0.00025, "2.500e-4"), (0.0, "0.000e0"),
                                     (0.0007957747154594767, "7.958e-4"), (1e10, "1.000e10")])
def test_exp3_helper_matches_documented_forms(x, text):
    assert exp3(x) == text


needs_calculation = pytest.mark.skipif(not hasattr(tc, "calculate_secondary_photon_dose"),
                                       reason="calculate_secondary_photon_dose not registered in this build")


@pytest.fixture(scope="module")
def void_result():
    # Only void layers: no secondary photons, the neutron dose alone.
    return tc.calculate_secondary_photon_dose([tc.Layer(4.0), tc.Layer(6.0)], tc.Source("neutron", 1e6), "AP")


@needs_calculation
def test_unscaled_fields(void_result):
    r = void_result
    assert type(r) is SecondaryGammaResult
    assert r.secondary_photon_dose == 0.0
    assert r.neutron_dose > 0.0 and r.total_dose == r.neutron_dose
    assert (r.total_distance_cm, r.source_strength) == (10.0, 1.0)
    assert inspect.signature(r.scale).parameters.keys() == {"strength"}


@needs_calculation
@pytest.mark.parametrize("strength", [1e10, 2.0, 0.5, 3.7e-3, 7])
def test_scale_multiplies_every_dose(void_result, strength):
    scaled = void_result.scale(strength)
    for name in DOSES:
        assert getattr(scaled, name) == getattr(void_result, name) * strength
    assert scaled.total_distance_cm == void_result.total_distance_cm
    assert scaled.source_strength == float(strength)
    assert void_result.source_strength == 1.0  # receiver unchanged


@needs_calculation
def test_second_scale_replaces_the_first(void_result):
    twice = void_result.scale(2.0).scale(strength=5.0)
    once = void_result.scale(5.0)
    for name in DOSES:
        assert getattr(twice, name) == pytest.approx(getattr(once, name), rel=1e-15)
    assert twice.source_strength == 5.0


@needs_calculation
@pytest.mark.parametrize(
    "strength, text",
    [(0.0, "invalid source strength: 0 (must be > 0)"), (-1.0, "invalid source strength: -1 (must be > 0)"),
     (-0.0, "invalid source strength: -0 (must be > 0)"), (math.nan, "invalid source strength: NaN (must be > 0)"),
     (-math.inf, "invalid source strength: -inf (must be > 0)")],
)
def test_scale_refuses_strength_not_above_zero(void_result, strength, text):
    with pytest.raises(ValueError) as info:
        void_result.scale(strength)
    assert str(info.value) == text
    assert void_result.source_strength == 1.0


@needs_calculation
@pytest.mark.parametrize(
    "call, text",
    [(lambda r: r.scale("2"), "argument 'strength': must be real number, not str"),
     (lambda r: r.scale(), "SecondaryGammaResult.scale() missing 1 required positional argument: 'strength'"),
     (lambda r: r.scale(1.0, 2.0), "SecondaryGammaResult.scale() takes 1 positional argument but 2 were given")],
)
def test_scale_argument_errors(void_result, call, text):
    with pytest.raises(TypeError) as info:
        call(void_result)
    assert str(info.value) == text


@needs_calculation
@pytest.mark.parametrize("strength", [None, 1e10, 3.3e-7])
def test_repr(void_result, strength):
    r = void_result if strength is None else void_result.scale(strength)
    assert repr(r) == (f"SecondaryGammaResult(neutron={exp3(r.neutron_dose)}, gamma={exp3(r.secondary_photon_dose)}, "
                       f"total={exp3(r.total_dose)}, source_strength={exp3(r.source_strength)})")


@needs_calculation
def test_attributes_are_read_only(void_result):
    for name in FIELD_DOCS:
        with pytest.raises(AttributeError):
            setattr(void_result, name, 1.0)
