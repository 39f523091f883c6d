// calculate_secondary_photon_dose: the coupled neutron and secondary-photon
// dose of a monoenergetic neutron source, as a SecondaryGammaResult.
#include <span>
#include <string>
#include <utility>
#include <variant>

#include "core/secondary_gamma.h"
#include "python/args.h"
#include "python/convert.h"
#include "python/errors.h"
#include "python/functions.h"
#include "python/py_plan_types.h"
#include "python/resolve_buildup.h"

namespace tolvane::py {

namespace {

Params<4> secondary_params("calculate_secondary_photon_dose", 3, "layers", "source", "geometry",
                           "neutron_buildup");

PyObject* raise_value_error(const char* text) {
    PyErr_SetString(PyExc_ValueError, text);
    return nullptr;
}

}  // namespace

const char kCalculateSecondaryPhotonDoseDoc[] =
    "calculate_secondary_photon_dose(layers, source, geometry, neutron_buildup=None)\n--\n\n"
    "Calculate coupled neutron \u2192 secondary photon dose per source particle.\n\n"
    "Apply an absolute source strength via\n"
    "`SecondaryGammaResult.scale(strength)` post-hoc.\n\n"
    "Args:\n"
    "    layers: List of Layer objects defining the shield geometry.\n"
    "    source: Monoenergetic neutron Source object.\n"
    "    geometry: Dose geometry (\"AP\", \"PA\", \"RLAT\", \"LLAT\", \"ROT\", or \"ISO\").\n"
    "    neutron_buildup: Optional BuildupModel, BuildupResult, or InterpolationResult\n"
    "        applied to the neutron component.\n\n"
    "Returns:\n"
    "    SecondaryGammaResult with neutron_dose, secondary_photon_dose,\n"
    "    and total_dose (all per source particle), plus total_distance_cm.";

PyObject* calculate_secondary_photon_dose(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                          PyObject* kwnames) {
    return guard([&]() -> PyObject* {
        PyObject* a[4];
        if (!match_args(secondary_params, args, nargs, kwnames, a)) return nullptr;
        auto layers = borrow_layers(a[0], "layers");
        if (!layers) return nullptr;
        auto source = convert_source(a[1], "source");
        if (!source) return nullptr;
        // The str conversion of `geometry`, then the check of its name.
        auto geometry = check_geometry(a[2], "geometry");
        if (!geometry) return nullptr;
        if (source->particle != Particle::Neutron) {
            return raise_value_error("calculate_secondary_photon_dose requires a neutron source");
        }
        const auto* mono = std::get_if<MonoEnergy>(&source->energy);
        if (mono == nullptr) {
            return raise_value_error("calculate_secondary_photon_dose requires a monoenergetic source");
        }
        BuildupModel model = BuildupModel::none();
        if (a[3] != nullptr && a[3] != Py_None) {
            auto resolved = resolve_buildup(a[3], "dose-" + *geometry + "-neutron");
            if (!resolved) return nullptr;
            model = std::move(*resolved);
        }
        auto result = compute_secondary_gamma(std::span<const Layer* const>(layers->layers),
                                              mono->energy_ev, *geometry, model);
        if (!result) return raise_calc_error(result.error());
        return new_secondary_gamma_result(std::move(*result));
    });
}

}  // namespace tolvane::py
