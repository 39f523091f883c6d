// The module-level functions (METH_FASTCALL | METH_KEYWORDS entry points) and
// their docstrings.
#pragma once

#include <Python.h>

namespace tolvane::py {

using FastFunction = PyObject* (*)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);

// Weight-window helpers without transport (py_mesh_functions.cpp).
PyObject* py_auto_energy_bounds(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);
extern const char kAutoEnergyBoundsDoc[];
PyObject* py_grid_diagnostics(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);
extern const char kGridDiagnosticsDoc[];

}  // namespace tolvane::py
