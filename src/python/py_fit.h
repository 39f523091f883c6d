// BuildupFit: a fit of build-up factors over a set of Monte Carlo points,
// queried at new configurations.
#pragma once

#include <Python.h>

namespace tolvane::py {

extern PyTypeObject BuildupFitType;

bool init_buildup_fit_type();

}  // namespace tolvane::py
