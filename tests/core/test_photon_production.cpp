// The photon-production table and its evaluation at a neutron energy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/interpolation.h"
#include "core/photon_production.h"
#include "core/photon_spectrum_mix.h"
#include "tables/photon_production_index.h"

namespace tolvane {
namespace {

double trapezoid(std::span<const double> e, std::span<const double> p) {
    double total = 0.0;
    for (std::size_t k = 0; k + 1 < e.size(); ++k) {
        if (e[k + 1] > e[k]) total += (e[k + 1] - e[k]) * ((p[k] + p[k + 1]) * 0.5);
    }
    return total;
}

std::vector<std::string> table_keys() {
    std::vector<std::string> keys;
    for (const auto& row : tables::production_rows) keys.emplace_back(row.nuclide);
    return keys;
}

// --- the table -----------------------------------------------------------

struct PresenceCase {
    const char* name;
    bool has_record;
};

class ProductionPresence : public ::testing::TestWithParam<PresenceCase> {};

TEST_P(ProductionPresence, FindsExactlyTheNuclidesWithTheirOwnPhotonData) {
    const auto& c = GetParam();
    const auto record = find_production_record(c.name);
    ASSERT_EQ(record.has_value(), c.has_record) << c.name;
    if (record) EXPECT_EQ(record->name(), c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ProductionPresence,
    ::testing::Values(
        // first and last keys, and keys that sort unlike their mass numbers
        PresenceCase{"Ac225", true}, PresenceCase{"Zr96", true}, PresenceCase{"Mo92", true},
        PresenceCase{"Ru101", true}, PresenceCase{"Ru97", false},
        PresenceCase{"Pb208", true}, PresenceCase{"Fe56", true}, PresenceCase{"U235", true},
        // evaluations of their own with MF12-MF15 photons, or photons only in MF6
        PresenceCase{"Fe57", true}, PresenceCase{"Ni58", true}, PresenceCase{"Pu239", true},
        PresenceCase{"Ca40", true}, PresenceCase{"Sm153", true}, PresenceCase{"Pb206", true},
        PresenceCase{"Zn64", true}, PresenceCase{"Os190", true}, PresenceCase{"Pb204", true},
        PresenceCase{"V50", true}, PresenceCase{"Ag117", true},
        // no record: hydrogen, stand-ins of the removal table, evaluations
        // staged without their photon files, nuclides outside the table's key set
        PresenceCase{"H1", false}, PresenceCase{"Cr52", false}, PresenceCase{"W184", false},
        PresenceCase{"Mn55", false}, PresenceCase{"Ba138", false}, PresenceCase{"Pb207", false},
        PresenceCase{"He3", false},
        // exact, case-sensitive names only
        PresenceCase{"fe56", false}, PresenceCase{"Fe", false}, PresenceCase{"Fe56 ", false},
        PresenceCase{"", false}, PresenceCase{"Zr97", false}));

TEST(ProductionTable, ShapeOfTheStagedEvaluations) {
    std::size_t with_continuum = 0, with_lines = 0, with_both = 0, spectra = 0, closing = 0;
    for (const auto& key : table_keys()) {
        const auto record = find_production_record(key);
        ASSERT_TRUE(record.has_value()) << key;
        const bool c = record->continuum_count() > 0, l = record->line_grid().has_value();
        EXPECT_TRUE(c || l) << key << " has neither continuum nor lines";
        with_continuum += c;
        with_lines += l;
        with_both += c && l;
        for (std::size_t r = 0; r < record->continuum_count(); ++r) {
            const auto reaction = record->continuum(r);
            for (std::size_t s = 0; s < reaction.spectrum_count(); ++s) {
                const auto e = reaction.spectrum(s).energies;
                const auto p = reaction.spectrum(s).densities;
                ++spectra;
                closing += e[e.size() - 1] == e[e.size() - 2] && p[p.size() - 1] == 0.0;
            }
        }
    }
    EXPECT_EQ(table_keys().size(), 387u);
    EXPECT_EQ(with_continuum, 180u);
    EXPECT_EQ(with_lines, 300u);
    EXPECT_EQ(with_both, 93u);
    EXPECT_EQ(spectra, 13370u);
    EXPECT_EQ(closing, 56u);
}

TEST(ProductionTable, EveryCurveIsPhysical) {
    for (const auto& key : table_keys()) {
        const auto record = *find_production_record(key);
        for (std::size_t r = 0; r < record.continuum_count(); ++r) {
            const auto reaction = record.continuum(r);
            const auto e = reaction.energies();
            ASSERT_GE(e.size(), 2u) << key;
            EXPECT_TRUE(std::is_sorted(e.begin(), e.end())) << key;
            const auto xs = reaction.cross_sections();
            EXPECT_TRUE(std::all_of(xs.begin(), xs.end(), [](double v) { return v >= 0.0; })) << key;
            EXPECT_TRUE(std::any_of(xs.begin(), xs.end(), [](double v) { return v > 0.0; })) << key;
            for (std::size_t s = 0; s < reaction.spectrum_count(); ++s) {
                const auto spectrum = reaction.spectrum(s);
                ASSERT_GE(spectrum.energies.size(), 2u) << key;
                EXPECT_TRUE(std::is_sorted(spectrum.energies.begin(), spectrum.energies.end())) << key;
                EXPECT_TRUE(std::all_of(spectrum.densities.begin(), spectrum.densities.end(),
                                        [](double v) { return v >= 0.0; }))
                    << key;
                EXPECT_NEAR(trapezoid(spectrum.energies, spectrum.densities), 1.0, 1e-12) << key << " spectrum " << s;
            }
        }
        if (const auto grid = record.line_grid()) {
            EXPECT_TRUE(std::is_sorted(grid->begin(), grid->end())) << key;
            const auto energies = record.line_energies();
            EXPECT_TRUE(std::adjacent_find(energies.begin(), energies.end(), std::greater_equal<>()) == energies.end())
                << key << ": line energies not strictly ascending";
            EXPECT_GT(energies.front(), 0.0) << key;
            for (std::size_t i = 0; i < energies.size(); ++i) {
                const auto line = record.line_cross_section(i);
                EXPECT_TRUE(std::any_of(line.cross_sections.begin(), line.cross_sections.end(),
                                        [](double v) { return v > 0.0; }))
                    << key << " line " << i;
                EXPECT_TRUE(std::all_of(line.cross_sections.begin(), line.cross_sections.end(),
                                        [](double v) { return v >= 0.0; }))
                    << key << " line " << i;
                EXPECT_TRUE(std::is_sorted(line.fraction_energies.begin(), line.fraction_energies.end()))
                    << key << " line " << i;
                EXPECT_TRUE(std::all_of(line.fraction_values.begin(), line.fraction_values.end(),
                                        [](double v) { return v >= 0.0 && v <= 1.0; }))
                    << key << " line " << i;
            }
        }
    }
}

TEST(ProductionTable, Pb208HasOneCaptureContinuumAndNoLines) {
    const auto record = *find_production_record("Pb208");
    EXPECT_FALSE(record.line_grid().has_value());
    EXPECT_TRUE(record.line_energies().empty());
    ASSERT_EQ(record.continuum_count(), 1u);
    const auto reaction = record.continuum(0);
    EXPECT_EQ(reaction.energies().front(), 1e-05);
    EXPECT_EQ(reaction.energies().back(), 1.5e8);
    ASSERT_EQ(reaction.spectrum_count(), 29u);
    EXPECT_EQ(reaction.spectrum(0).incident_energy, 1e-05);
    EXPECT_EQ(reaction.spectrum(28).incident_energy, 1.5e8);
}

// A line's stored stretch read alone gives what the whole line grid (zeros
// outside the stretch) gives, at every grid energy and between them.
TEST(ProductionTable, LineStretchesReadLikeWholeLines) {
    for (const char* key : {"Fe56", "O16", "F19", "B10", "U238", "Al27"}) {
        const auto record = *find_production_record(key);
        const auto grid = *record.line_grid();
        std::vector<double> probes(grid.begin(), grid.end());
        for (std::size_t j = 0; j + 1 < grid.size(); ++j) probes.push_back(grid[j] + (grid[j + 1] - grid[j]) * 0.5);
        probes.push_back(grid.front() * 0.5);
        probes.push_back(grid.back() * 2.0);
        for (std::size_t i = 0; i < record.line_energies().size(); ++i) {
            const auto line = record.line_cross_section(i);
            const std::size_t first = static_cast<std::size_t>(line.energies.data() - grid.data());
            std::vector<double> whole(grid.size(), 0.0);
            std::copy(line.cross_sections.begin(), line.cross_sections.end(), whole.begin() + first);
            for (double e : probes) {
                const double expected = interpolate(grid, whole, e).value_or(0.0) * line.scale;
                ASSERT_EQ(line.at(e), expected)
                    << key << " line " << i << " at " << e;
            }
        }
    }
}

// Photons given as shares of a reaction product's yield: the base (yield
// times cross section) read by the tables' law, times the share read lin-lin
// between the incident energies it is tabulated at, and nothing outside them.
TEST(ProductionTable, FractionLinesReadAsBaseTimesLinearShare) {
    std::size_t fraction_lines = 0;
    for (const char* key : {"Zn64", "Os190", "V50", "Ca40", "Pb204"}) {
        const auto record = *find_production_record(key);
        for (std::size_t i = 0; i < record.line_energies().size(); ++i) {
            const auto line = record.line_cross_section(i);
            if (line.fraction_energies.empty()) continue;
            ++fraction_lines;
            const auto fe = line.fraction_energies;
            const auto fv = line.fraction_values;
            std::vector<double> probes(line.energies.begin(), line.energies.end());
            for (std::size_t j = 0; j + 1 < fe.size(); ++j) {
                probes.push_back(fe[j]);
                probes.push_back(fe[j] + (fe[j + 1] - fe[j]) * 0.3);
            }
            for (double e : probes) {
                double share = 0.0;
                if (e >= fe.front() && e <= fe.back()) {
                    std::size_t j = static_cast<std::size_t>(std::upper_bound(fe.begin(), fe.end(), e) - fe.begin()) - 1;
                    if (j + 1 == fe.size()) --j;
                    share = fe[j + 1] == fe[j] ? fv[j + 1] : fv[j] + (fv[j + 1] - fv[j]) * ((e - fe[j]) / (fe[j + 1] - fe[j]));
                }
                const double base = interpolate(line.energies, line.cross_sections, e).value_or(0.0);
                ASSERT_DOUBLE_EQ(line.at(e), base * share * line.scale) << key << " line " << i << " at " << e;
            }
            EXPECT_EQ(line.at(fe.front() * 0.999), 0.0) << key << " line " << i;
        }
    }
    EXPECT_GT(fraction_lines, 1000u);
}

// --- discrete_photon_lines -----------------------------------------------

TEST(DiscretePhotonLines, NothingWithoutLines) {
    EXPECT_TRUE(discrete_photon_lines("H1", 1e6).empty());
    EXPECT_TRUE(discrete_photon_lines("Unknown1", 1e6).empty());
    EXPECT_TRUE(discrete_photon_lines("Pb208", 1e6).empty());  // continuum only
    EXPECT_TRUE(discrete_photon_lines("Fe56", 1e-6).empty());  // below the grid
    EXPECT_TRUE(discrete_photon_lines("Fe56", 2e8).empty());   // above the grid
}

TEST(DiscretePhotonLines, ReturnsEachLineWithProductionInStoredOrder) {
    const auto record = *find_production_record("Fe56");
    const auto energies = record.line_energies();
    for (double e : {1e-5, 0.0253, 5e5, 9e5, 2e6, 1.4e7, 1.5e8}) {
        const auto lines = discrete_photon_lines("Fe56", e);
        std::vector<PhotonLine> expected;
        for (std::size_t i = 0; i < energies.size(); ++i) {
            const auto line = record.line_cross_section(i);
            const double v = interpolate(line.energies, line.cross_sections, e).value_or(0.0) * line.scale;
            if (v > 0.0) expected.push_back({energies[i], v});
        }
        ASSERT_EQ(lines.size(), expected.size()) << e;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].energy_ev, expected[i].energy_ev);
            EXPECT_EQ(lines[i].cross_section_b, expected[i].cross_section_b);
        }
    }
}

