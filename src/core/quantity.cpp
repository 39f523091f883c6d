// Quantity reprs and quantity-key strings.
#include "core/quantity.h"

#include "core/format.h"

namespace tolvane {

std::string quantity_repr(const Quantity& q) {
    switch (q.kind) {
        case QuantityKind::Flux:
            return "Quantity.flux()";
        case QuantityKind::Dose:
            return "Quantity.dose(" + fmt::quoted(q.geometry) + ")";
        case QuantityKind::SecondaryPhotonDose:
            return "Quantity.secondary_photon_dose(" + fmt::quoted(q.geometry) + ")";
    }
    return {};
}

std::string target_particle_message(std::string_view given) {
    std::string out = "target_particle must be 'neutron' or 'photon', got '";
    out += given;
    out += '\'';
    return out;
}

std::string flux_key(Particle particle) {
    std::string out = "flux-";
    out += particle_name(particle);
    return out;
}

std::string dose_key(std::string_view geometry, std::string_view component) {
    std::string out = "dose-";
    out += geometry;
    out += '-';
    out += component;
    return out;
}

std::string dose_key(std::string_view geometry, Particle particle) {
    return dose_key(geometry, particle_name(particle));
}

}  // namespace tolvane
