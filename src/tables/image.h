// The embedded table image: float64 numbers that the index rows point into.
#pragma once

#include <cstddef>
#include <span>

extern "C" {
// Defined by image.S; hidden, so references need no relocation at load time.
__attribute__((visibility("hidden"))) extern const double tolvane_table_image[];
__attribute__((visibility("hidden"))) extern const double tolvane_table_image_end[];
}

namespace tolvane::tables {

inline std::span<const double> image() {
    return {tolvane_table_image, static_cast<std::size_t>(tolvane_table_image_end - tolvane_table_image)};
}

}  // namespace tolvane::tables
