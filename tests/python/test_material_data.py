import inspect
import math

import pytest

from tolvane_core import Material

INVALID = "invalid composition: fractions must be > 0"


def close_dicts(a, b, rel=1e-12, abs_=1e-15):
    assert a.keys() == b.keys()
    for k in a:
        assert a[k] == pytest.approx(b[k], rel=rel, abs=abs_), k


def test_iron_resolves_to_its_natural_isotopes():
    f = Material({"Fe": 1.0}, 7.874).nuclide_mass_fractions()
    assert set(f) == {"Fe54", "Fe56", "Fe57", "Fe58"}
    assert sum(f.values()) == pytest.approx(1.0, abs=1e-15)
    assert f["Fe56"] == pytest.approx(0.9175 * 55.9349 / 55.845, abs=2e-4)


def test_water_by_formula_by_atoms_and_by_nuclides():
    formula = Material({"H2O": 1.0}, 1.0).nuclide_mass_fractions()
    assert set(formula) == {"H1", "H2", "O16", "O17", "O18"}
    assert formula["H1"] + formula["H2"] == pytest.approx(0.11190, abs=5e-5)
    close_dicts(Material({"H": 2, "O": 1}, 1.0, "atom").nuclide_mass_fractions(), formula)
    close_dicts(Material({"HOH": 1.0}, 1.0).nuclide_mass_fractions(), formula)


def test_repeated_nuclides_add_and_fractions_are_normalised():
    iron = Material({"Fe": 1.0}, 7.874).nuclide_mass_fractions()
    f = Material({"Fe": 0.5, "Fe56": 0.5}, 7.874).nuclide_mass_fractions()
    assert f["Fe56"] == pytest.approx(0.5 * iron["Fe56"] + 0.5, abs=1e-15)
    close_dicts(
        Material({"Fe": 2, "C": 2}, 7.8).nuclide_mass_fractions(),
        Material({"Fe": 0.5, "C": 0.5}, 7.8).nuclide_mass_fractions(),
    )
    assert set(Material({"CO": 1}, 1).nuclide_mass_fractions()) == {"C12", "C13", "O16", "O17", "O18"}
    assert set(Material({"Co": 1}, 1).nuclide_mass_fractions()) == {"Co59"}


@pytest.mark.parametrize(
    "composition, fraction, text",
    [
        ({"Fe": 1.0}, "volume", INVALID),
        ({"Xx": 1.0}, "Mass", INVALID),
        ({"D2O": 1.0}, "mass", "unknown element: D"),
        ({"Xx": 1.0}, "mass", "unknown element: Xx"),
        ({"Tc": 1.0}, "mass", "unknown element: Tc"),
        ({"TcO2": 1.0}, "atom", "unknown element: Tc"),
        ({"H0": 1.0}, "mass", INVALID),
        ({"h2o": 1.0}, "mass",
         "failed to parse chemical formula: unexpected character 'h' at position 0 in 'h2o'"),
        ({"H2 O": 1.0}, "mass",
         "failed to parse chemical formula: unexpected character ' ' at position 2 in 'H2 O'"),
        ({"CuSO4·5H2O": 1.0}, "mass",
         "failed to parse chemical formula: unexpected character '·' at position 5 in 'CuSO4·5H2O'"),
        ({"H2.5.1O": 1.0}, "mass",
         "failed to parse chemical formula: invalid number '2.5.1' in 'H2.5.1O'"),
        ({"": 1.0}, "mass", "failed to parse chemical formula: empty formula: ''"),
        ({"Fe": 1.0, "h2o": 1.0, "Xx": 1.0}, "mass",
         "failed to parse chemical formula: unexpected character 'h' at position 0 in 'h2o'"),
    ],
)
def test_resolution_errors(composition, fraction, text):
    m = Material(composition, 1.0, fraction)   # constructs: keys are read only when resolving
    with pytest.raises(ValueError) as info:
        m.nuclide_mass_fractions()
    assert str(info.value) == text


@pytest.mark.parametrize("mix", [Material.volume_mix, Material.mass_mix])
def test_mixing_refusals(mix):
    good = Material({"Fe": 1.0}, 7.874)
    for fa, fb in [(-0.1, 1.1), (1.0, -1e-9), (0, 0), (math.nan, 1.0), (math.inf, 1.0)]:
        with pytest.raises(ValueError) as info:
            mix(good, fa, good, fb)
        assert str(info.value) == INVALID
    # Resolution errors: mat_a first, then mat_b.
    with pytest.raises(ValueError, match="^unknown element: Xx$"):
        mix(Material({"Xx": 1}, 1), 1, Material({"h2o": 1}, 1), 1)
    with pytest.raises(ValueError, match="^failed to parse chemical formula: "):
        mix(good, 1, Material({"h2o": 1}, 1), 1)


