// BuildupResult (a Monte Carlo build-up computation's tallies, point-kernel
// values and build-up factors, keyed by quantity string) and
// InterpolationResult (one interpolated build-up factor). Both hold references
// to Python dicts the caller may share, so both take part in cyclic GC.
#pragma once

#include <Python.h>

#include "python/ref.h"

namespace tolvane::py {

extern PyTypeObject BuildupResultType;
extern PyTypeObject InterpolationResultType;

// The four dict references are never null while the object is reachable;
// tp_clear empties them only when the collector breaks a cycle.
struct BuildupResultState {
    Ref mc;
    Ref mc_std_dev;
    Ref pk;
    Ref buildup;
    double optical_thickness = 0.0;
    double source_strength = 1.0;
};

struct InterpolationResultState {
    double value = 0.0;
    double sigma = 0.0;
    bool is_extrapolated = false;
    Ref extrapolated_axes;  // a dict
};

bool is_buildup_result(PyObject* obj);
bool is_interpolation_result(PyObject* obj);

// The state of an object that passed the matching is_* check.
BuildupResultState& buildup_result_state(PyObject* obj);
InterpolationResultState& interpolation_result_state(PyObject* obj);

// A new BuildupResult holding `state`'s references (new reference or null).
PyObject* new_buildup_result(BuildupResultState state);
// A new InterpolationResult; `axes` must be a dict (new reference or null).
PyObject* new_interpolation_result(double value, double sigma, bool is_extrapolated, Ref axes);

// Readies a type whose instances hold Python references (cyclic GC on).
bool ready_gc_type(PyTypeObject& type, const char* name, Py_ssize_t basicsize, const char* doc,
                   destructor dealloc, traverseproc traverse, inquiry clear);

// Setter helper: raises AttributeError "can't delete attribute" when `value` is
// null (a del statement) and returns true; false otherwise.
bool refuse_delete(PyObject* value);

// Per-class set-up, in registration order.
bool init_buildup_result_type();
bool init_interpolation_result_type();

}  // namespace tolvane::py
