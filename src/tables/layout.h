// Row types of the compiled-in tables. The generator (tools/tablegen) writes
// index.h with constexpr arrays of these rows and a binary image of float64
// numbers that image.S embeds in .rodata. Rows hold names inline and refer to
// the image by offsets, so neither needs a relocation at load time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tolvane::tables {

// Names are NUL-terminated inside their fixed arrays.
inline constexpr std::size_t name_capacity = 16;

struct SymbolRow {
    char symbol[4];
};

struct MassRow {
    char nuclide[name_capacity];
    double mass;  // g/mol
};

// An element's natural composition: `count` rows of natural_isotope_rows
// starting at `first`, in ascending mass number.
struct AbundanceRow {
    char element[4];
    std::uint16_t first;
    std::uint16_t count;
};

struct IsotopeRow {
    char nuclide[name_capacity];
    double atom_fraction;
};

// A tabulated curve in the image: `count` energies starting at double index
// `offset`, followed directly by `count` values.
struct CurveRow {
    char key[name_capacity];
    std::uint32_t offset;
    std::uint32_t count;
};

}  // namespace tolvane::tables
