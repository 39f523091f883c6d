// The nine point-kernel calculation functions. Each converts its arguments in
// signature order, runs one engine operation and wraps the outcome. The Layer
// objects are read in place (they are immutable and held for the call).
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/buildup.h"
#include "core/engine.h"
#include "python/args.h"
#include "python/calc_functions.h"
#include "python/convert.h"
#include "python/errors.h"
#include "python/py_buildup_model.h"
#include "python/py_types.h"
#include "python/resolve_buildup.h"

namespace tolvane::py {

namespace {

// The `buildup` of the Source family, resolved against the result's quantity
// key. The key is only composed when the object could need it.
template <class MakeKey>
std::optional<BuildupModel> resolve_buildup_arg(PyObject* obj, MakeKey make_key) {
    if (obj == nullptr || obj == Py_None) return BuildupModel::none();
    return resolve_buildup(obj, make_key());
}

// The geometry argument's conversion (a str), checked against the six names
// later, when the function reaches that step.
bool geometry_is_str(PyObject* obj) {
    Py_ssize_t size = 0;
    return str_arg(obj, "geometry", &size) != nullptr;
}

PyObject* float_or_raise(Result<double> r) {
    if (!r) return raise_calc_error(r.error());
    return PyFloat_FromDouble(*r);
}

PyObject* calc_result_or_raise(Result<PointKernelResult> r) {
    if (!r) return raise_calc_error(r.error());
    return new_calc_result(std::move(*r));
}

// ---- energy_ev family -----------------------------------------------------------

PyObject* transmission_by_energy(ParamsBase& params, Particle particle, PyObject* const* args,
                                 Py_ssize_t nargs, PyObject* kwnames) {
    PyObject* a[2];
    if (!match_args(params, args, nargs, kwnames, a)) return nullptr;
    auto layers = borrow_layers(a[0], "layers");
    if (!layers) return nullptr;
    auto energy = parse_energy_spec(a[1]);
    if (!energy) return raise_energy_ev_error();
    LayerStack stack(layers->layers);
    return float_or_raise(transmission(stack, *energy, particle));
}

PyObject* flux_by_energy(ParamsBase& params, Particle particle, PyObject* const* args,
                         Py_ssize_t nargs, PyObject* kwnames) {
    PyObject* a[3];
    if (!match_args(params, args, nargs, kwnames, a)) return nullptr;
    auto layers = borrow_layers(a[0], "layers");
    if (!layers) return nullptr;
    auto model = convert_buildup_model_arg(a[2], "buildup");
    if (!model) return nullptr;
    auto energy = parse_energy_spec(a[1]);
    if (!energy) return raise_energy_ev_error();
    LayerStack stack(layers->layers);
    return calc_result_or_raise(point_kernel_flux(stack, *energy, particle, *model));
}

PyObject* dose_by_energy(ParamsBase& params, Particle particle, PyObject* const* args,
                         Py_ssize_t nargs, PyObject* kwnames) {
    PyObject* a[4];
    if (!match_args(params, args, nargs, kwnames, a)) return nullptr;
    auto layers = borrow_layers(a[0], "layers");
    if (!layers) return nullptr;
    if (!geometry_is_str(a[2])) return nullptr;
    auto model = convert_buildup_model_arg(a[3], "buildup");
    if (!model) return nullptr;
    auto geometry = check_geometry(a[2], "geometry");
    if (!geometry) return nullptr;
    auto energy = parse_energy_spec(a[1]);
    if (!energy) return raise_energy_ev_error();
    LayerStack stack(layers->layers);
    return calc_result_or_raise(point_kernel_dose(stack, *energy, particle, *model, *geometry));
}

Params<2> neutron_transmission_params("calculate_neutron_transmission_fraction", 2, "layers",
                                      "energy_ev");
Params<2> photon_transmission_params("calculate_photon_transmission_fraction", 2, "layers",
                                     "energy_ev");
Params<3> neutron_flux_params("calculate_neutron_uncollided_flux", 2, "layers", "energy_ev",
                              "buildup");
Params<3> photon_flux_params("calculate_photon_uncollided_flux", 2, "layers", "energy_ev",
                             "buildup");
Params<4> neutron_dose_params("calculate_neutron_dose_rate", 3, "layers", "energy_ev", "geometry",
                              "buildup");
Params<4> photon_dose_params("calculate_photon_dose_rate", 3, "layers", "energy_ev", "geometry",
                             "buildup");

// ---- Source family ----------------------------------------------------------------

Params<2> transmission_params("calculate_transmission", 2, "layers", "source");
Params<3> flux_params("calculate_flux", 2, "layers", "source", "buildup");
Params<4> dose_params("calculate_dose", 3, "layers", "source", "geometry", "buildup");

}  // namespace

PyObject* calculate_neutron_transmission_fraction(PyObject*, PyObject* const* args,
                                                  Py_ssize_t nargs, PyObject* kwnames) {
    return guard([&] {
        return transmission_by_energy(neutron_transmission_params, Particle::Neutron, args, nargs,
                                      kwnames);
    });
}

PyObject* calculate_photon_transmission_fraction(PyObject*, PyObject* const* args,
                                                 Py_ssize_t nargs, PyObject* kwnames) {
    return guard([&] {
        return transmission_by_energy(photon_transmission_params, Particle::Photon, args, nargs,
                                      kwnames);
    });
}

PyObject* calculate_neutron_uncollided_flux(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                            PyObject* kwnames) {
    return guard([&] {
        return flux_by_energy(neutron_flux_params, Particle::Neutron, args, nargs, kwnames);
    });
}

PyObject* calculate_photon_uncollided_flux(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                           PyObject* kwnames) {
    return guard([&] {
        return flux_by_energy(photon_flux_params, Particle::Photon, args, nargs, kwnames);
    });
}

PyObject* calculate_neutron_dose_rate(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                      PyObject* kwnames) {
    return guard([&] {
        return dose_by_energy(neutron_dose_params, Particle::Neutron, args, nargs, kwnames);
    });
}

PyObject* calculate_photon_dose_rate(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                     PyObject* kwnames) {
    return guard([&] {
        return dose_by_energy(photon_dose_params, Particle::Photon, args, nargs, kwnames);
    });
}

PyObject* calculate_transmission(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                 PyObject* kwnames) {
    return guard([&]() -> PyObject* {
        PyObject* a[2];
        if (!match_args(transmission_params, args, nargs, kwnames, a)) return nullptr;
        auto layers = borrow_layers(a[0], "layers");
        if (!layers) return nullptr;
        auto source = convert_source(a[1], "source");
        if (!source) return nullptr;
        LayerStack stack(layers->layers);
        return float_or_raise(transmission(stack, source->energy, source->particle));
    });
}

PyObject* calculate_flux(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guard([&]() -> PyObject* {
        PyObject* a[3];
        if (!match_args(flux_params, args, nargs, kwnames, a)) return nullptr;
        auto layers = borrow_layers(a[0], "layers");
        if (!layers) return nullptr;
        auto source = convert_source(a[1], "source");
        if (!source) return nullptr;
        auto model = resolve_buildup_arg(a[2], [&] {
            std::string key = "flux-";
            key += particle_name(source->particle);
            return key;
        });
        if (!model) return nullptr;
        LayerStack stack(layers->layers);
        return calc_result_or_raise(
            point_kernel_flux(stack, source->energy, source->particle, *model));
    });
}

PyObject* calculate_dose(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guard([&]() -> PyObject* {
        PyObject* a[4];
        if (!match_args(dose_params, args, nargs, kwnames, a)) return nullptr;
        auto layers = borrow_layers(a[0], "layers");
        if (!layers) return nullptr;
        auto source = convert_source(a[1], "source");
        if (!source) return nullptr;
        auto geometry = check_geometry(a[2], "geometry");
        if (!geometry) return nullptr;
        auto model = resolve_buildup_arg(a[3], [&] {
            std::string key = "dose-";
            key += *geometry;
            key += '-';
            key += particle_name(source->particle);
            return key;
        });
        if (!model) return nullptr;
        LayerStack stack(layers->layers);
        return calc_result_or_raise(
            point_kernel_dose(stack, source->energy, source->particle, *model, *geometry));
    });
}

}  // namespace tolvane::py
