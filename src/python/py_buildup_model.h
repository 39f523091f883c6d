// BuildupModel: the analytic build-up factor models as a Python class made by
// static factory methods.
#pragma once

#include <Python.h>

#include <optional>

#include "core/buildup.h"

namespace tolvane::py {

extern PyTypeObject BuildupModelType;

bool is_buildup_model(PyObject* obj);
// The model held by an object that passed is_buildup_model.
const tolvane::BuildupModel& buildup_model_value(PyObject* obj);
// A new BuildupModel object (new reference, or null with an exception set).
PyObject* new_buildup_model(tolvane::BuildupModel model);

// The `buildup` argument of the functions that accept only None or a model:
// absent or None gives the none model, a BuildupModel a copy of its value;
// anything else raises "argument '{name}': '{type}' object cannot be converted
// to 'BuildupModel'" and returns nullopt.
std::optional<tolvane::BuildupModel> convert_buildup_model_arg(PyObject* obj, const char* name);

bool init_buildup_model_type();

}  // namespace tolvane::py
