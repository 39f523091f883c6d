// The module-level functions (METH_FASTCALL | METH_KEYWORDS entry points) and
// their docstrings.
#pragma once

#include <Python.h>

namespace tolvane::py {

using FastFunction = PyObject* (*)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);

}  // namespace tolvane::py
