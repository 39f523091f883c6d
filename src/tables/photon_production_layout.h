// Row types of the compiled-in photon-production table. The generator
// (tools/tablegen/photon_production.py) writes photon_production_index.h with
// constexpr arrays of these rows and a binary image of float64 numbers that
// photon_production.S embeds in .rodata. Offsets count doubles in that image.
#pragma once

#include <cstdint>

#include "tables/layout.h"

namespace tolvane::tables {

// One nuclide: continuum_count rows of production_continuum_rows from
// first_continuum, and line_count rows of production_line_rows from
// first_line. When it has lines, line_offset holds its incident-energy grid
// (grid_count energies) followed by the line energies (line_count).
struct ProductionRow {
    char nuclide[name_capacity];
    std::uint32_t first_continuum;
    std::uint32_t continuum_count;
    std::uint32_t line_offset;
    std::uint32_t grid_count;
    std::uint32_t first_line;
    std::uint32_t line_count;
};

// A line's production cross sections: `scale` times the `count` values at
// `offset`, on the grid energies from index `first` of its record's grid,
// and, when fraction_count is not 0, times a fraction: fraction_count values
// at fraction_values over the incident energies at fraction_energies, read
// lin-lin and 0 outside them. The line produces nothing elsewhere on the
// grid. Lines proportional to each other (one reaction's lines with constant
// multiplicities) share the values; the photons of one product given with
// their fractions share the product's yield times cross section.
struct LineRow {
    double scale;
    std::uint32_t first;
    std::uint32_t count;
    std::uint32_t offset;
    std::uint32_t fraction_energies;
    std::uint32_t fraction_values;
    std::uint32_t fraction_count;
};

// A continuum reaction: `count` incident energies at `offset` followed by
// `count` production cross sections; spectrum_count rows of
// production_spectrum_rows from first_spectrum.
struct ContinuumRow {
    std::uint32_t offset;
    std::uint32_t count;
    std::uint32_t first_spectrum;
    std::uint32_t spectrum_count;
};

// An outgoing spectrum: `count` photon energies at `offset` followed by
// `count` densities.
struct SpectrumRow {
    double incident_energy;
    std::uint32_t offset;
    std::uint32_t count;
};

}  // namespace tolvane::tables
