// The importance function of the weight-window planner: how much of a tallied
// quantity survives from the source out to radius r. The stack is cut at r, the
// quantity is evaluated at the new outer surface without build-up, and the
// result is multiplied by 4πr², which cancels the geometric spreading so that
// I(r) falls only through attenuation.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/buildup.h"
#include "core/engine.h"
#include "core/error.h"
#include "core/particle.h"
#include "core/problem.h"
#include "core/quantity.h"
#include "core/secondary_gamma.h"

namespace tolvane {

// Where radius r cuts a layer list: the first `count` layers lie inside r, the
// last of them `last_thickness` thick (shortened when r falls inside it). A
// radius within 1e-12 cm of a boundary, on either side, keeps the inner layer
// whole and takes nothing of the next one.
struct Truncation {
    std::size_t count = 0;
    double last_thickness = 0.0;
};
Truncation truncate_at(std::span<const Layer> layers, double r);

// Copies of the layers inside radius r, as truncate_at cuts them.
std::vector<Layer> truncated_layers(std::span<const Layer> layers, double r);

// I(r) for one layer list and one quantity, for any source and radius. What a
// layer contributes at an energy (its Σ, found through one LayerStack) and the
// dose coefficient of each energy are computed once and reused by every later
// evaluation; the arithmetic per evaluation is the point-kernel engine's on the
// truncated stack, in the same order, so every value is the same bits as a
// fresh engine calculation. The secondary-photon quantity keeps its lookups in
// a SecondaryGammaCache over the same layers and hands it the thicknesses of
// each cut. Lives for one call; the layers must outlive it.
class ImportanceFunction {
public:
    ImportanceFunction(std::span<const Layer> layers, Quantity quantity);
    ImportanceFunction(const ImportanceFunction&) = delete;
    ImportanceFunction& operator=(const ImportanceFunction&) = delete;

    // I(r): 1 for r <= 0 or when no layer lies inside r; otherwise the
    // quantity per source particle at radius r times 4πr². Errors are those of
    // the quantity's evaluation.
    Result<double> operator()(const Source& source, double r);

    // How many times I(r) was asked for, trivial radii included.
    std::size_t evaluations() const { return evaluations_; }

    std::span<const Layer> layers() const { return layers_; }

private:
    // Everything that depends on one energy of one particle but not on where
    // the stack is cut. Filled layer by layer as evaluations reach them.
    struct EnergyEntry {
        Particle particle;
        double energy_ev;
        std::vector<std::optional<Result<double>>> sigma;  // per layer
        std::optional<Result<double>> coefficient;         // dose quantities only
    };

    EnergyEntry& entry(Particle particle, double energy_ev);
    Result<double> sigma(EnergyEntry& e, std::size_t layer);
    Result<double> coefficient(EnergyEntry& e);
    // The engine's flux record for one energy on the truncated stack (buildup
    // none), its flux only.
    Result<double> mono_flux(Particle particle, double energy_ev, Truncation cut);
    Result<double> flux(const Source& source, Truncation cut);
    Result<double> dose(const Source& source, Truncation cut);
    Result<double> secondary_photon_dose(const Source& source, Truncation cut);

    std::span<const Layer> layers_;
    Quantity quantity_;
    BuildupModel none_ = BuildupModel::none();
    LayerStack stack_;
    std::deque<EnergyEntry> entries_;
    std::vector<double> cut_thicknesses_;  // secondary-photon quantity only
    std::unique_ptr<SecondaryGammaCache> secondary_;
    std::size_t evaluations_ = 0;
};

// One evaluation of I(r), for callers that need a single value.
Result<double> importance(std::span<const Layer> layers, const Source& source,
                          const Quantity& quantity, double r);

}  // namespace tolvane