def test_mixing_densities():
    a = Material({"Fe": 1.0}, 1.0)
    b = Material({"C": 1.0}, 3.0)
    assert Material.volume_mix(a, 1, b, 1).density == 2.0
    assert Material.mass_mix(a, 1, b, 1).density == pytest.approx(1 / (0.5 / 1 + 0.5 / 3), rel=1e-15)
    iron, water = Material({"Fe": 1.0}, 7.874), Material({"H2O": 1.0}, 1.0)
    assert Material.volume_mix(iron, 0.25, water, 0.75).density == pytest.approx(2.7185, rel=1e-15)


def test_mixing_shares_by_volume_and_by_mass():
    a = Material({"Fe": 1.0}, 1.0)
    b = Material({"C": 1.0}, 3.0)
    fa, fb = a.nuclide_mass_fractions(), b.nuclide_mass_fractions()
    expected = {**{k: 0.25 * v for k, v in fa.items()}, **{k: 0.75 * v for k, v in fb.items()}}
    by_volume = Material.volume_mix(a, 1, b, 1)   # 0.5 g and 1.5 g per cm³
    assert by_volume.fraction == "mass"
    close_dicts(by_volume.composition, expected)
    close_dicts(by_volume.nuclide_mass_fractions(), expected)
    close_dicts(Material.mass_mix(a, 1, b, 3).composition, expected)


@pytest.mark.parametrize("mix", [Material.volume_mix, Material.mass_mix])
def test_mixing_normalises_and_self_mix_is_identity(mix):
    a = Material({"H": 2, "O": 1}, 1.0, "atom")
    b = Material({"Pb": 1.0}, 11.35)
    twice, half = mix(a, 2, b, 2), mix(a, 0.5, b, 0.5)
    assert twice.density == half.density
    assert twice.composition == half.composition
    self_mix = mix(b, 0.3, b, 0.7)
    close_dicts(self_mix.composition, b.nuclide_mass_fractions())
    assert self_mix.density == pytest.approx(11.35, rel=1e-15)
    # A zero share leaves the other material alone, and the result resolves.
    other = mix(a, 0, b, 1)
    assert other.density == 11.35
    assert other.composition == b.nuclide_mass_fractions()


def test_mixing_leaves_inputs_untouched_and_accepts_keywords():
    a = Material({"Fe": 1.0}, 7.874)
    b = Material({"H2O": 1.0}, 1.0, "atom")
    before = (repr(a), repr(b))
    m = Material.mass_mix(mat_b=b, frac_b=0.2, mat_a=a, frac_a=0.8)
    assert (repr(a), repr(b)) == before
    assert m.composition == Material.mass_mix(a, 0.8, b, 0.2).composition
    assert a.volume_mix(a, 1, b, 1).density == Material.volume_mix(a, 1, b, 1).density
    assert repr(Material.volume_mix(a, 1, a, 1)).startswith('Material(composition=[("Fe54", ')


@pytest.mark.parametrize(
    "args, kwargs, text",
    [
        ((1, 1.0, "Fe", 1.0), {}, "argument 'mat_a': 'int' object cannot be converted to 'Material'"),
        (("A", "x", "B", 1.0), {}, "argument 'frac_a': must be real number, not str"),
        (("A", 1.0, None, 1.0), {}, "argument 'mat_b': 'NoneType' object cannot be converted to 'Material'"),
        (("A", 1.0, "B", "y"), {}, "argument 'frac_b': must be real number, not str"),
        (("A", 1.0, "B"), {}, "Material.volume_mix() missing 1 required positional argument: 'frac_b'"),
        (("A", 1.0, "B", 1.0), {"frac_c": 1}, "Material.volume_mix() got an unexpected keyword argument 'frac_c'"),
    ],
)
def test_mixing_argument_errors(args, kwargs, text):
    mats = {"A": Material({"Fe": 1.0}, 7.874), "B": Material({"C": 1.0}, 2.2)}
    args = tuple(mats.get(x, x) if isinstance(x, str) else x for x in args)
    with pytest.raises(TypeError) as info:
        Material.volume_mix(*args, **kwargs)
    assert str(info.value) == text


def test_method_docstrings_and_signatures():
    assert str(inspect.signature(Material.volume_mix)) == "(mat_a, frac_a, mat_b, frac_b)"
    assert str(inspect.signature(Material.mass_mix)) == "(mat_a, frac_a, mat_b, frac_b)"
    assert str(inspect.signature(Material({"Fe": 1}, 1).nuclide_mass_fractions)) == "()"
    doc = Material.nuclide_mass_fractions.__doc__.splitlines()
    assert doc[0] == "Get the resolved nuclide-level mass fractions as a dict."
    assert doc[-1] == "to individual nuclides with normalized mass fractions summing to 1.0."
    vdoc = Material.volume_mix.__doc__.splitlines()
    assert vdoc[0] == "Mix two materials by volume fraction."
    assert "    frac_b: Volume fraction of second material." in vdoc
    assert vdoc[-1] == "    New Material with combined composition and volume-averaged density."
    mdoc = Material.mass_mix.__doc__.splitlines()
    assert "(1 / rho_mix = w_a / rho_a + w_b / rho_b), matching how dense additives" in mdoc
    assert mdoc[-1] == "    New Material with combined composition and volume-additive density."
