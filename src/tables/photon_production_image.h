// The embedded photon-production image: float64 numbers that the rows of
// photon_production_index.h point into.
#pragma once

#include <cstddef>
#include <span>

extern "C" {
// Defined by photon_production.S; hidden, so references need no relocation at load time.
__attribute__((visibility("hidden"))) extern const double tolvane_production_image[];
__attribute__((visibility("hidden"))) extern const double tolvane_production_image_end[];
}

namespace tolvane::tables {

inline std::span<const double> production_image() {
    return {tolvane_production_image,
            static_cast<std::size_t>(tolvane_production_image_end - tolvane_production_image)};
}

}  // namespace tolvane::tables
