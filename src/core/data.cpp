#include "core/data.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "tables/image.h"
#include "tables/index.h"

namespace tolvane {
namespace {

constexpr std::string_view key_of(const tables::CurveRow& row) {
    std::size_t n = 0;
    while (n < tables::name_capacity && row.key[n] != '\0') ++n;
    return {row.key, n};
}

// Keys strictly ascending byte-wise (string_view compares as unsigned bytes),
// every curve at least two points and inside the image.
template <std::size_t N>
constexpr bool well_formed(const tables::CurveRow (&rows)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        if (rows[i].count < 2) return false;
        if (std::size_t{rows[i].offset} + 2 * std::size_t{rows[i].count} > tables::image_doubles) return false;
        if (i > 0 && !(key_of(rows[i - 1]) < key_of(rows[i]))) return false;
    }
    return true;
}

static_assert(std::size(tables::removal_rows) == 557 && well_formed(tables::removal_rows));
static_assert(std::size(tables::photon_rows) == 100 && well_formed(tables::photon_rows));
static_assert(std::size(tables::photon_dose_rows) == 6 && well_formed(tables::photon_dose_rows));
static_assert(std::size(tables::neutron_dose_rows) == 6 && well_formed(tables::neutron_dose_rows));

template <std::size_t N>
const tables::CurveRow* find_row(const tables::CurveRow (&rows)[N], std::string_view key) {
    const auto* it = std::lower_bound(std::begin(rows), std::end(rows), key,
                                      [](const tables::CurveRow& row, std::string_view k) { return key_of(row) < k; });
    if (it == std::end(rows) || key_of(*it) != key) return nullptr;
    return it;
}

CurveRecord record_of(const tables::CurveRow& row) {
    const double* base = tolvane_table_image + row.offset;
    return {key_of(row), {base, row.count}, {base + row.count, row.count}};
}

}  // namespace

Result<CurveRecord> find_removal_record(std::string_view nuclide) {
    const auto* row = find_row(tables::removal_rows, nuclide);
    if (row == nullptr) return CalcError::unknown_nuclide(std::string(nuclide));
    return record_of(*row);
}

Result<CurveRecord> find_photon_record(std::string_view element) {
    const auto* row = find_row(tables::photon_rows, element);
    if (row == nullptr) return CalcError::unknown_element(std::string(element));
    return record_of(*row);
}

std::optional<CurveRecord> find_dose_record(Particle particle, std::string_view geometry) {
    const auto* row = particle == Particle::Neutron ? find_row(tables::neutron_dose_rows, geometry)
                                                    : find_row(tables::photon_dose_rows, geometry);
    if (row == nullptr) return std::nullopt;
    return record_of(*row);
}

}  // namespace tolvane
