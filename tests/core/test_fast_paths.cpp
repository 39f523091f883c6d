// The engine's shortcuts (a shared ln E per energy, records kept per call,
// name lookups by 64-bit words) against the plain evaluation: the interpolation
// law written out step by step, removal_xs and photon_xs. Every value must be
// the same bits.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/cross_sections.h"
#include "core/data.h"
#include "core/engine.h"
#include "core/interpolation.h"
#include "core/nuclide_data.h"
#include "tables/index.h"

namespace tolvane {
namespace {

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// The law in its stated steps: a linear scan for the segment, then the linear
// or log-log formula with its five logarithms.
std::optional<double> reference_interpolate(std::span<const double> xs, std::span<const double> ys, double x) {
    const std::size_t n = xs.size();
    if (n < 2 || x < xs[0] || x > xs[n - 1] || std::isnan(x)) return std::nullopt;
    std::size_t k = n - 2;
    if (x != xs[n - 1]) {
        for (std::size_t i = 0; i < n; ++i) {
            if (xs[i] <= x) k = i;
        }
        if (k > n - 2) k = n - 2;
    }
    const double x0 = xs[k], x1 = xs[k + 1], y0 = ys[k], y1 = ys[k + 1];
    if (x1 == x0) return y1;
    if (x0 <= 0.0 || x1 <= 0.0 || y0 <= 0.0 || y1 <= 0.0) return (y1 - y0) * ((x - x0) / (x1 - x0)) + y0;
    return std::exp((std::log(y1) - std::log(y0)) * ((std::log(x) - std::log(x0)) / (std::log(x1) - std::log(x0))) +
                    std::log(y0));
}

// Energies that probe a curve: every 37th grid point, the points next to it
// and the midpoints of its segment, the ends, just outside, and a log-spaced
// sweep across the whole grid.
std::vector<double> probe_energies(std::span<const double> xs) {
    std::vector<double> out;
    for (std::size_t i = 0; i < xs.size(); i += 37) {
        out.push_back(xs[i]);
        out.push_back(std::nextafter(xs[i], 0.0));
        out.push_back(std::nextafter(xs[i], INFINITY));
        if (i + 1 < xs.size()) out.push_back(0.5 * (xs[i] + xs[i + 1]));
    }
    out.push_back(xs.back());
    out.push_back(std::nextafter(xs.back(), INFINITY));
    out.push_back(std::nextafter(xs.front(), 0.0));
    const double lo = std::log10(xs.front()), hi = std::log10(xs.back());
    for (int i = 0; i <= 40; ++i) out.push_back(std::pow(10.0, lo + (hi - lo) * i / 40.0));
    return out;
}

std::string key_of(const tables::CurveRow& row) { return {row.key, ::strnlen(row.key, sizeof row.key)}; }

template <std::size_t N>
int check_curves(const tables::CurveRow (&rows)[N], Result<CurveRecord> (*find)(std::string_view),
                 Result<double> (*plain_xs)(std::string_view, double)) {
    int compared = 0;
    for (const auto& row : rows) {
        const std::string key = key_of(row);
        auto rec = find(key);
        EXPECT_TRUE(rec.ok()) << key;
        if (!rec.ok()) continue;
        for (double e : probe_energies(rec->energies)) {
            const auto expected = reference_interpolate(rec->energies, rec->values, e);
            const auto plain = interpolate(rec->energies, rec->values, e);
            const auto shared_ln = interpolate(rec->energies, rec->values, e, std::log(e));
            const auto xs = plain_xs(key, e);
            EXPECT_EQ(plain.has_value(), expected.has_value()) << key << " at " << e;
            EXPECT_EQ(shared_ln.has_value(), expected.has_value()) << key << " at " << e;
            EXPECT_EQ(xs.ok(), expected.has_value()) << key << " at " << e;
            if (!expected || !plain || !shared_ln || !xs.ok()) continue;
            EXPECT_EQ(bits(*plain), bits(*expected)) << key << " at " << e;
            EXPECT_EQ(bits(*shared_ln), bits(*expected)) << key << " at " << e;
            EXPECT_EQ(bits(*xs), bits(*expected)) << key << " at " << e;
            ++compared;
        }
    }
    return compared;
}

TEST(FastPaths, EveryRemovalCurveMatchesTheStatedLaw) {
    EXPECT_GT(check_curves(tables::removal_rows, find_removal_record, removal_xs), 40000);
}

TEST(FastPaths, EveryPhotonCurveMatchesTheStatedLaw) {
    EXPECT_GT(check_curves(tables::photon_rows, find_photon_record, photon_xs), 5000);
}

// Σ of a layer as the plain lookups give it, in the composition's order.
std::optional<double> plain_sigma(const NuclideFractions& nuclides, double density, double e, Particle p) {
    double sum = 0.0;
    for (const auto& n : nuclides) {
        auto s = p == Particle::Neutron ? removal_xs(n.nuclide, e) : photon_xs(element_of(n.nuclide), e);
        if (!s.ok()) return std::nullopt;
        sum += *s * kBarnCm2 * n.mass_fraction * kAvogadro / n.atomic_mass;
    }
    return density * sum;
}

Layer layer_of(std::vector<std::pair<std::string, double>> composition, double density,
               std::string fraction = "mass") {
    return Layer{2.0, Material{std::move(composition), std::move(fraction), density}};
}

TEST(FastPaths, LayerStackSigmaMatchesPlainLookups) {
    const std::vector<Layer> layers{
        layer_of({{"H", 0.0221}, {"C", 0.002484}, {"O", 0.57493}, {"Na", 0.015208}, {"Mg", 0.001266},
                  {"Al", 0.019953}, {"Si", 0.304627}, {"K", 0.010045}, {"Ca", 0.042951}, {"Fe", 0.006435}},
                 2.3),
        layer_of({{"U235", 0.05}, {"U238", 0.95}}, 19.0, "atom"),
        layer_of({{"W", 0.9}, {"Ni", 0.06}, {"Cu", 0.04}}, 17.0),
        layer_of({{"Gd", 0.01}, {"ZrO2", 0.99}}, 6.0),
        layer_of({{"B10", 0.2}, {"CH2", 0.8}}, 1.0),
        layer_of({{"Fe", 1.0}}, 7.874),
    };
    // Energies across both particles' grids, some outside them.
    std::vector<double> energies;
    for (int i = 0; i <= 120; ++i) energies.push_back(std::pow(10.0, -5.5 + 17.0 * i / 120.0));
    for (double e : {1e-5, 1.0, 1e6, 1.41e7, 2e7, 1.5e8, 1e11}) energies.push_back(e);
    LayerStack stack(layers);
    int compared = 0;
    for (Particle p : {Particle::Neutron, Particle::Photon}) {
        for (double e : energies) {
            for (std::size_t i = 0; i < layers.size(); ++i) {
                auto fast = stack.macroscopic_cross_section(i, e, p);
                auto nuclides = stack.composition(i);
                ASSERT_TRUE(nuclides.ok() && *nuclides);
                const auto plain = plain_sigma(**nuclides, layers[i].material->density, e, p);
                ASSERT_EQ(fast.ok(), plain.has_value()) << i << " at " << e;
                if (!plain) continue;
                EXPECT_EQ(bits(*fast), bits(*plain)) << i << " at " << e;
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 600);
}

}  // namespace
}  // namespace tolvane
