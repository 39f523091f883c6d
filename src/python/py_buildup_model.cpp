// BuildupModel: no constructor; values come from the five static methods and
// are immutable.
#include "python/py_buildup_model.h"

#include <utility>
#include <vector>

#include "python/args.h"
#include "python/convert.h"
#include "python/errors.h"
#include "python/py_types.h"
#include "python/ref.h"

namespace tolvane::py {

PyTypeObject BuildupModelType = {PyVarObject_HEAD_INIT(nullptr, 0)};

using BuildupModelObject = Boxed<tolvane::BuildupModel>;

bool is_buildup_model(PyObject* obj) { return PyObject_TypeCheck(obj, &BuildupModelType); }

const tolvane::BuildupModel& buildup_model_value(PyObject* obj) {
    return unbox<tolvane::BuildupModel>(obj);
}

PyObject* new_buildup_model(tolvane::BuildupModel model) {
    return box(&BuildupModelType, std::move(model));
}

std::optional<tolvane::BuildupModel> convert_buildup_model_arg(PyObject* obj, const char* name) {
    if (obj == nullptr || obj == Py_None) return tolvane::BuildupModel::none();
    if (!is_buildup_model(obj)) {
        raise_cannot_convert(name, obj, "BuildupModel");
        return std::nullopt;
    }
    return buildup_model_value(obj);
}

namespace {

PyObject* model_none(PyObject*, PyObject*) {
    return guard([] { return new_buildup_model(tolvane::BuildupModel::none()); });
}

Params<1> linear_params("BuildupModel.linear", 1, "a");

PyObject* model_linear(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guard([&]() -> PyObject* {
        PyObject* a[1];
        if (!match_args(linear_params, args, nargs, kwnames, a)) return nullptr;
        auto slope = double_arg(a[0], "a");
        if (!slope) return nullptr;
        return new_buildup_model(tolvane::BuildupModel::linear(*slope));
    });
}

Params<1> polynomial_params("BuildupModel.polynomial", 1, "coeffs");

PyObject* model_polynomial(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                           PyObject* kwnames) {
    return guard([&]() -> PyObject* {
        PyObject* a[1];
        if (!match_args(polynomial_params, args, nargs, kwnames, a)) return nullptr;
        auto coeffs = float_sequence_arg(a[0], "coeffs");
        if (!coeffs) return nullptr;
        return new_buildup_model(tolvane::BuildupModel::polynomial(std::move(*coeffs)));
    });
}

Params<3> taylor_params("BuildupModel.taylor", 3, "a", "alpha1", "alpha2");

PyObject* model_taylor(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guard([&]() -> PyObject* {
        PyObject* a[3];
        if (!match_args(taylor_params, args, nargs, kwnames, a)) return nullptr;
        auto big_a = double_arg(a[0], "a");
        if (!big_a) return nullptr;
        auto alpha1 = double_arg(a[1], "alpha1");
        if (!alpha1) return nullptr;
        auto alpha2 = double_arg(a[2], "alpha2");
        if (!alpha2) return nullptr;
        return new_buildup_model(tolvane::BuildupModel::taylor(*big_a, *alpha1, *alpha2));
    });
}

Params<1> constant_params("BuildupModel.constant", 1, "value");

PyObject* model_constant(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                         PyObject* kwnames) {
    return guard([&]() -> PyObject* {
        PyObject* a[1];
        if (!match_args(constant_params, args, nargs, kwnames, a)) return nullptr;
        auto value = double_arg(a[0], "value");
        if (!value) return nullptr;
        return new_buildup_model(tolvane::BuildupModel::constant(*value));
    });
}

PyObject* model_repr(PyObject* self) {
    return guard([&]() -> PyObject* { return to_pystr(buildup_repr(buildup_model_value(self))); });
}

#define STATIC_FASTCALL_KW(fn) reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(fn)), \
                               METH_FASTCALL | METH_KEYWORDS | METH_STATIC

PyMethodDef model_methods[] = {
    {"none", model_none, METH_NOARGS | METH_STATIC,
     "none()\n--\n\n"
     "No build-up correction (B = 1)."},
    {"linear", STATIC_FASTCALL_KW(model_linear),
     "linear(a)\n--\n\n"
     "Linear build-up: B = 1 + a * mu_t."},
    {"polynomial", STATIC_FASTCALL_KW(model_polynomial),
     "polynomial(coeffs)\n--\n\n"
     "Polynomial build-up: B = 1 + a1*(mu_t) + a2*(mu_t)^2 + ..."},
    {"taylor", STATIC_FASTCALL_KW(model_taylor),
     "taylor(a, alpha1, alpha2)\n--\n\n"
     "Taylor build-up: B = A*exp(-alpha1*mu_t) + (1-A)*exp(-alpha2*mu_t)."},
    {"constant", STATIC_FASTCALL_KW(model_constant),
     "constant(value)\n--\n\n"
     "Constant build-up: B = value (fixed scalar, e.g. from MC-computed buildup)."},
    {nullptr, nullptr, 0, nullptr},
};

#undef STATIC_FASTCALL_KW

}  // namespace

bool init_buildup_model_type() {
    BuildupModelType.tp_repr = model_repr;
    BuildupModelType.tp_methods = model_methods;
    return ready_type(BuildupModelType, "tolvane_core.BuildupModel", sizeof(BuildupModelObject),
                      "Build-up factor model.", boxed_dealloc<tolvane::BuildupModel>);
}

}  // namespace tolvane::py
