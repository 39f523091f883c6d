// Module initialisation: the twelve classes, then the functions, registered in
// their fixed order on the one module object of the process.
#include <Python.h>

#include "python/errors.h"
#include "python/registry.h"
#include "python/py_types.h"
#include "python/ref.h"

namespace tolvane::py {
namespace {

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "tolvane_core",
    "",       // empty module docstring
    0,        // no per-module state
    nullptr, nullptr, nullptr, nullptr, nullptr,
};

PyObject* the_module = nullptr;

bool add_class(PyObject* module, const ClassEntry& entry) {
    if (!entry.init()) return false;
    return PyModule_AddObjectRef(module, entry.name, reinterpret_cast<PyObject*>(entry.type)) == 0;
}

PyObject* create_module() {
    if (PyInterpreterState_Get() != PyInterpreterState_Main()) {
        PyErr_SetString(PyExc_ImportError,
                        "tolvane_core does not support sub-interpreters; import it in the main "
                        "interpreter only");
        return nullptr;
    }
    if (the_module != nullptr) return Py_NewRef(the_module);

    Ref module(PyModule_Create(&module_def));
    if (!module) return nullptr;
    for (const ClassEntry& entry : class_registry()) {
        if (!add_class(module.get(), entry)) return nullptr;
    }
    if (PyModule_AddFunctions(module.get(), module_functions()) < 0) return nullptr;
    the_module = Py_NewRef(module.get());
    return module.release();
}

}  // namespace
}  // namespace tolvane::py

PyMODINIT_FUNC PyInit_tolvane_core() {
    return tolvane::py::guard([] { return tolvane::py::create_module(); });
}
