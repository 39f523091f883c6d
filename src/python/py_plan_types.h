// Python classes of the weight-window side (Quantity, WeightWindowPlan,
// GridDiagnostics) and of the secondary-gamma result, with the conversions the
// planning functions share.
#pragma once

#include <Python.h>

#include <optional>
#include <string_view>

#include "core/mesh_diagnostics.h"
#include "core/particle.h"
#include "core/plan_result.h"
#include "core/quantity.h"
#include "core/secondary_gamma_result.h"
#include "python/py_types.h"

namespace tolvane::py {

using QuantityObject = Boxed<tolvane::Quantity>;
using WeightWindowPlanObject = Boxed<tolvane::WeightWindowPlan>;
using GridDiagnosticsObject = Boxed<tolvane::GridDiagnostics>;
using SecondaryGammaResultObject = Boxed<tolvane::SecondaryGammaResult>;

extern PyTypeObject QuantityType;
extern PyTypeObject WeightWindowPlanType;
extern PyTypeObject GridDiagnosticsType;
extern PyTypeObject SecondaryGammaResultType;

bool init_secondary_gamma_result_type();
bool init_quantity_type();
bool init_weight_window_plan_type();
bool init_grid_diagnostics_type();

// New Python objects owning the given records (new reference, or null with an
// exception set).
PyObject* new_secondary_gamma_result(SecondaryGammaResult record);
PyObject* new_weight_window_plan(WeightWindowPlan plan);
PyObject* new_grid_diagnostics(GridDiagnostics diagnostics);

// A Quantity argument's value; failures carry the "argument 'name': " prefix.
std::optional<Quantity> convert_quantity(PyObject* obj, const char* name);

// The text of a target_particle argument, exactly "neutron" or "photon";
// anything else raises ValueError "target_particle must be ...". A function
// with further arguments after target_particle reads the str with str_arg
// first and parses it only once every argument has been converted.
std::optional<Particle> parse_target_particle(std::string_view text);

// str_arg then parse_target_particle, for a target_particle that is the last
// argument to convert.
std::optional<Particle> convert_target_particle(PyObject* obj, const char* name);

}  // namespace tolvane::py
