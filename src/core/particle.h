// The two transported particles and their boundary spelling.
#pragma once

#include <optional>
#include <string_view>

namespace tolvane {

enum class Particle { Neutron = 0, Photon = 1 };

// "neutron" or "photon".
constexpr std::string_view particle_name(Particle p) {
    return p == Particle::Neutron ? "neutron" : "photon";
}
constexpr std::string_view particle_text(Particle p) { return particle_name(p); }

// Exact, case-sensitive: "neutron" and "photon" only.
constexpr std::optional<Particle> parse_particle(std::string_view text) {
    if (text == "neutron") return Particle::Neutron;
    if (text == "photon") return Particle::Photon;
    return std::nullopt;
}

}  // namespace tolvane