TEST(DiscretePhotonLines, InelasticLinesAppearAboveTheirThreshold) {
    // The first excited level of Fe56 (847 keV) is reached above about 862 keV
    // neutron energy.
    auto has_first_level_line = [](double neutron_energy) {
        const auto lines = discrete_photon_lines("Fe56", neutron_energy);
        return std::any_of(lines.begin(), lines.end(), [](const PhotonLine& l) { return l.energy_ev == 847000.0; });
    };
    EXPECT_FALSE(has_first_level_line(8.5e5));
    EXPECT_TRUE(has_first_level_line(2e6));
    // Thermal capture lines of B10 (its MF3 capture is pointwise, no resolved range)
    EXPECT_FALSE(discrete_photon_lines("B10", 0.0253).empty());
}

// Thermal capture in iron: inside the resolved range the capture cross
// section is the reconstructed one, so the capture lines are there.
TEST(DiscretePhotonLines, IronCaptureLinesAtThermalEnergy) {
    const auto lines = discrete_photon_lines("Fe56", 0.0253);
    ASSERT_GE(lines.size(), 2u);
    std::vector<PhotonLine> strongest(lines);
    std::sort(strongest.begin(), strongest.end(),
              [](const PhotonLine& a, const PhotonLine& b) { return a.cross_section_b > b.cross_section_b; });
    // The two ground-state transitions of Fe57 near 7.6 MeV lead.
    EXPECT_EQ(strongest[0].energy_ev, 7631200.0);
    EXPECT_EQ(strongest[1].energy_ev, 7645600.0);
    // Energy balance: every capture releases the neutron separation energy of
    // Fe57 (7.646 MeV) as photons, so the photon energy produced per unit
    // fluence over that energy is the capture cross section, 2.59 b at 0.0253 eV.
    double energy_b = 0.0;
    for (const auto& l : lines) energy_b += l.energy_ev * l.cross_section_b;
    for (const auto& s : continuum_photon_spectra("Fe56", 0.0253)) {
        std::vector<double> weighted(s.energies_ev.size());
        for (std::size_t j = 0; j < weighted.size(); ++j) weighted[j] = s.energies_ev[j] * s.densities[j];
        energy_b += s.cross_section_b * trapezoid(s.energies_ev, weighted);
    }
    EXPECT_NEAR(energy_b / 7.646e6, 2.59, 0.15);
    // Slow-neutron capture goes as 1/v: ten times the energy, sqrt(10) less.
    const auto tenfold = discrete_photon_lines("Fe56", 0.253);
    ASSERT_EQ(tenfold.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NEAR(lines[i].cross_section_b / tenfold[i].cross_section_b, std::sqrt(10.0), 0.01)
            << lines[i].energy_ev;
    }
}

