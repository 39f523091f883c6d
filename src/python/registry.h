// What the module registers, in order: the twelve classes, then the functions.
#pragma once

#include <Python.h>

#include <span>

namespace tolvane::py {

struct ClassEntry {
    const char* name;
    bool (*init)();   // readies the type
    PyTypeObject* type;
};

std::span<const ClassEntry> class_registry();
// Null-terminated table for PyModule_AddFunctions.
PyMethodDef* module_functions();

}  // namespace tolvane::py
