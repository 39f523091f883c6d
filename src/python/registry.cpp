#include "python/registry.h"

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
    {"auto_energy_bounds", FASTCALL_KW(py_auto_energy_bounds), kAutoEnergyBoundsDoc},  // 13
    {"grid_diagnostics", FASTCALL_KW(py_grid_diagnostics), kGridDiagnosticsDoc},        // 15
    {nullptr, nullptr, 0, nullptr},
};

#undef FASTCALL_KW

}  // namespace

std::span<const ClassEntry> class_registry() { return kClasses; }
PyMethodDef* module_functions() { return kFunctions; }

}  // namespace tolvane::py