// Energy balance of thermal capture for evaluations that give their photons
// as shares of the capture product: the photon energy produced per unit
// fluence over the capture Q value is the capture cross section, here the
// evaluation's own at 0.0253 eV (resonances reconstructed and broadened to
// 293.6 K) and its MF3 Q value.
struct BalanceCase {
    const char* nuclide;
    double q_ev;
    double capture_b;
};

class ProductCaptureBalance : public ::testing::TestWithParam<BalanceCase> {};

TEST_P(ProductCaptureBalance, PhotonEnergyOverQIsTheCaptureCrossSection) {
    const auto& c = GetParam();
    double energy_b = 0.0;
    for (const auto& l : discrete_photon_lines(c.nuclide, 0.0253)) energy_b += l.energy_ev * l.cross_section_b;
    for (const auto& s : continuum_photon_spectra(c.nuclide, 0.0253)) {
        std::vector<double> weighted(s.energies_ev.size());
        for (std::size_t j = 0; j < weighted.size(); ++j) weighted[j] = s.energies_ev[j] * s.densities[j];
        energy_b += s.cross_section_b * trapezoid(s.energies_ev, weighted);
    }
    EXPECT_NEAR(energy_b / c.q_ev / c.capture_b, 1.0, 0.03) << c.nuclide;
}

