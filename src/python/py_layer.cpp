// Layer: a spherical shell with a thickness and an optional material.
#include <string>

#include "core/format.h"
#include "python/args.h"
#include "python/errors.h"
#include "python/py_types.h"

namespace tolvane::py {

PyTypeObject LayerType = {PyVarObject_HEAD_INIT(nullptr, 0)};

namespace {

constexpr const char* kLayerDoc =
    "Layer(thickness, material=None)\n--\n\n"
    "A spherical shell layer with thickness (cm) and optional material.\n\n"
    "Layers stack outward from the source. A layer with no material is void.\n\n"
    "Args:\n"
    "    thickness: Layer thickness in cm.\n"
    "    material: Material filling the layer, or None for a void layer.";

Params<2> layer_params("Layer.__new__", 1, "thickness", "material");

PyObject* layer_vectorcall(PyObject* type, PyObject* const* args, size_t nargsf,
                           PyObject* kwnames) {
    return guard([&]() -> PyObject* {
        PyObject* a[2];
        if (!match_args(layer_params, args, PyVectorcall_NARGS(nargsf), kwnames, a)) return nullptr;
        auto thickness = double_arg(a[0], "thickness");
        if (!thickness) return nullptr;
        std::optional<Material> material;
        if (a[1] != nullptr && a[1] != Py_None) {
            if (!PyObject_TypeCheck(a[1], &MaterialType)) return raise_cannot_convert("material", a[1], "Material");
            material = unbox<Material>(a[1]);
        }
        auto layer = make_layer(*thickness, std::move(material));
        if (!layer) return raise_calc_error(layer.error());
        return box(reinterpret_cast<PyTypeObject*>(type), std::move(*layer));
    });
}

PyObject* layer_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    return new_via_vectorcall(type, args, kwargs);
}

PyObject* get_thickness(PyObject* self, void*) {
    return PyFloat_FromDouble(unbox<Layer>(self).thickness);
}

PyObject* get_has_material(PyObject* self, void*) {
    return PyBool_FromLong(unbox<Layer>(self).material.has_value());
}

PyObject* get_material(PyObject* self, void*) {
    return guard([&]() -> PyObject* {
        const auto& material = unbox<Layer>(self).material;
        if (!material) Py_RETURN_NONE;
        return box(&MaterialType, *material);
    });
}

PyObject* layer_repr(PyObject* self) {
    return guard([&]() -> PyObject* {
        const Layer& layer = unbox<Layer>(self);
        std::string text = "Layer(thickness=";
        fmt::append_plain(text, layer.thickness);
        text += layer.material ? ", material=...)" : ", void)";
        return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
    });
}

PyGetSetDef layer_getset[] = {
    {"thickness", get_thickness, nullptr, "Get the layer thickness in cm.", nullptr},
    {"has_material", get_has_material, nullptr, "Check if this layer has a material (False = void).",
     nullptr},
    {"material", get_material, nullptr, "Get the material (None for void layers).", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

bool init_layer_type() {
    LayerType.tp_new = layer_new;
    LayerType.tp_vectorcall = layer_vectorcall;
    LayerType.tp_repr = layer_repr;
    LayerType.tp_getset = layer_getset;
    return ready_type(LayerType, "tolvane_core.Layer", sizeof(LayerObject), kLayerDoc,
                      boxed_dealloc<Layer>);
}

}  // namespace tolvane::py
