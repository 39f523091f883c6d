// Pieces shared by the two classes that hold Python dicts.
#include "python/py_buildup.h"

namespace tolvane::py {

bool ready_gc_type(PyTypeObject& type, const char* name, Py_ssize_t basicsize, const char* doc,
                   destructor dealloc, traverseproc traverse, inquiry clear) {
    type.tp_name = name;
    type.tp_basicsize = basicsize;
    type.tp_itemsize = 0;
    type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC;
    type.tp_doc = doc;
    type.tp_dealloc = dealloc;
    type.tp_traverse = traverse;
    type.tp_clear = clear;
    return PyType_Ready(&type) == 0;
}

bool refuse_delete(PyObject* value) {
    if (value != nullptr) return false;
    PyErr_SetString(PyExc_AttributeError, "can't delete attribute");
    return true;
}

}  // namespace tolvane::py
