// Quantity: the tallied response (flux, dose or secondary-photon dose) that
// drives a weight-window map; built only through its static methods.
#include <string>

#include "python/args.h"
#include "python/convert.h"
#include "python/errors.h"
#include "python/py_plan_types.h"
#include "python/ref.h"

namespace tolvane::py {

PyTypeObject QuantityType = {PyVarObject_HEAD_INIT(nullptr, 0)};

namespace {

constexpr const char* kQuantityDoc =
    "The tally quantity driving the WW map.\n"
    "\n"
    "Construct via classmethods: `Quantity.flux()`, `Quantity.dose(\"AP\")`,\n"
    "`Quantity.secondary_photon_dose(\"AP\")`.";

PyObject* new_quantity(Quantity q) { return box(&QuantityType, std::move(q)); }

PyObject* quantity_flux(PyObject*, PyObject*) {
    return guard([&]() -> PyObject* { return new_quantity(Quantity::flux()); });
}

Params<1> dose_params("Quantity.dose", 1, "geometry");
Params<1> secondary_params("Quantity.secondary_photon_dose", 1, "geometry");

// Reads the one geometry argument; the name is kept unvalidated and unchanged.
template <class Make>
PyObject* quantity_with_geometry(ParamsBase& params, PyObject* const* args, Py_ssize_t nargs,
                                 PyObject* kwnames, Make make) {
    return guard([&]() -> PyObject* {
        PyObject* a[1];
        if (!match_args(params, args, nargs, kwnames, a)) return nullptr;
        Py_ssize_t size = 0;
        const char* text = str_arg(a[0], "geometry", &size);
        if (text == nullptr) return nullptr;
        return new_quantity(make(std::string(text, static_cast<size_t>(size))));
    });
}

PyObject* quantity_dose(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return quantity_with_geometry(dose_params, args, nargs, kwnames, Quantity::dose);
}

PyObject* quantity_secondary_photon_dose(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                         PyObject* kwnames) {
    return quantity_with_geometry(secondary_params, args, nargs, kwnames,
                                  Quantity::secondary_photon_dose);
}

PyObject* quantity_repr(PyObject* self) {
    return guard([&]() -> PyObject* { return to_pystr(tolvane::quantity_repr(unbox<Quantity>(self))); });
}

#define STATIC_FASTCALL_KW(fn) reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(fn)), \
                               METH_STATIC | METH_FASTCALL | METH_KEYWORDS

PyMethodDef quantity_methods[] = {
    {"flux", quantity_flux, METH_STATIC | METH_NOARGS, "flux()\n--\n\n"},
    {"dose", STATIC_FASTCALL_KW(quantity_dose), "dose(geometry)\n--\n\n"},
    {"secondary_photon_dose", STATIC_FASTCALL_KW(quantity_secondary_photon_dose),
     "secondary_photon_dose(geometry)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

#undef STATIC_FASTCALL_KW

}  // namespace

std::optional<Quantity> convert_quantity(PyObject* obj, const char* name) {
    if (!PyObject_TypeCheck(obj, &QuantityType)) {
        raise_cannot_convert(name, obj, "Quantity");
        return std::nullopt;
    }
    return unbox<Quantity>(obj);
}

std::optional<Particle> parse_target_particle(std::string_view text) {
    auto particle = parse_particle(text);
    if (!particle) {
        Ref msg(to_pystr(target_particle_message(text)));
        if (msg) PyErr_SetObject(PyExc_ValueError, msg.get());
    }
    return particle;
}

std::optional<Particle> convert_target_particle(PyObject* obj, const char* name) {
    Py_ssize_t size = 0;
    const char* text = str_arg(obj, name, &size);
    if (text == nullptr) return std::nullopt;
    return parse_target_particle(std::string_view(text, static_cast<size_t>(size)));
}

bool init_quantity_type() {
    QuantityType.tp_repr = quantity_repr;
    QuantityType.tp_methods = quantity_methods;
    return ready_type(QuantityType, "tolvane_core.Quantity", sizeof(QuantityObject), kQuantityDoc,
                      boxed_dealloc<Quantity>);
}

}  // namespace tolvane::py