INSTANTIATE_TEST_SUITE_P(Mf6Evaluations, ProductCaptureBalance,
                         ::testing::Values(BalanceCase{"Zn64", 7979320.0, 0.7871963},
                                           BalanceCase{"Os190", 5758720.0, 13.10487},
                                           BalanceCase{"V50", 11051200.0, 44.67584}));

// --- continuum_photon_spectra --------------------------------------------

TEST(ContinuumPhotonSpectra, NothingWhereNoReactionProduces) {
    EXPECT_TRUE(continuum_photon_spectra("H1", 1e6).empty());
    EXPECT_TRUE(continuum_photon_spectra("Cr52", 1e6).empty());  // a stand-in
    EXPECT_TRUE(continuum_photon_spectra("O16", 1e6).empty());   // lines only
    EXPECT_TRUE(continuum_photon_spectra("Pb208", 2e8).empty());  // above the grid
    EXPECT_TRUE(continuum_photon_spectra("Pb208", 1e-6).empty());
}

TEST(ContinuumPhotonSpectra, MixesTheTwoSpectraAroundTheNeutronEnergy) {
    const auto reaction = find_production_record("Pb208")->continuum(0);
    const auto s3 = reaction.spectrum(3), s4 = reaction.spectrum(4);
    const double e = s3.incident_energy + (s4.incident_energy - s3.incident_energy) * 0.25;
    const auto spectra = continuum_photon_spectra("Pb208", e);
    ASSERT_EQ(spectra.size(), 1u);
    const auto& out = spectra[0];
    EXPECT_EQ(out.cross_section_b, *interpolate(reaction.energies(), reaction.cross_sections(), e));
    const auto longer = s4.energies.size() > s3.energies.size() ? s4 : s3;
    ASSERT_EQ(out.energies_ev.size(), longer.energies.size());
    EXPECT_TRUE(std::equal(out.energies_ev.begin(), out.energies_ev.end(), longer.energies.begin()));
    for (std::size_t j = 0; j < out.energies_ev.size(); ++j) {
        const double p0 = interpolate(s3.energies, s3.densities, out.energies_ev[j]).value_or(0.0);
        const double p1 = interpolate(s4.energies, s4.densities, out.energies_ev[j]).value_or(0.0);
        EXPECT_DOUBLE_EQ(out.densities[j], 0.75 * p0 + 0.25 * p1) << j;
    }
    EXPECT_NEAR(trapezoid(out.energies_ev, out.densities), 1.0, 0.05);
}

