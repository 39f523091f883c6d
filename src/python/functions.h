// The module-level functions (METH_FASTCALL | METH_KEYWORDS entry points) and
// their docstrings.
#pragma once

#include <Python.h>

namespace tolvane::py {

using FastFunction = PyObject* (*)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);

// Coupled neutron and secondary-photon dose (py_secondary_function.cpp).
PyObject* calculate_secondary_photon_dose(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);
extern const char kCalculateSecondaryPhotonDoseDoc[];

// Weight-window helpers without transport (py_mesh_functions.cpp).
PyObject* py_auto_energy_bounds(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);
extern const char kAutoEnergyBoundsDoc[];
PyObject* py_grid_diagnostics(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);
extern const char kGridDiagnosticsDoc[];

// Weight-window planning through the importance function (py_mesh_planning.cpp).
PyObject* py_build_radial_grid(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);
extern const char kBuildRadialGridDoc[];
PyObject* py_importance_at(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);
extern const char kImportanceAtDoc[];
PyObject* py_build_weight_windows_maybe(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);
extern const char kBuildWeightWindowsMaybeDoc[];

}  // namespace tolvane::py
