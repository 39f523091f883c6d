#include "core/composition.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/element_table.h"
#include "core/formula.h"
#include "core/nuclide_data.h"

namespace tolvane {
namespace {

// Calls emit(nuclide, atomic_mass, weight) for every natural isotope of
// `element`, the weight being atomic mass × atom fraction × count. The element
// table answers for every element it could expand; the vocabulary is asked
// directly only to report what is missing.
template <class Emit>
std::optional<CalcError> expand_element_into(std::string_view element, double count, Emit& emit) {
    const ElementEntry* entry = find_element_entry(element);
    if (entry != nullptr && entry->expandable) {
        for (const ExpandedIsotope& isotope : entry->isotopes) {
            emit(isotope.nuclide, isotope.atomic_mass, isotope.weight * count);
        }
        return std::nullopt;
    }
    auto isotopes = natural_isotopes(element);
    if (!isotopes) return isotopes.take_error();
    for (const IsotopeFraction& isotope : *isotopes) {
        const auto mass = atomic_mass(isotope.nuclide);
        if (!mass) return mass.error();
        emit(isotope.nuclide, *mass, *mass * isotope.atom_fraction * count);
    }
    return std::nullopt;
}

// Calls emit(nuclide, atomic_mass, weight) for every pair of the key's
// expansion, in order: a nuclide with an atomic mass, else an element, else a
// formula. A formula is read completely before any of its symbols is expanded,
// so a parse error further on wins over a symbol without a natural composition.
template <class Emit>
std::optional<CalcError> expand_key(std::string_view key, Emit& emit) {
    // The common case, an element symbol, straight from the element table.
    const ElementEntry* entry = find_element_entry(key);
    if (entry != nullptr && entry->is_element && !entry->is_nuclide && entry->expandable) {
        return expand_element_into(key, 1.0, emit);
    }
    if (is_nuclide(key)) {
        const auto mass = atomic_mass(key);
        if (!mass) return mass.error();
        emit(key, *mass, *mass);
        return std::nullopt;
    }
    if (entry != nullptr && entry->is_element) return expand_element_into(key, 1.0, emit);

    if (auto error = check_formula(key)) return error;
    std::size_t pos = 0;
    while (pos < key.size()) {
        auto term = read_formula_term(key, pos);
        if (!term) throw InternalFault("formula term failed on the second reading");
        if (auto error = expand_element_into(term->symbol, term->count, emit)) return error;
    }
    return std::nullopt;
}

// The first eight bytes of a name as a big-endian number, zero-padded: ordering
// these numbers orders the names byte-wise (names hold no NUL bytes, and a
// shorter name sorts first), and equal numbers mean equal names when both are
// at most eight bytes long, as every nuclide name is.
std::uint64_t name_prefix(std::string_view name) {
    std::uint64_t key = 0;
    const std::size_t n = std::min<std::size_t>(name.size(), 8);
    for (std::size_t i = 0; i < n; ++i) {
        key |= std::uint64_t{static_cast<unsigned char>(name[i])} << (56 - 8 * i);
    }
    return key;
}

// One pair of the working list. Plain fields so that the inline buffer below
// needs no initialisation.
struct Work {
    std::uint64_t prefix;
    const char* name;
    std::size_t name_size;
    double atomic_mass;
    double value;

    std::string_view nuclide() const { return {name, name_size}; }
};

bool name_less(const Work& a, const Work& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (a.name_size <= 8 && b.name_size <= 8) return false;
    return a.nuclide() < b.nuclide();
}

bool same_name(const Work& a, const Work& b) {
    if (a.prefix != b.prefix) return false;
    if (a.name_size <= 8 && b.name_size <= 8) return true;
    return a.nuclide() == b.nuclide();
}

// The working list: held inline for ordinary compositions, spilled to the heap
// beyond that.
class WorkList {
public:
    static constexpr std::size_t kInline = 96;

