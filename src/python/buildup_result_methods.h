// BuildupResult methods defined outside the class file: the dict form and the
// JSON file form.
#pragma once

#include <Python.h>

namespace tolvane::py {

// Method entry points (self is a BuildupResult; static ones get null).
PyObject* buildup_result_to_dict(PyObject* self, PyObject* unused);
PyObject* buildup_result_from_dict(PyObject* unused, PyObject* const* args, Py_ssize_t nargs,
                                   PyObject* kwnames);
PyObject* buildup_result_save(PyObject* unused, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames);
PyObject* buildup_result_load(PyObject* unused, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames);

// The dict form of one result (a new dict holding the result's own dicts).
PyObject* buildup_result_as_dict(PyObject* result);
// A new BuildupResult from a dict in that form; `d` must be a dict.
PyObject* buildup_result_from_plain_dict(PyObject* d);

}  // namespace tolvane::py
