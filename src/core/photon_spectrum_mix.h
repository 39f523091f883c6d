// The continuum photons of one reaction at a neutron energy between (or
// beyond) the neutron energies its spectra are tabulated at.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/interpolation.h"
#include "core/photon_production.h"

namespace tolvane {

// `spectrum(i)` gives the i-th of `count` >= 1 spectra, by strictly increasing
// incident energy. Below the first incident energy the first spectrum is
// copied, above the last the last; in between the two spectra around the
// energy are mixed linearly in neutron energy on the grid of the one with more
// points (the lower one's when they have as many), each read at that grid's
// energies by interpolate(), none counting as 0.
template <class SpectrumAt>
PhotonSpectrum mix_spectra(std::size_t count, const SpectrumAt& spectrum, double cross_section, double energy) {
    auto copy = [cross_section](const OutgoingSpectrum& s) {
        return PhotonSpectrum{cross_section, {s.energies.begin(), s.energies.end()},
                              {s.densities.begin(), s.densities.end()}};
    };
    const OutgoingSpectrum first = spectrum(std::size_t{0});
    if (count == 1 || energy < first.incident_energy) return copy(first);
    const OutgoingSpectrum last = spectrum(count - 1);
    if (energy > last.incident_energy) return copy(last);

    // k: the last spectrum with incident energy <= energy, capped at count - 2
    // so that the last incident energy falls in the last interval.
    std::size_t lo = 0, hi = count;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (spectrum(mid).incident_energy <= energy) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    const std::size_t k = std::min(lo - 1, count - 2);
    const OutgoingSpectrum below = spectrum(k);
    const OutgoingSpectrum above = spectrum(k + 1);
    const auto grid = above.energies.size() > below.energies.size() ? above.energies : below.energies;
    const double e0 = below.incident_energy, e1 = above.incident_energy;

    PhotonSpectrum out{cross_section, {grid.begin(), grid.end()}, std::vector<double>(grid.size())};
    for (std::size_t j = 0; j < grid.size(); ++j) {
        const double p0 = interpolate(below.energies, below.densities, grid[j]).value_or(0.0);
        const double p1 = interpolate(above.energies, above.densities, grid[j]).value_or(0.0);
        out.densities[j] = p0 + (energy - e0) / (e1 - e0) * (p1 - p0);
    }
    return out;
}

}  // namespace tolvane
