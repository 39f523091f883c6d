// The transported particle.
#pragma once

namespace tolvane {

enum class Particle { Neutron = 0, Photon = 1 };

}  // namespace tolvane