    void push(std::string_view nuclide, double atomic_mass, double value) {
        const Work w{name_prefix(nuclide), nuclide.data(), nuclide.size(), atomic_mass, value};
        if (spill_.empty()) {
            if (size_ < kInline) {
                inline_[size_++] = w;
                return;
            }
            spill_.reserve(2 * kInline);
            spill_.assign(inline_, inline_ + size_);
        }
        spill_.push_back(w);
        ++size_;
    }
    Work* begin() { return spill_.empty() ? inline_ : spill_.data(); }
    Work* end() { return begin() + size_; }
    std::size_t size() const { return size_; }

private:
    Work inline_[kInline];
    std::vector<Work> spill_;
    std::size_t size_ = 0;
};

// Stable sort by name: entries with equal names keep their list order, so the
// merge below adds them in that order.
void sort_by_name(Work* first, Work* last) {
    if (last - first > 64) {
        std::stable_sort(first, last, name_less);
        return;
    }
    for (Work* i = first + (first != last); i < last; ++i) {
        const Work item = *i;
        Work* j = i;
        while (j > first && name_less(item, *(j - 1))) {
            *j = *(j - 1);
            --j;
        }
        *j = item;
    }
}

bool positive_finite(double x) { return x > 0.0 && std::isfinite(x); }

}  // namespace

std::optional<FractionType> fraction_type_from(std::string_view text) {
    if (text == "mass") return FractionType::Mass;
    if (text == "atom") return FractionType::Atom;
    return std::nullopt;
}

Result<WeightedNuclides> expand_element(std::string_view element) {
    WeightedNuclides out;
    auto emit = [&out](std::string_view nuclide, double, double weight) {
        out.push_back({nuclide, weight});
    };
    if (auto error = expand_element_into(element, 1.0, emit)) return std::move(*error);
    return out;
}

Result<WeightedNuclides> resolve_key(std::string_view key) {
    WeightedNuclides out;
    auto emit = [&out](std::string_view nuclide, double, double weight) {
        out.push_back({nuclide, weight});
    };
    if (auto error = expand_key(key, emit)) return std::move(*error);
    return out;
}

Result<NuclideFractions> resolve_composition(std::span<const CompositionEntry> composition,
                                             std::string_view fraction_type) {
    for (const auto& entry : composition) {
        if (!(entry.second > 0.0)) return CalcError::invalid_composition();
    }
    const auto type = fraction_type_from(fraction_type);
    if (!type) return CalcError::invalid_composition();

    WorkList work;
    auto emit = [&work](std::string_view nuclide, double mass, double weight) {
        work.push(nuclide, mass, weight);
    };
    for (const auto& [key, fraction] : composition) {
        const std::size_t first = work.size();
        if (auto error = expand_key(key, emit)) return std::move(*error);
        Work* const begin = work.begin() + first;
        Work* const end = work.end();
        double total = 0.0;
        for (Work* w = begin; w != end; ++w) total += w->value;
        // A key without mass ("H0") cannot carry a fraction of the material.
        if (!positive_finite(total)) return CalcError::invalid_composition();
        for (Work* w = begin; w != end; ++w) {
            w->value = *type == FractionType::Mass ? (fraction * w->value) / total
                                                   : fraction * w->value / total * total;
        }
    }

    double sum = 0.0;
    for (const Work& w : work) sum += w.value;
    if (!positive_finite(sum)) return CalcError::invalid_composition();
    for (Work& w : work) w.value /= sum;

    sort_by_name(work.begin(), work.end());
    NuclideFractions out;
    out.reserve(work.size());
    for (const Work* w = work.begin(); w != work.end();) {
        const Work* run = w;
        double value = 0.0;
        for (; w != work.end() && same_name(*w, *run); ++w) value += w->value;
        out.push_back({std::string(run->nuclide()), value, run->atomic_mass});
    }
    return out;
}

}  // namespace tolvane
