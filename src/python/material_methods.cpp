#include "python/material_methods.h"

#include <optional>
#include <utility>

#include "core/material.h"
#include "python/args.h"
#include "python/convert.h"
#include "python/errors.h"
#include "python/py_types.h"
#include "python/ref.h"

namespace tolvane::py {

namespace {

PyObject* nuclide_mass_fractions_method(PyObject* self, PyObject*) {
    return guard([&]() -> PyObject* {
        auto fractions = nuclide_mass_fractions(unbox<Material>(self));
        if (!fractions) return raise_calc_error(fractions.error());
        Ref dict(PyDict_New());
        if (!dict) return nullptr;
        for (const NuclideFraction& f : *fractions) {
            Ref key(to_pystr(f.nuclide));
            Ref value(PyFloat_FromDouble(f.mass_fraction));
            if (!key || !value || PyDict_SetItem(dict.get(), key.get(), value.get()) < 0) {
                return nullptr;
            }
        }
        return dict.release();
    });
}

// The four arguments of both mixing rules, converted in order.
struct MixArgs {
    const Material* mat_a;
    double frac_a;
    const Material* mat_b;
    double frac_b;
};

const Material* material_arg(PyObject* obj, const char* name) {
    if (!PyObject_TypeCheck(obj, &MaterialType)) {
        raise_cannot_convert(name, obj, "Material");
        return nullptr;
    }
    return &unbox<Material>(obj);
}

std::optional<MixArgs> mix_args(ParamsBase& params, PyObject* const* args, Py_ssize_t nargs,
                                PyObject* kwnames) {
    PyObject* a[4];
    if (!match_args(params, args, nargs, kwnames, a)) return std::nullopt;
    MixArgs out{};
    if (!(out.mat_a = material_arg(a[0], "mat_a"))) return std::nullopt;
    auto frac_a = double_arg(a[1], "frac_a");
    if (!frac_a) return std::nullopt;
    if (!(out.mat_b = material_arg(a[2], "mat_b"))) return std::nullopt;
    auto frac_b = double_arg(a[3], "frac_b");
    if (!frac_b) return std::nullopt;
    out.frac_a = *frac_a;
    out.frac_b = *frac_b;
    return out;
}

using MixRule = Result<Material> (*)(const Material&, double, const Material&, double);

PyObject* mix(ParamsBase& params, MixRule rule, PyObject* const* args, Py_ssize_t nargs,
              PyObject* kwnames) {
    return guard([&]() -> PyObject* {
        auto m = mix_args(params, args, nargs, kwnames);
        if (!m) return nullptr;
        auto mixed = rule(*m->mat_a, m->frac_a, *m->mat_b, m->frac_b);
        if (!mixed) return raise_calc_error(mixed.error());
        return box(&MaterialType, std::move(*mixed));
    });
}

Params<4> volume_mix_params("Material.volume_mix", 4, "mat_a", "frac_a", "mat_b", "frac_b");
Params<4> mass_mix_params("Material.mass_mix", 4, "mat_a", "frac_a", "mat_b", "frac_b");

PyObject* volume_mix_method(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return mix(volume_mix_params, &volume_mix, args, nargs, kwnames);
}

PyObject* mass_mix_method(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return mix(mass_mix_params, &mass_mix, args, nargs, kwnames);
}

template <class F>
PyCFunction as_cfunction(F f) {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

PyMethodDef kMethods[] = {
    {"nuclide_mass_fractions", nuclide_mass_fractions_method, METH_NOARGS,
     "nuclide_mass_fractions($self)\n--\n\n"
     "Get the resolved nuclide-level mass fractions as a dict.\n"
     "\n"
     "All composition entries (elements, nuclides, formulas) are expanded\n"
     "to individual nuclides with normalized mass fractions summing to 1.0."},
    {"volume_mix", as_cfunction(volume_mix_method), METH_FASTCALL | METH_KEYWORDS | METH_STATIC,
     "volume_mix(mat_a, frac_a, mat_b, frac_b)\n--\n\n"
     "Mix two materials by volume fraction.\n"
     "\n"
     "Returns a new Material with density and composition computed from the\n"
     "volume-weighted combination. Fractions are normalised if they don't sum to 1.\n"
     "\n"
     "Args:\n"
     "    mat_a: First material.\n"
     "    frac_a: Volume fraction of first material.\n"
     "    mat_b: Second material.\n"
     "    frac_b: Volume fraction of second material.\n"
     "\n"
     "Returns:\n"
     "    New Material with combined composition and volume-averaged density."},
    {"mass_mix", as_cfunction(mass_mix_method), METH_FASTCALL | METH_KEYWORDS | METH_STATIC,
     "mass_mix(mat_a, frac_a, mat_b, frac_b)\n--\n\n"
     "Mix two materials by mass fraction.\n"
     "\n"
     "Density is computed with the volume-additive rule\n"
     "(1 / rho_mix = w_a / rho_a + w_b / rho_b), matching how dense additives\n"
     "combine with a lower-density matrix when each component retains its\n"
     "bulk density. Fractions are normalised if they don't sum to 1.\n"
     "\n"
     "Args:\n"
     "    mat_a: First material.\n"
     "    frac_a: Mass fraction of first material.\n"
     "    mat_b: Second material.\n"
     "    frac_b: Mass fraction of second material.\n"
     "\n"
     "Returns:\n"
     "    New Material with combined composition and volume-additive density."},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

PyMethodDef* material_methods() { return kMethods; }

}  // namespace tolvane::py
