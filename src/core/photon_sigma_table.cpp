#include "core/photon_sigma_table.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "core/data.h"
#include "core/nuclide_data.h"

namespace tolvane {

struct PhotonSigmaTable::Curve {
    CurveRecord record;  // key: the element symbol
    std::vector<double> log_energy;
    std::vector<double> log_value;
};

struct PhotonSigmaTable::LayerTerms {
    struct Run {
        const Curve* curve;
        std::size_t end;  // covers the nuclides up to (not including) this index
    };
    bool is_void = false;
    bool use_stack = false;  // an element without a curve: the stack reports it
    double density = 0.0;
    const NuclideFractions* nuclides = nullptr;
    std::vector<Run> runs;
};

namespace {

// The interpolation law of the tables (see interpolate()) on segment k of a
// curve whose logarithms are at hand: same operations, same bits.
double segment_value(const PhotonSigmaTable::Curve& c, std::size_t k, double x, double log_x) {
    const auto xs = c.record.energies;
    const auto ys = c.record.values;
    const double x0 = xs[k], x1 = xs[k + 1], y0 = ys[k], y1 = ys[k + 1];
    if (x1 == x0) return y1;
    if (x0 <= 0.0 || x1 <= 0.0 || y0 <= 0.0 || y1 <= 0.0) {
        return (y1 - y0) * ((x - x0) / (x1 - x0)) + y0;
    }
    const double* lx = c.log_energy.data();
    const double* ly = c.log_value.data();
    return std::exp((ly[k + 1] - ly[k]) * ((log_x - lx[k]) / (lx[k + 1] - lx[k])) + ly[k]);
}

}  // namespace

PhotonSigmaTable::PhotonSigmaTable(LayerStack& stack) : stack_(stack), layers_(stack.size()) {}
PhotonSigmaTable::~PhotonSigmaTable() = default;

PhotonSigmaTable::Curve* PhotonSigmaTable::curve(std::string_view element) {
    for (auto& c : curves_) {
        if (c->record.key == element) return c.get();
    }
    auto record = find_photon_record(element);
    if (!record) return nullptr;
    auto c = std::make_unique<Curve>();
    c->record = *record;
    const std::size_t n = record->energies.size();
    c->log_energy.resize(n);
    c->log_value.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        c->log_energy[k] = std::log(record->energies[k]);
        c->log_value[k] = std::log(record->values[k]);
    }
    curves_.push_back(std::move(c));
    return curves_.back().get();
}

const PhotonSigmaTable::LayerTerms& PhotonSigmaTable::terms(std::size_t i) {
    if (layers_[i]) return *layers_[i];
    auto t = std::make_unique<LayerTerms>();
    const Layer& layer = stack_.layer(i);
    if (!layer.material) {
        t->is_void = true;
    } else {
        auto nuclides = stack_.composition(i);
        if (!nuclides) throw InternalFault("photon Σ of a layer whose composition fails");
        t->density = layer.material->density;
        t->nuclides = *nuclides;
        const NuclideFractions& list = **nuclides;
        // Isotopes of one element sit next to each other in the sorted list.
        for (std::size_t j = 0; j < list.size();) {
            const std::string_view element = element_of(list[j].nuclide);
            const Curve* c = curve(element);
            if (c == nullptr) {
                t->use_stack = true;
                break;
            }
            std::size_t end = j + 1;
            while (end < list.size() && element_of(list[end].nuclide) == element) ++end;
            t->runs.push_back({c, end});
            j = end;
        }
    }
    layers_[i] = std::move(t);
    return *layers_[i];
}

void PhotonSigmaTable::sigmas(std::size_t i, std::span<const double> energy,
                              std::span<const double> log_energy,
                              std::span<const std::uint32_t> ascending, std::vector<double>& value,
                              std::vector<Failure>& failures) {
    const LayerTerms& t = terms(i);
    value.assign(energy.size(), 0.0);
    failures.clear();
    if (t.is_void) return;
    // Energies the sweep cannot take (no curve, or outside one) go to the stack.
    std::vector<unsigned char> to_stack(energy.size(), t.use_stack ? 1 : 0);
    if (!t.use_stack) {
        const NuclideFractions& list = *t.nuclides;
        std::size_t first = 0;
        for (const auto& run : t.runs) {
            const auto xs = run.curve->record.energies;
            const std::size_t n = xs.size();
            std::size_t k = 0;
            for (const std::uint32_t at : ascending) {
                const double x = energy[at];
                if (to_stack[at]) continue;
                if (n < 2 || !(x >= xs[0] && x <= xs[n - 1])) {
                    to_stack[at] = 1;
                    continue;
                }
                while (k + 1 < n && xs[k + 1] <= x) ++k;  // the last k with xs[k] <= x
                const double sigma = segment_value(*run.curve, std::min(k, n - 2), x, log_energy[at]);
                double sum = value[at];
                for (std::size_t j = first; j < run.end; ++j) {
                    sum += sigma * kBarnCm2 * list[j].mass_fraction * kAvogadro / list[j].atomic_mass;
                }
                value[at] = sum;
            }
            first = run.end;
        }
    }
    for (std::size_t at = 0; at < energy.size(); ++at) {
        if (!to_stack[at]) {
            value[at] = t.density * value[at];
            continue;
        }
        auto sigma = stack_.macroscopic_cross_section(i, energy[at], Particle::Photon);
        if (sigma) {
            value[at] = *sigma;
        } else {
            value[at] = 0.0;
            failures.push_back({at, sigma.take_error()});
        }
    }
}

}  // namespace tolvane
