// SecondaryGammaResult: the immutable neutron and secondary-photon doses of
// one coupled calculation.
#include "core/format.h"
#include "python/args.h"
#include "python/convert.h"
#include "python/errors.h"
#include "python/py_plan_types.h"

namespace tolvane::py {

PyTypeObject SecondaryGammaResultType = {PyVarObject_HEAD_INIT(nullptr, 0)};

PyObject* new_secondary_gamma_result(SecondaryGammaResult record) {
    return box(&SecondaryGammaResultType, std::move(record));
}

namespace {

const SecondaryGammaResult& rec(PyObject* self) { return unbox<SecondaryGammaResult>(self); }

PyObject* get_neutron_dose(PyObject* self, void*) { return PyFloat_FromDouble(rec(self).neutron_dose); }
PyObject* get_secondary_photon_dose(PyObject* self, void*) {
    return PyFloat_FromDouble(rec(self).secondary_photon_dose);
}
PyObject* get_total_dose(PyObject* self, void*) { return PyFloat_FromDouble(rec(self).total_dose); }
PyObject* get_total_distance(PyObject* self, void*) {
    return PyFloat_FromDouble(rec(self).total_distance_cm);
}
PyObject* get_source_strength(PyObject* self, void*) {
    return PyFloat_FromDouble(rec(self).source_strength);
}

Params<1> scale_params("SecondaryGammaResult.scale", 1, "strength");

PyObject* secondary_scale(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guard([&]() -> PyObject* {
        PyObject* a[1];
        if (!match_args(scale_params, args, nargs, kwnames, a)) return nullptr;
        auto strength = double_arg(a[0], "strength");
        if (!strength) return nullptr;
        auto scaled = scale_result(rec(self), *strength);
        if (!scaled) return raise_calc_error(scaled.error());
        return new_secondary_gamma_result(std::move(*scaled));
    });
}

PyObject* secondary_repr(PyObject* self) {
    return guard([&]() -> PyObject* { return to_pystr(secondary_gamma_repr(rec(self))); });
}

PyGetSetDef secondary_getset[] = {
    {"neutron_dose", get_neutron_dose, nullptr,
     "Direct (uncollided) neutron dose at the detector. Per source particle\n"
     "when `source_strength == 1.0`.",
     nullptr},
    {"secondary_photon_dose", get_secondary_photon_dose, nullptr,
     "Secondary gamma dose at the detector. Per source particle when\n"
     "`source_strength == 1.0`.",
     nullptr},
    {"total_dose", get_total_dose, nullptr,
     "Total dose: neutron + secondary gamma. Per source particle when\n"
     "`source_strength == 1.0`.",
     nullptr},
    {"total_distance_cm", get_total_distance, nullptr,
     "Total distance from source to detector (cm).", nullptr},
    {"source_strength", get_source_strength, nullptr,
     "Source strength baked into the dose fields. 1.0 means per source\n"
     "particle (unscaled).",
     nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyMethodDef secondary_methods[] = {
    {"scale", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(secondary_scale)),
     METH_FASTCALL | METH_KEYWORDS,
     "scale($self, strength)\n--\n\n"
     "Scale the per-source-particle doses by an absolute source strength.\n"
     "Returns a new SecondaryGammaResult; calling `.scale()` again replaces\n"
     "the previous strength rather than compounding."},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

bool init_secondary_gamma_result_type() {
    SecondaryGammaResultType.tp_repr = secondary_repr;
    SecondaryGammaResultType.tp_getset = secondary_getset;
    SecondaryGammaResultType.tp_methods = secondary_methods;
    return ready_type(SecondaryGammaResultType, "tolvane_core.SecondaryGammaResult",
                      sizeof(SecondaryGammaResultObject),
                      "Result of a coupled neutron \xE2\x86\x92 gamma dose calculation.",
                      boxed_dealloc<SecondaryGammaResult>);
}

}  // namespace tolvane::py
