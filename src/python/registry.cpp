#include "python/registry.h"

#include "python/calc_functions.h"
#include "python/functions.h"
#include "python/py_buildup.h"
#include "python/py_buildup_model.h"
#include "python/py_fit.h"
#include "python/py_plan_types.h"
#include "python/py_types.h"

namespace tolvane::py {

namespace {

const ClassEntry kClasses[] = {
    {"Material", init_material_type, &MaterialType},
    {"Layer", init_layer_type, &LayerType},
    {"CalcResult", init_calc_result_type, &CalcResultType},
    {"BuildupModel", init_buildup_model_type, &BuildupModelType},
    {"SecondaryGammaResult", init_secondary_gamma_result_type, &SecondaryGammaResultType},
    {"Source", init_source_type, &SourceType},
    {"BuildupResult", init_buildup_result_type, &BuildupResultType},
    {"InterpolationResult", init_interpolation_result_type, &InterpolationResultType},
    {"BuildupFit", init_buildup_fit_type, &BuildupFitType},
    {"Quantity", init_quantity_type, &QuantityType},
    {"WeightWindowPlan", init_weight_window_plan_type, &WeightWindowPlanType},
    {"GridDiagnostics", init_grid_diagnostics_type, &GridDiagnosticsType},
};

#define FASTCALL_KW(fn) reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(fn)), \
                        METH_FASTCALL | METH_KEYWORDS

PyMethodDef kFunctions[] = {
    // 1-6
    {"calculate_neutron_transmission_fraction", FASTCALL_KW(calculate_neutron_transmission_fraction),
     kCalculateNeutronTransmissionFractionDoc},
    {"calculate_photon_transmission_fraction", FASTCALL_KW(calculate_photon_transmission_fraction),
     kCalculatePhotonTransmissionFractionDoc},
    {"calculate_neutron_uncollided_flux", FASTCALL_KW(calculate_neutron_uncollided_flux),
     kCalculateNeutronUncollidedFluxDoc},
    {"calculate_photon_uncollided_flux", FASTCALL_KW(calculate_photon_uncollided_flux),
     kCalculatePhotonUncollidedFluxDoc},
    {"calculate_neutron_dose_rate", FASTCALL_KW(calculate_neutron_dose_rate),
     kCalculateNeutronDoseRateDoc},
    {"calculate_photon_dose_rate", FASTCALL_KW(calculate_photon_dose_rate),
     kCalculatePhotonDoseRateDoc},
    // 7
    {"calculate_secondary_photon_dose", FASTCALL_KW(calculate_secondary_photon_dose),
     kCalculateSecondaryPhotonDoseDoc},
    // 8-10
    {"calculate_transmission", FASTCALL_KW(calculate_transmission), kCalculateTransmissionDoc},
    {"calculate_flux", FASTCALL_KW(calculate_flux), kCalculateFluxDoc},
    {"calculate_dose", FASTCALL_KW(calculate_dose), kCalculateDoseDoc},
    {"build_radial_grid", FASTCALL_KW(py_build_radial_grid), kBuildRadialGridDoc},      // 11
    {"importance_at", FASTCALL_KW(py_importance_at), kImportanceAtDoc},                  // 12
    {"auto_energy_bounds", FASTCALL_KW(py_auto_energy_bounds), kAutoEnergyBoundsDoc},  // 13
    {"build_weight_windows_maybe", FASTCALL_KW(py_build_weight_windows_maybe),
     kBuildWeightWindowsMaybeDoc},                                                       // 14
    {"grid_diagnostics", FASTCALL_KW(py_grid_diagnostics), kGridDiagnosticsDoc},        // 15
    {nullptr, nullptr, 0, nullptr},
};

#undef FASTCALL_KW

}  // namespace

std::span<const ClassEntry> class_registry() { return kClasses; }
PyMethodDef* module_functions() { return kFunctions; }

}  // namespace tolvane::py
