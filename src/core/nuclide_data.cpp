#include "core/nuclide_data.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "tables/index.h"

namespace tolvane {
namespace {

static_assert(std::size(tables::element_symbols) == 119);
static_assert(std::size(tables::atomic_mass_rows) == 306);
static_assert(std::size(tables::natural_abundance_rows) == 83);

template <std::size_t N>
std::string_view row_name(const char (&name)[N]) {
    return {name, ::strnlen(name, N)};
}

// The three hashed indices, each built on the first lookup that needs it
// (function-local statics: initialisation runs once, other threads wait).

const std::unordered_map<std::string_view, int>& z_by_symbol() {
    static const auto map = [] {
        std::unordered_map<std::string_view, int> m;
        m.reserve(std::size(tables::element_symbols));
        for (std::size_t z = 1; z < std::size(tables::element_symbols); ++z) {
            m.emplace(row_name(tables::element_symbols[z].symbol), static_cast<int>(z));
        }
        return m;
    }();
    return map;
}

const std::unordered_map<std::string_view, double>& mass_by_nuclide() {
    static const auto map = [] {
        std::unordered_map<std::string_view, double> m;
        m.reserve(std::size(tables::atomic_mass_rows));
        for (const auto& row : tables::atomic_mass_rows) {
            m.emplace(row_name(row.nuclide), row.mass);
        }
        return m;
    }();
    return map;
}

const std::unordered_map<std::string_view, const tables::AbundanceRow*>& abundance_by_element() {
    static const auto map = [] {
        std::unordered_map<std::string_view, const tables::AbundanceRow*> m;
        m.reserve(std::size(tables::natural_abundance_rows));
        for (const auto& row : tables::natural_abundance_rows) {
            m.emplace(row_name(row.element), &row);
        }
        return m;
    }();
    return map;
}

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits only, value within an unsigned 32-bit integer.
bool is_u32_number(std::string_view digits) {
    if (digits.empty()) return false;
    std::uint64_t value = 0;
    for (char c : digits) {
        if (!is_digit(c)) return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > UINT32_MAX) return false;
    }
    return true;
}

}  // namespace

bool is_element(std::string_view symbol) { return z_by_symbol().count(symbol) != 0; }

bool is_nuclide(std::string_view name) { return mass_by_nuclide().count(name) != 0; }

int atomic_number(std::string_view symbol) {
    const auto& map = z_by_symbol();
    auto it = map.find(symbol);
    return it == map.end() ? 0 : it->second;
}

Result<double> atomic_mass(std::string_view nuclide) {
    const auto& map = mass_by_nuclide();
    auto it = map.find(nuclide);
    if (it == map.end()) return CalcError::unknown_nuclide(std::string(nuclide));
    return it->second;
}

Result<std::vector<IsotopeFraction>> natural_isotopes(std::string_view element) {
    const auto& map = abundance_by_element();
    auto it = map.find(element);
    if (it == map.end()) return CalcError::unknown_element(std::string(element));
    const tables::AbundanceRow& row = *it->second;
    std::vector<IsotopeFraction> isotopes;
    isotopes.reserve(row.count);
    for (std::size_t i = row.first; i < std::size_t{row.first} + row.count; ++i) {
        const auto& iso = tables::natural_isotope_rows[i];
        isotopes.push_back({row_name(iso.nuclide), iso.atom_fraction});
    }
    return isotopes;
}

std::string_view element_of(std::string_view name) {
    if (name.empty() || !is_upper(name[0])) return name;
    std::size_t stop = 1;
    while (stop < name.size() && is_lower(name[stop])) ++stop;
    if (stop == name.size()) return name;
    if (!is_u32_number(name.substr(stop))) return name;
    return name.substr(0, stop);
}

}  // namespace tolvane
