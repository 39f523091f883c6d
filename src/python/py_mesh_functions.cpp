// Module functions of the weight-window side that need no transport
// calculation: the default energy bounds of a plan and the summary of a grid.
#include <vector>

#include "core/mesh_diagnostics.h"
#include "python/args.h"
#include "python/convert.h"
#include "python/errors.h"
#include "python/functions.h"
#include "python/py_plan_types.h"
#include "python/ref.h"

namespace tolvane::py {

const char kAutoEnergyBoundsDoc[] =
    "auto_energy_bounds(source, target_particle)\n--\n\n"
    "Auto energy bounds \xE2\x80\x94 see `tolvane/ww-plan.md \xC2\xA7" "3`.";

const char kGridDiagnosticsDoc[] =
    "grid_diagnostics(r_grid, layers)\n--\n\n"
    "Diagnostics on a grid. `r_grid` is a list of bin edges; `layers` is the\n"
    "original layer list (used to count void bins).";

namespace {

// A sequence of floats (a str is refused); failures carry the argument prefix.
std::optional<std::vector<double>> convert_floats(PyObject* obj, const char* name) {
    if (PyUnicode_Check(obj)) {
        raise_arg_error(name, "Can't extract `str` to `Vec`");
        return std::nullopt;
    }
    if (!PySequence_Check(obj)) {
        raise_cannot_convert(name, obj, "Sequence");
        return std::nullopt;
    }
    Ref seq(PySequence_Fast(obj, ""));
    if (!seq) {
        prefix_pending_error(name);
        return std::nullopt;
    }
    const Py_ssize_t n = PySequence_Fast_GET_SIZE(seq.get());
    PyObject** items = PySequence_Fast_ITEMS(seq.get());
    std::vector<double> values;
    values.reserve(static_cast<size_t>(n));
    for (Py_ssize_t i = 0; i < n; ++i) {
        auto v = double_arg(items[i], name);
        if (!v) return std::nullopt;
        values.push_back(*v);
    }
    return values;
}

Params<2> auto_energy_bounds_params("auto_energy_bounds", 2, "source", "target_particle");
Params<2> grid_diagnostics_params("grid_diagnostics", 2, "r_grid", "layers");

}  // namespace

PyObject* py_auto_energy_bounds(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guard([&]() -> PyObject* {
        PyObject* a[2];
        if (!match_args(auto_energy_bounds_params, args, nargs, kwnames, a)) return nullptr;
        auto source = convert_source(a[0], "source");
        if (!source) return nullptr;
        auto target = convert_target_particle(a[1], "target_particle");
        if (!target) return nullptr;
        const auto bounds = auto_energy_bounds(*source, *target);
        return Py_BuildValue("[dd]", bounds[0], bounds[1]);
    });
}

PyObject* py_grid_diagnostics(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guard([&]() -> PyObject* {
        PyObject* a[2];
        if (!match_args(grid_diagnostics_params, args, nargs, kwnames, a)) return nullptr;
        auto grid = convert_floats(a[0], "r_grid");
        if (!grid) return nullptr;
        auto layers = convert_layers(a[1], "layers");
        if (!layers) return nullptr;
        return new_grid_diagnostics(grid_diagnostics(*grid, *layers));
    });
}

}  // namespace tolvane::py