TEST(ContinuumPhotonSpectra, AtATabulatedEnergyGivesThatSpectrum) {
    // Pb208's capture is 0 at the top of its grid; at the bottom, inside the
    // resolved range, it is the reconstructed capture of a slow neutron.
    const auto reaction = find_production_record("Pb208")->continuum(0);
    EXPECT_TRUE(continuum_photon_spectra("Pb208", reaction.spectrum(28).incident_energy).empty());
    for (std::size_t k : {std::size_t{0}, std::size_t{5}, std::size_t{10}, std::size_t{27}}) {
        const auto s = reaction.spectrum(k);
        const auto spectra = continuum_photon_spectra("Pb208", s.incident_energy);
        ASSERT_EQ(spectra.size(), 1u) << k;
        for (std::size_t j = 0; j < spectra[0].energies_ev.size(); ++j) {
            EXPECT_EQ(spectra[0].densities[j], interpolate(s.energies, s.densities, spectra[0].energies_ev[j]).value_or(0.0))
                << k;
        }
    }
}

TEST(ContinuumPhotonSpectra, OneSpectrumPerProducingReactionInStoredOrder) {
    const auto record = *find_production_record("U235");
    ASSERT_EQ(record.continuum_count(), 3u);
    // Fission and capture photons (MF12) up to 1.09 MeV, nonelastic photons
    // (MF13) from there on: at each energy some reactions are skipped.
    for (auto [energy, skipped] : {std::pair{1e6, std::size_t{1}}, std::pair{2e6, std::size_t{2}}}) {
        const auto spectra = continuum_photon_spectra("U235", energy);
        std::vector<double> expected;
        for (std::size_t r = 0; r < record.continuum_count(); ++r) {
            const auto reaction = record.continuum(r);
            const double s = interpolate(reaction.energies(), reaction.cross_sections(), energy).value_or(0.0);
            if (s > 0.0) expected.push_back(s);
        }
        EXPECT_EQ(expected.size(), record.continuum_count() - skipped) << energy;
        ASSERT_EQ(spectra.size(), expected.size()) << energy;
        for (std::size_t i = 0; i < spectra.size(); ++i) EXPECT_EQ(spectra[i].cross_section_b, expected[i]);
    }
}

