// The tallied quantity that drives a weight-window map, and the quantity-key
// strings under which build-up results are stored.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "core/particle.h"

namespace tolvane {

enum class QuantityKind { Flux, Dose, SecondaryPhotonDose };

// The geometry name is kept exactly as given; an unknown name is reported by
// the dose-coefficient lookup when the quantity is evaluated, not here.
struct Quantity {
    QuantityKind kind = QuantityKind::Flux;
    std::string geometry;  // empty for Flux

    static Quantity flux() { return {QuantityKind::Flux, {}}; }
    static Quantity dose(std::string geometry) { return {QuantityKind::Dose, std::move(geometry)}; }
    static Quantity secondary_photon_dose(std::string geometry) {
        return {QuantityKind::SecondaryPhotonDose, std::move(geometry)};
    }
};

// "Quantity.flux()", "Quantity.dose(\"AP\")", "Quantity.secondary_photon_dose(\"AP\")".
std::string quantity_repr(const Quantity& q);

// Message of the ValueError for a target_particle that is neither "neutron"
// nor "photon"; the text goes in unchanged.
std::string target_particle_message(std::string_view given);

// The dose geometries in their fixed order.
inline constexpr std::array<std::string_view, 6> kDoseGeometries = {"AP", "PA", "RLAT", "LLAT", "ROT", "ISO"};

// Dose components of a quantity key.
inline constexpr std::string_view kComponentNeutron = "neutron";
inline constexpr std::string_view kComponentPhoton = "photon";
inline constexpr std::string_view kComponentCoupledPhoton = "coupled-photon";
inline constexpr std::string_view kComponentTotal = "total";

// "flux-" + particle, e.g. "flux-neutron".
std::string flux_key(Particle particle);
// "dose-" + geometry + "-" + component, e.g. "dose-AP-coupled-photon".
std::string dose_key(std::string_view geometry, std::string_view component);
// "dose-" + geometry + "-" + particle, e.g. "dose-AP-photon".
std::string dose_key(std::string_view geometry, Particle particle);

}  // namespace tolvane
