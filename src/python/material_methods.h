// Material methods that resolve compositions against the nuclear data
// (nuclide_mass_fractions and the two mixing rules).
#pragma once

#include <Python.h>

namespace tolvane::py {

// Null-terminated method table of the Material class.
PyMethodDef* material_methods();

}  // namespace tolvane::py
