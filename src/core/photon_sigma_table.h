// Σ of the layers of one stack at many photon energies, as the secondary
// photons of a calculation need it: thousands of line and bin energies, each
// attenuated by every layer outside its birth layer.
#pragma once

#include <cstddef>
#include <cstdint>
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

    struct Failure {
        std::size_t index;  // into the energies
        CalcError error;
    };

    // Σ in 1/cm of layer i at each of the energies, given with their
    // logarithms and the order that sorts them ascending (each curve is then
    // swept once instead of searched per energy). value[k] is Σ at energy[k]
    // unless k is listed in failures with the stack's error. The layer's
    // composition must resolve (its neutron Σ succeeded).
    void sigmas(std::size_t i, std::span<const double> energy, std::span<const double> log_energy,
                std::span<const std::uint32_t> ascending, std::vector<double>& value,
                std::vector<Failure>& failures);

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
