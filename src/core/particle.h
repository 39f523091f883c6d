// The transported particle and its boundary spelling.
#pragma once

#include <optional>
#include <string_view>

namespace tolvane {

enum class Particle { Neutron, Photon };

// "neutron" or "photon".
constexpr std::string_view particle_text(Particle p) {
    return p == Particle::Neutron ? "neutron" : "photon";
}

// Exact, case-sensitive: "neutron" and "photon" only.
constexpr std::optional<Particle> parse_particle(std::string_view text) {
    if (text == "neutron") return Particle::Neutron;
    if (text == "photon") return Particle::Photon;
    return std::nullopt;
}

}  // namespace tolvane
