// Lookups of curve records by name: every stored key finds its own row, and
// names that differ from every key only by a prefix, an extra byte, a NUL or
// their length find nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/data.h"
#include "tables/image.h"
#include "tables/index.h"

namespace tolvane {
namespace {

std::string key_of(const tables::CurveRow& row) { return {row.key, ::strnlen(row.key, sizeof row.key)}; }

template <std::size_t N>
void expect_every_key_finds_its_row(const tables::CurveRow (&rows)[N],
                                    Result<CurveRecord> (*find)(std::string_view)) {
    for (const auto& row : rows) {
        const std::string key = key_of(row);
        auto rec = find(key);
        ASSERT_TRUE(rec.ok()) << key;
        EXPECT_EQ(rec->key, key);
        EXPECT_EQ(rec->energies.data(), tolvane_table_image + row.offset) << key;
        EXPECT_EQ(rec->energies.size(), row.count) << key;
        EXPECT_EQ(rec->values.data(), tolvane_table_image + row.offset + row.count) << key;
    }
}

TEST(CurveLookup, EveryRemovalKeyFindsItsRow) {
    expect_every_key_finds_its_row(tables::removal_rows, find_removal_record);
}

TEST(CurveLookup, EveryPhotonKeyFindsItsRow) {
    expect_every_key_finds_its_row(tables::photon_rows, find_photon_record);
}

// Names near stored keys: each one must miss with the error naming it.
std::vector<std::string> near_misses(const std::string& key) {
    std::vector<std::string> out;
    out.push_back(key.substr(0, key.size() - 1));    // a proper prefix (may be a key itself)
    out.push_back(key + "0");                        // one byte more
    out.push_back(key + std::string(1, '\0'));       // a trailing NUL
    out.push_back(std::string(1, '\0') + key);       // a leading NUL
    out.push_back(key + std::string(16, 'x'));       // longer than any row holds
    std::string last_up = key;
    last_up.back() = static_cast<char>(last_up.back() + 1);
    out.push_back(last_up);
    std::string high_byte = key;
    high_byte[0] = static_cast<char>(0xC3);         // a byte above ASCII sorts after every key
    out.push_back(high_byte);
    return out;
}

template <std::size_t N>
bool is_key(const tables::CurveRow (&rows)[N], const std::string& name) {
    for (const auto& row : rows) {
        if (key_of(row) == name) return true;
    }
    return false;
}

TEST(CurveLookup, NamesNearKeysMissWithTheirError) {
    int checked = 0;
    for (const auto& row : tables::removal_rows) {
        for (const std::string& name : near_misses(key_of(row))) {
            if (is_key(tables::removal_rows, name)) continue;
            auto rec = find_removal_record(name);
            ASSERT_FALSE(rec.ok()) << name;
            EXPECT_EQ(rec.error().kind, ErrorKind::UnknownNuclide) << name;
            ++checked;
        }
    }
    for (const auto& row : tables::photon_rows) {
        for (const std::string& name : near_misses(key_of(row))) {
            if (is_key(tables::photon_rows, name)) continue;
            auto rec = find_photon_record(name);
            ASSERT_FALSE(rec.ok()) << name;
            EXPECT_EQ(rec.error().kind, ErrorKind::UnknownElement) << name;
            ++checked;
        }
    }
    EXPECT_GT(checked, 4000);
}

TEST(CurveLookup, EmptyAndExtremeNamesMiss) {
    for (const std::string name : {std::string(), std::string(1, '\0'), std::string(15, 'z'),
                                   std::string(16, 'z'), std::string(17, 'A'), std::string("\x7f")}) {
        EXPECT_FALSE(find_removal_record(name).ok()) << name.size();
        EXPECT_FALSE(find_photon_record(name).ok()) << name.size();
    }
}

TEST(CurveLookup, DoseGeometriesAreExact) {
    for (const char* geometry : {"AP", "ISO", "LLAT", "PA", "RLAT", "ROT"}) {
        EXPECT_TRUE(find_dose_record(Particle::Photon, geometry).has_value()) << geometry;
        EXPECT_TRUE(find_dose_record(Particle::Neutron, geometry).has_value()) << geometry;
    }
    for (const char* geometry : {"ap", "A", "APX", "", "ROTA"}) {
        EXPECT_FALSE(find_dose_record(Particle::Photon, geometry).has_value()) << geometry;
    }
}

}  // namespace
}  // namespace tolvane
