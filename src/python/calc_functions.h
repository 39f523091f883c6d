// The point-kernel calculation functions: transmission, uncollided flux and
// dose, by energy (one function per particle) and by Source.
#pragma once

#include <Python.h>

namespace tolvane::py {

PyObject* calculate_neutron_transmission_fraction(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);
PyObject* calculate_photon_transmission_fraction(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);
PyObject* calculate_neutron_uncollided_flux(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);
PyObject* calculate_photon_uncollided_flux(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);
PyObject* calculate_neutron_dose_rate(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);
PyObject* calculate_photon_dose_rate(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);
PyObject* calculate_transmission(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);
PyObject* calculate_flux(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);
PyObject* calculate_dose(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);

extern const char* const kCalculateNeutronTransmissionFractionDoc;
extern const char* const kCalculatePhotonTransmissionFractionDoc;
extern const char* const kCalculateNeutronUncollidedFluxDoc;
extern const char* const kCalculatePhotonUncollidedFluxDoc;
extern const char* const kCalculateNeutronDoseRateDoc;
extern const char* const kCalculatePhotonDoseRateDoc;
extern const char* const kCalculateTransmissionDoc;
extern const char* const kCalculateFluxDoc;
extern const char* const kCalculateDoseDoc;

}  // namespace tolvane::py
