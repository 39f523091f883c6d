// Python object layouts of the value, model and result classes, and the type
// objects the module registers.
#pragma once

#include <Python.h>

#include <new>
#include <utility>

#include "core/material.h"
#include "core/problem.h"

namespace tolvane::py {

// An object whose C++ payload is constructed in place after allocation and
// destroyed in tp_dealloc.
template <class T>
struct Boxed {
    PyObject_HEAD
    T value;
};

using MaterialObject = Boxed<tolvane::Material>;
using LayerObject = Boxed<tolvane::Layer>;
using SourceObject = Boxed<tolvane::Source>;
using CalcResultObject = Boxed<tolvane::PointKernelResult>;

extern PyTypeObject MaterialType;
extern PyTypeObject LayerType;
extern PyTypeObject CalcResultType;
extern PyTypeObject SourceType;

// Allocates an instance of `type` holding `value` (new reference, or null with
// MemoryError set).
template <class T>
PyObject* box(PyTypeObject* type, T value) {
    PyObject* obj = type->tp_alloc(type, 0);
    if (obj == nullptr) return nullptr;
    new (&reinterpret_cast<Boxed<T>*>(obj)->value) T(std::move(value));
    return obj;
}

template <class T>
T& unbox(PyObject* obj) {
    return reinterpret_cast<Boxed<T>*>(obj)->value;
}

template <class T>
void boxed_dealloc(PyObject* obj) {
    unbox<T>(obj).~T();
    Py_TYPE(obj)->tp_free(obj);
}

// A new CalcResult wrapping an engine record.
PyObject* new_calc_result(PointKernelResult record);

// Fills the fields every class shares and readies the type. `doc` must start
// with the text signature when the class has a constructor.
bool ready_type(PyTypeObject& type, const char* name, Py_ssize_t basicsize, const char* doc,
                destructor dealloc);

// tp_new for classes constructed through tp_vectorcall: runs the same code
// path for calls that arrive with an argument tuple and keyword dict.
PyObject* new_via_vectorcall(PyTypeObject* type, PyObject* args, PyObject* kwargs);

// Per-class set-up, in registration order.
bool init_material_type();
bool init_layer_type();
bool init_calc_result_type();
bool init_source_type();

}  // namespace tolvane::py
