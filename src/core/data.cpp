#include "core/data.h"

#include <bit>
#include <cstdint>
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

constexpr bool zero_padded(const tables::CurveRow& row) {
    for (std::size_t i = key_of(row).size(); i < tables::name_capacity; ++i) {
        if (row.key[i] != '\0') return false;
    }
    return true;
}

// Keys strictly ascending byte-wise (string_view compares as unsigned bytes)
// and zero-padded, every curve at least two points and inside the image.
template <std::size_t N>
constexpr bool well_formed(const tables::CurveRow (&rows)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        if (rows[i].count < 2 || !zero_padded(rows[i])) return false;
        if (std::size_t{rows[i].offset} + 2 * std::size_t{rows[i].count} > tables::image_doubles) return false;
        if (i > 0 && !(key_of(rows[i - 1]) < key_of(rows[i]))) return false;
    }
    return true;
}

static_assert(std::size(tables::removal_rows) == 557 && well_formed(tables::removal_rows));
static_assert(std::size(tables::photon_rows) == 100 && well_formed(tables::photon_rows));
static_assert(std::size(tables::photon_dose_rows) == 6 && well_formed(tables::photon_dose_rows));
static_assert(std::size(tables::neutron_dose_rows) == 6 && well_formed(tables::neutron_dose_rows));

// A name as two big-endian 64-bit words of its first sixteen bytes, zero
// padded. Stored keys hold no NUL byte, so comparing the word pairs orders the
// keys exactly as comparing their bytes does (a shorter name sorts first), and
// equal pairs mean equal names.
struct NameKey {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;

    friend constexpr bool operator<(const NameKey& a, const NameKey& b) {
        return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo;
    }
    friend constexpr bool operator==(const NameKey& a, const NameKey& b) = default;
};

static_assert(tables::name_capacity == 16);

inline std::uint64_t big_endian_word(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return word;
}

// The key of a stored row: its sixteen bytes are the zero-padded name.
inline NameKey row_key(const tables::CurveRow& row) {
    return {big_endian_word(row.key), big_endian_word(row.key + 8)};
}

// The key of a looked-up name, or nothing when no stored key can equal it
// (longer than a row holds, or holding a NUL byte).
std::optional<NameKey> name_key(std::string_view name) {
    if (name.size() > tables::name_capacity) return std::nullopt;
    char bytes[tables::name_capacity] = {};
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\0') return std::nullopt;
        bytes[i] = name[i];
    }
    return NameKey{big_endian_word(bytes), big_endian_word(bytes + 8)};
}

// Binary search by byte-wise name order.
template <std::size_t N>
const tables::CurveRow* find_row(const tables::CurveRow (&rows)[N], std::string_view name) {
    const auto key = name_key(name);
    if (!key) return nullptr;
    std::size_t first = 0;
    std::size_t count = N;
    while (count > 0) {
        const std::size_t half = count / 2;
        if (row_key(rows[first + half]) < *key) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    if (first == N || !(row_key(rows[first]) == *key)) return nullptr;
    return &rows[first];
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
