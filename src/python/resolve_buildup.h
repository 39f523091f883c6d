// The `buildup` argument of the calculation functions that accept a model, a
// Monte Carlo result or an interpolated value.
#pragma once

#include <Python.h>

#include <optional>
#include <string>

#include "core/buildup.h"

namespace tolvane::py {

// Turns `obj` (null when the argument was not given) into a model for the
// quantity `key` ("flux-neutron", "dose-AP-photon", ...):
//   absent or None        -> the none model
//   BuildupModel          -> a copy of its value
//   InterpolationResult   -> constant(value)
//   BuildupResult         -> constant(float(buildup[key])); a missing key
//                            raises ValueError listing the available keys
//   anything else         -> TypeError
// On failure the exception is set and nullopt returned. Must run inside guard().
std::optional<tolvane::BuildupModel> resolve_buildup(PyObject* obj, const std::string& key);

}  // namespace tolvane::py
