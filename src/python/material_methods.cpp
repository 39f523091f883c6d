#include "python/material_methods.h"

namespace tolvane::py {

namespace {

PyMethodDef kMethods[] = {
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

PyMethodDef* material_methods() { return kMethods; }

}  // namespace tolvane::py
