#include "core/element_table.h"

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "core/nuclide_data.h"

namespace tolvane {
namespace {

// Slot of a one- or two-letter symbol: 26 upper-case letters × (no second
// letter, or one of 26 lower-case letters).
constexpr std::size_t kSlots = 26 * 27;

std::size_t slot_of(char upper, char lower) {
    const std::size_t second = lower == '\0' ? 0 : static_cast<std::size_t>(lower - 'a') + 1;
    return static_cast<std::size_t>(upper - 'A') * 27 + second;
}

struct ElementTable {
    std::array<ElementEntry, kSlots> entries{};
    std::vector<ExpandedIsotope> isotopes;
};

// The natural expansion of one element, or nothing when it has no natural
// composition or an isotope lacks an atomic mass (resolution then takes the
// long way through the vocabulary and reports what is missing).
std::optional<std::vector<ExpandedIsotope>> expansion_of(std::string_view symbol) {
    auto natural = natural_isotopes(symbol);
    if (!natural) return std::nullopt;
    std::vector<ExpandedIsotope> out;
    for (const IsotopeFraction& isotope : *natural) {
        const auto mass = atomic_mass(isotope.nuclide);
        if (!mass) return std::nullopt;
        out.push_back({isotope.nuclide, *mass, *mass * isotope.atom_fraction});
    }
    return out;
}

ElementTable build() {
    ElementTable table;
    struct Range {
        std::size_t first = 0;
        std::size_t count = 0;
    };
    std::array<Range, kSlots> ranges{};
    // Every shape a symbol can take; the vocabulary answers which are elements.
    static constexpr char kSecond[] = "\0abcdefghijklmnopqrstuvwxyz";
    for (char upper = 'A'; upper <= 'Z'; ++upper) {
        for (std::size_t i = 0; i < 27; ++i) {
            const char text[2] = {upper, kSecond[i]};
            const std::string_view symbol(text, i == 0 ? 1 : 2);
            if (!is_element(symbol)) continue;
            const std::size_t slot = slot_of(upper, kSecond[i]);
            ElementEntry& entry = table.entries[slot];
            entry.is_element = true;
            entry.is_nuclide = is_nuclide(symbol);
            auto expansion = expansion_of(symbol);
            if (!expansion) continue;
            entry.expandable = true;
            ranges[slot] = {table.isotopes.size(), expansion->size()};
            table.isotopes.insert(table.isotopes.end(), expansion->begin(), expansion->end());
        }
    }
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
        table.entries[slot].isotopes = std::span<const ExpandedIsotope>(
            table.isotopes.data() + ranges[slot].first, ranges[slot].count);
    }
    return table;
}

const ElementTable& element_table() {
    static const ElementTable table = build();   // built once; other threads wait
    return table;
}

}  // namespace

const ElementEntry* find_element_entry(std::string_view symbol) {
    if (symbol.empty() || symbol.size() > 2) return nullptr;
    const char upper = symbol[0];
    const char lower = symbol.size() == 2 ? symbol[1] : '\0';
    if (upper < 'A' || upper > 'Z') return nullptr;
    if (symbol.size() == 2 && (lower < 'a' || lower > 'z')) return nullptr;
    return &element_table().entries[slot_of(upper, lower)];
}

}  // namespace tolvane
