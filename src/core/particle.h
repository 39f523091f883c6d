// The two transported particles.
#pragma once

#include <string_view>

namespace tolvane {

enum class Particle { Neutron = 0, Photon = 1 };

constexpr std::string_view particle_name(Particle p) {
    return p == Particle::Neutron ? "neutron" : "photon";
}

}  // namespace tolvane
