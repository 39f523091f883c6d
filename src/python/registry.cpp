#include "python/registry.h"

#include "python/functions.h"
#include "python/py_fit.h"
#include "python/py_types.h"

namespace tolvane::py {

namespace {

const ClassEntry kClasses[] = {
    {"Material", init_material_type, &MaterialType},
    {"Layer", init_layer_type, &LayerType},
    {"CalcResult", init_calc_result_type, &CalcResultType},
    {"Source", init_source_type, &SourceType},
    {"BuildupFit", init_buildup_fit_type, &BuildupFitType},
};

#define FASTCALL_KW(fn) reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(fn)), \
                        METH_FASTCALL | METH_KEYWORDS

PyMethodDef kFunctions[] = {
    {nullptr, nullptr, 0, nullptr},
};

#undef FASTCALL_KW

}  // namespace

std::span<const ClassEntry> class_registry() { return kClasses; }
PyMethodDef* module_functions() { return kFunctions; }

}  // namespace tolvane::py
