// Source-level forms of the default weight-window energy bounds.
#pragma once

#include <array>
#include <variant>

#include "core/mesh_diagnostics.h"
#include "core/problem.h"

namespace tolvane {

// The source's energy, or its largest line energy (lines whose energy is not a
// number are ignored; 0 when no line is left).
inline double source_top_energy(const Source& source) {
    if (const auto* mono = std::get_if<MonoEnergy>(&source.energy)) return mono->energy_ev;
    return largest_line_energy(std::get<EnergyLines>(source.energy));
}

// [lower, upper] in eV for binning `target` particles produced by `source`.
inline std::array<double, 2> auto_energy_bounds(const Source& source, Particle target) {
    return auto_energy_bounds(source.particle, source_top_energy(source), target);
}

}  // namespace tolvane
