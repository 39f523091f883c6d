// Coupled neutron and secondary-photon dose at the outer surface of a stack of
// spherical shells around a monoenergetic point neutron source.
//
// Shell-midpoint model: each material layer's photon production is lumped at
// its mid-radius, driven by the neutron point-kernel flux there (neutron
// build-up applied); the photons reach the outer surface uncollided with the
// geometric factor of a point at distance (outer radius − mid-radius).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/buildup.h"
#include "core/engine.h"
#include "core/error.h"
#include "core/problem.h"
#include "core/secondary_gamma_result.h"

namespace tolvane {

class PhotonSigmaTable;

// What one or more evaluations over the same materials look up once: the
// resolved compositions, Σ of every layer at the neutron energy, the photon
// lines and spectra each layer emits, the dose coefficient of every photon
// energy and Σ of every layer at every photon energy. Thicknesses are not part
// of it, so one cache serves the whole stack and every truncation of it (the
// first k layers, the last possibly thinner), as the importance function of the
// weight-window planner needs. Keyed by neutron energy and geometry; a few such
// sets are kept. Everything is deterministic, so results are the same bits as
// a plain call's. Refers to the layers: they must outlive the cache.
class SecondaryGammaCache {
public:
    explicit SecondaryGammaCache(std::span<const Layer> layers);
    explicit SecondaryGammaCache(std::span<const Layer* const> layers);
    ~SecondaryGammaCache();
    SecondaryGammaCache(const SecondaryGammaCache&) = delete;
    SecondaryGammaCache& operator=(const SecondaryGammaCache&) = delete;

    std::size_t size() const { return stack_.size(); }
    const Layer& layer(std::size_t i) const { return stack_.layer(i); }

    struct Prepared;  // the lookups for one (neutron energy, geometry)

private:
    friend Result<SecondaryGammaResult> compute_secondary_gamma(
        SecondaryGammaCache& cache, std::span<const double> thicknesses, double energy_ev,
        std::string_view geometry, const BuildupModel& model);

    Prepared& prepared_for(double energy_ev, std::string_view geometry);

    LayerStack stack_;
    std::unique_ptr<PhotonSigmaTable> photon_sigma_;  // Σ of stack_'s layers at photon energies
    std::vector<std::unique_ptr<Prepared>> prepared_;  // most recently used last
};

// Neutron dose, secondary-photon dose, their sum and the outer radius, per
// source neutron of energy_ev. The geometry is passed unchanged to the
// dose-coefficient lookups. Errors, first met wins: InvalidEnergy for an energy
// not > 0; the neutron point kernel's (composition, removal cross sections, in
// layer order); the neutron dose coefficient's; then, for discrete lines only,
// the photon cross sections'. A photon dose coefficient outside its table and
// a failing photon cross section of a continuum bin are not errors: the line
// or bin adds nothing, or the layer adds no attenuation, respectively.
Result<SecondaryGammaResult> compute_secondary_gamma(std::span<const Layer> layers,
                                                     double energy_ev, std::string_view geometry,
                                                     const BuildupModel& model);
Result<SecondaryGammaResult> compute_secondary_gamma(std::span<const Layer* const> layers,
                                                     double energy_ev, std::string_view geometry,
                                                     const BuildupModel& model);

// The same over the first thicknesses.size() layers of the cache's stack, layer
// k being thicknesses[k] cm thick: the stack itself, or a truncation of it,
// with the lookups kept in the cache across calls. More thicknesses than the
// stack has layers is a broken invariant (InternalFault).
Result<SecondaryGammaResult> compute_secondary_gamma(SecondaryGammaCache& cache,
                                                     std::span<const double> thicknesses,
                                                     double energy_ev, std::string_view geometry,
                                                     const BuildupModel& model);

// The same for a stack given by its layers: layer k must hold the material of
// the cache's layer k (InternalFault otherwise); its thickness is free.
Result<SecondaryGammaResult> compute_secondary_gamma(SecondaryGammaCache& cache,
                                                     std::span<const Layer> layers,
                                                     double energy_ev, std::string_view geometry,
                                                     const BuildupModel& model);

}  // namespace tolvane
