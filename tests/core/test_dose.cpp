#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/data.h"
#include "core/dose.h"

namespace tolvane {
namespace {

struct TellingRow {
    Particle particle;
    const char* geometry;
    double first_energy, first, at_1mev, last_energy, last;
};

class DoseTellingRows : public ::testing::TestWithParam<TellingRow> {};

double stored_at(const CurveRecord& curve, double energy) {
    for (std::size_t i = 0; i < curve.energies.size(); ++i) {
        if (curve.energies[i] == energy) return curve.values[i];
    }
    return -1.0;
}

TEST_P(DoseTellingRows, StoredExactlyAndReturnedAtGridPoints) {
    const auto& r = GetParam();
    auto record = find_dose_record(r.particle, r.geometry);
    ASSERT_TRUE(record) << r.geometry;
    EXPECT_EQ(record->key, r.geometry);
    EXPECT_EQ(record->energies.size(), r.particle == Particle::Photon ? 55u : 68u);
    const std::pair<double, double> points[] = {
        {r.first_energy, r.first}, {1e6, r.at_1mev}, {r.last_energy, r.last}};
    for (const auto& [energy, expected] : points) {
        EXPECT_EQ(stored_at(*record, energy), expected) << r.geometry << " at " << energy;
        // The log-log law gives exp(ln y) at a grid energy: equal to rounding.
        auto c = dose_coefficient(energy, r.particle, r.geometry);
        ASSERT_TRUE(c.ok()) << r.geometry << " at " << energy;
        EXPECT_DOUBLE_EQ(*c, expected) << r.geometry << " at " << energy;
    }
}

constexpr auto P = Particle::Photon;
constexpr auto N = Particle::Neutron;

INSTANTIATE_TEST_SUITE_P(
    Icrp116, DoseTellingRows,
    ::testing::Values(TellingRow{P, "AP", 1e4, 0.0685, 4.49, 1e10, 90.4},
                      TellingRow{P, "PA", 1e4, 0.0184, 3.84, 1e10, 154.0},
                      TellingRow{P, "LLAT", 1e4, 0.0189, 3.21, 1e10, 230.0},
                      TellingRow{P, "RLAT", 1e4, 0.0182, 3.02, 1e10, 256.0},
                      TellingRow{P, "ROT", 1e4, 0.0337, 3.73, 1e10, 174.0},
                      TellingRow{P, "ISO", 1e4, 0.0288, 3.25, 1e10, 276.0},
                      TellingRow{N, "AP", 0.001, 3.09, 301.0, 1e10, 933.0},
                      TellingRow{N, "PA", 0.001, 1.85, 148.0, 1e10, 1170.0},
                      TellingRow{N, "LLAT", 0.001, 1.04, 115.0, 1e10, 1230.0},
                      TellingRow{N, "RLAT", 0.001, 0.893, 97.4, 1e10, 1260.0},
                      TellingRow{N, "ROT", 0.001, 1.7, 174.0, 1e10, 1140.0},
                      TellingRow{N, "ISO", 0.001, 1.29, 137.0, 1e10, 1320.0}));

TEST(DoseCoefficient, PhotonCurveIsNotMonotonicAtTheLowEnd) {
    EXPECT_DOUBLE_EQ(*dose_coefficient(1e4, P, "PA"), 0.0184);
    EXPECT_DOUBLE_EQ(*dose_coefficient(1.5e4, P, "PA"), 0.0155);
}

TEST(DoseCoefficient, LogLogBetweenGridPoints) {
    // 1e5 and 1.5e5 eV are neighbouring photon grid points.
    const double lo = *dose_coefficient(1e5, P, "AP");
    const double hi = *dose_coefficient(1.5e5, P, "AP");
    const double mid = *dose_coefficient(std::sqrt(1e5 * 1.5e5), P, "AP");
    EXPECT_NEAR(mid, std::sqrt(lo * hi), 1e-14 * mid);
}

TEST(DoseCoefficient, GeometryIsUpperCasedBeforeTheLookup) {
    const double ap = *dose_coefficient(1e6, P, "AP");
    for (const char* g : {"ap", "Ap", "aP"}) {
        auto c = dose_coefficient(1e6, P, g);
        ASSERT_TRUE(c.ok()) << g;
        EXPECT_EQ(*c, ap) << g;
    }
    // Full Unicode upper-casing: dotless i and long s become I and S.
    EXPECT_EQ(*dose_coefficient(1e6, N, "\xC4\xB1so"), *dose_coefficient(1e6, N, "ISO"));
    EXPECT_EQ(*dose_coefficient(1e6, N, "i\xC5\xBFo"), *dose_coefficient(1e6, N, "ISO"));
}

TEST(DoseCoefficient, UnknownGeometryCarriesTheNameAsPassed) {
    for (const char* g : {"XY", "xy", "", "AP ", "ISO\xC3\xA9", "\xFF"}) {
        auto c = dose_coefficient(1e6, P, g);
        ASSERT_FALSE(c.ok()) << g;
        EXPECT_EQ(c.error().kind, ErrorKind::UnknownGeometry);
        EXPECT_EQ(c.error().name, g);
    }
    // The geometry is checked before the energy.
    auto c = dose_coefficient(1.0, P, "XY");
    ASSERT_FALSE(c.ok());
    EXPECT_EQ(c.error().kind, ErrorKind::UnknownGeometry);
}

TEST(DoseCoefficient, OutsideTheGridNamesParticleDoseAndGeometry) {
    struct Case {
        double energy;
        Particle particle;
        const char* geometry;
        const char* name;
        double lo, hi;
    };
    const Case cases[] = {
        {5e3, P, "AP", "photon dose AP", 1e4, 1e10},
        {9.99e3, P, "ap", "photon dose ap", 1e4, 1e10},
        {1.1e10, P, "ISO", "photon dose ISO", 1e4, 1e10},
        {9e-4, N, "ROT", "neutron dose ROT", 0.001, 1e10},
        {2e10, N, "pa", "neutron dose pa", 0.001, 1e10},
    };
    for (const auto& c : cases) {
        auto r = dose_coefficient(c.energy, c.particle, c.geometry);
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error().kind, ErrorKind::EnergyOutOfRange);
        EXPECT_EQ(r.error().name, c.name);
        EXPECT_EQ(r.error().value, c.energy);
        EXPECT_EQ(r.error().range_min, c.lo);
        EXPECT_EQ(r.error().range_max, c.hi);
    }
}

}  // namespace
}  // namespace tolvane
