// CalcResult: the immutable record of one flux or dose calculation.
#include <string>

#include "core/format.h"
#include "python/args.h"
#include "python/convert.h"
#include "python/errors.h"
#include "python/py_types.h"

namespace tolvane::py {

PyTypeObject CalcResultType = {PyVarObject_HEAD_INIT(nullptr, 0)};

PyObject* new_calc_result(PointKernelResult record) {
    return box(&CalcResultType, std::move(record));
}

namespace {

const PointKernelResult& rec(PyObject* self) { return unbox<PointKernelResult>(self); }

PyObject* get_flux(PyObject* self, void*) { return PyFloat_FromDouble(rec(self).flux); }
PyObject* get_dose(PyObject* self, void*) {
    if (!rec(self).dose) Py_RETURN_NONE;
    return PyFloat_FromDouble(*rec(self).dose);
}
PyObject* get_optical_thickness(PyObject* self, void*) {
    return PyFloat_FromDouble(rec(self).optical_thickness);
}
PyObject* get_transmission(PyObject* self, void*) {
    return PyFloat_FromDouble(rec(self).transmission);
}
PyObject* get_buildup_factor(PyObject* self, void*) {
    return PyFloat_FromDouble(rec(self).buildup_factor);
}
PyObject* get_total_distance(PyObject* self, void*) {
    return PyFloat_FromDouble(rec(self).total_distance);
}
PyObject* get_source_strength(PyObject* self, void*) {
    return PyFloat_FromDouble(rec(self).source_strength);
}

Params<1> scale_params("CalcResult.scale", 1, "strength");

PyObject* calc_result_scale(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                            PyObject* kwnames) {
    return guard([&]() -> PyObject* {
        PyObject* a[1];
        if (!match_args(scale_params, args, nargs, kwnames, a)) return nullptr;
        auto strength = double_arg(a[0], "strength");
        if (!strength) return nullptr;
        auto scaled = scale_result(rec(self), *strength);
        if (!scaled) return raise_calc_error(scaled.error());
        return new_calc_result(std::move(*scaled));
    });
}

PyObject* calc_result_repr(PyObject* self) {
    return guard([&]() -> PyObject* {
        const PointKernelResult& r = rec(self);
        std::string text = "CalcResult(flux=" + fmt::exp3(r.flux);
        if (r.dose) text += ", dose=" + fmt::exp3(*r.dose);
        text += ", transmission=" + fmt::exp3(r.transmission);
        text += ", source_strength=" + fmt::exp3(r.source_strength) + ")";
        return to_pystr(text);
    });
}

PyGetSetDef calc_result_getset[] = {
    {"flux", get_flux, nullptr,
     "Flux at the outer surface (geometry \xC3\x97 transmission \xC3\x97 B). Per source\n"
     "particle when `source_strength == 1.0`; otherwise scaled by that\n"
     "strength.",
     nullptr},
    {"dose", get_dose, nullptr,
     "Dose at the outer surface (None if dose conversion was not applied).\n"
     "Per source particle when `source_strength == 1.0`; otherwise scaled\n"
     "by that strength. The unit follows the unit of the strength supplied:\n"
     "particles/sec gives Sv/s, particles/hr gives Sv/hr, particles/shot\n"
     "gives Sv/shot.",
     nullptr},
    {"optical_thickness", get_optical_thickness, nullptr,
     "Total optical thickness (sum of \xCE\xA3_r,i \xC3\x97 t_i).", nullptr},
    {"transmission_fraction", get_transmission, nullptr,
     "Transmission fraction exp(-optical_thickness).", nullptr},
    {"buildup_factor", get_buildup_factor, nullptr, "Build-up factor applied.", nullptr},
    {"total_distance_cm", get_total_distance, nullptr,
     "Total distance from source to outer surface (cm).", nullptr},
    {"source_strength", get_source_strength, nullptr,
     "Source strength baked into `flux` and `dose`. 1.0 means per source\n"
     "particle (unscaled).",
     nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyMethodDef calc_result_methods[] = {
    {"scale", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(calc_result_scale)),
     METH_FASTCALL | METH_KEYWORDS,
     "scale($self, strength)\n--\n\n"
     "Scale the per-source-particle flux and dose by an absolute source\n"
     "strength. Returns a new CalcResult; the original is unchanged. Calling\n"
     "`.scale()` again replaces the previous strength rather than compounding."},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

bool init_calc_result_type() {
    CalcResultType.tp_repr = calc_result_repr;
    CalcResultType.tp_getset = calc_result_getset;
    CalcResultType.tp_methods = calc_result_methods;
    return ready_type(CalcResultType, "tolvane_core.CalcResult", sizeof(CalcResultObject),
                      "Result of a flux or dose calculation.", boxed_dealloc<PointKernelResult>);
}

}  // namespace tolvane::py