// Synthetic spectra for the cases the staged data do not reach: a single
// spectrum, and neutron energies outside the tabulated ones.
struct Tabulation {
    std::vector<double> energies, densities;
    double incident;
    OutgoingSpectrum view() const { return {energies, densities, incident}; }
};

TEST(MixSpectra, CopiesOutsideTheTabulatedEnergiesAndForASingleSpectrum) {
    const std::vector<Tabulation> spectra = {{{0.0, 1e6, 2e6}, {1e-6, 1e-6, 0.0}, 1e6},
                                             {{0.0, 2e6, 3e6, 4e6}, {0.0, 5e-7, 5e-7, 0.0}, 2e7}};
    auto at = [&spectra](std::size_t i) { return spectra[i].view(); };
    for (auto [count, energy, expected] : {std::tuple{std::size_t{2}, 5e5, 0}, std::tuple{std::size_t{2}, 3e7, 1},
                                           std::tuple{std::size_t{1}, 5e6, 0}, std::tuple{std::size_t{1}, 5e5, 0}}) {
        const auto out = mix_spectra(count, at, 2.5, energy);
        EXPECT_EQ(out.cross_section_b, 2.5);
        EXPECT_EQ(out.energies_ev, spectra[expected].energies) << energy;
        EXPECT_EQ(out.densities, spectra[expected].densities) << energy;
    }
}

TEST(MixSpectra, MixesOnTheLongerGridAndTheLowerOneOnATie) {
    const std::vector<Tabulation> spectra = {{{1e5, 1e6, 2e6}, {4.0, 2.0, 1.0}, 1e6},
                                             {{1e5, 2e6, 3e6}, {1.0, 1.0, 1.0}, 3e6},
                                             {{1e5, 1e6, 2e6, 4e6}, {2.0, 2.0, 2.0, 2.0}, 5e6}};
    auto at = [&spectra](std::size_t i) { return spectra[i].view(); };
    // between the first two (as many points): the first one's grid
    auto out = mix_spectra(3, at, 1.0, 1.5e6);
    EXPECT_EQ(out.energies_ev, spectra[0].energies);
    EXPECT_DOUBLE_EQ(out.densities[0], 4.0 + 0.25 * (1.0 - 4.0));
    EXPECT_DOUBLE_EQ(out.densities[2], 1.0 + 0.25 * (1.0 - 1.0));
    // at the last incident energy: the last interval, all of the upper spectrum, on its longer grid
    out = mix_spectra(3, at, 1.0, 5e6);
    EXPECT_EQ(out.energies_ev, spectra[2].energies);
    EXPECT_EQ(out.densities, spectra[2].densities);
    // between the last two: the third spectrum's longer grid; the second is 0 above 3e6
    out = mix_spectra(3, at, 1.0, 4e6);
    EXPECT_EQ(out.energies_ev, spectra[2].energies);
    EXPECT_DOUBLE_EQ(out.densities[3], 0.0 + 0.5 * (2.0 - 0.0));
}

}  // namespace
}  // namespace tolvane
