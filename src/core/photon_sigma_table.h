// Σ of the layers of one stack at many photon energies, as the secondary
// photons of a calculation need it: thousands of line and bin energies, each
// attenuated by every layer outside its birth layer.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "core/engine.h"
#include "core/error.h"

namespace tolvane {

// Gives the same bits as LayerStack::macroscopic_cross_section for photons:
// each element's curve is interpolated by the one law of the tables, with the
// logarithms of its energies and values taken once per element instead of at
// every evaluation, and the logarithm of the energy once per energy for all
// elements. A layer whose elements lack a curve, or an energy outside a curve,
// is handed to the stack, which reports the error exactly as always.
class PhotonSigmaTable {
public:
    explicit PhotonSigmaTable(LayerStack& stack);
    ~PhotonSigmaTable();
    PhotonSigmaTable(const PhotonSigmaTable&) = delete;
    PhotonSigmaTable& operator=(const PhotonSigmaTable&) = delete;

    // Σ in 1/cm of layer i at energy_ev, log_energy being std::log(energy_ev).
    // The layer's composition must resolve (its neutron Σ succeeded).
    Result<double> sigma(std::size_t i, double energy_ev, double log_energy);

    struct Curve;
    struct LayerTerms;

private:
    const LayerTerms& terms(std::size_t i);
    Curve* curve(std::string_view element);

    LayerStack& stack_;
    std::vector<std::unique_ptr<LayerTerms>> layers_;  // per layer, built on first use
    std::vector<std::unique_ptr<Curve>> curves_;       // per element met so far
};

}  // namespace tolvane
