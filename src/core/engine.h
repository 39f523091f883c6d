// The point-kernel engine: optical thickness, transmission, uncollided flux
// with build-up, and dose at the outer surface of spherical shells stacked
// around a point source, for one energy or a weighted line spectrum. Every
// flux and dose is per source particle.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/buildup.h"
#include "core/composition.h"
#include "core/data.h"
#include "core/error.h"
#include "core/particle.h"
#include "core/problem.h"

namespace tolvane {

inline constexpr double kBarnCm2 = 1e-24;           // cm² per barn
inline constexpr double kAvogadro = 6.02214076e23;  // per mol
inline constexpr double kFourPi = 12.566370614359172;
inline constexpr double kPicosievertToSievert = 1e-12;

// The layers of one calculation. Each material's composition is resolved the
// first time the layer is needed, and each curve record is looked up the
// first time it is evaluated; both are kept until the stack goes away, so that
// every energy of one call (spectrum lines, secondary photons, importance
// radii) reuses them. Each layer remembers its last Σ, and each element its
// last photon cross section, so asking again at the same energy (another
// layer holding iron, the same layer again) costs nothing. All of it is
// deterministic, so the numbers are the same bits as with fresh lookups.
// Lives for one call only.
class LayerStack {
public:
    explicit LayerStack(std::span<const Layer> layers);
    // Layers held elsewhere (the binding layer's immutable Layer objects),
    // innermost first; they must outlive the stack.
    explicit LayerStack(std::span<const Layer* const> layers);
    LayerStack(const LayerStack&) = delete;
    LayerStack& operator=(const LayerStack&) = delete;

    std::size_t size() const { return slots_.size(); }
    const Layer& layer(std::size_t i) const { return *slots_[i].layer; }

    // Σ in 1/cm of layer i at the energy: ρ × Σ σ × 1e-24 × w × N_A / A over
    // the resolved nuclides in name order (photon σ is that of the nuclide's
    // element). A void layer gives 0 without any lookup. Errors: the
    // composition's, then per nuclide the cross-section lookup's. The energy
    // itself is not checked here.
    Result<double> macroscopic_cross_section(std::size_t i, double energy_ev, Particle particle);

    // The resolved composition of material layer i (null for a void layer).
    Result<const NuclideFractions*> composition(std::size_t i);

private:
    // An element's photon curve with the last value taken from it.
    struct ElementCurve {
        CurveRecord record;  // its key is the element symbol
        bool has_value = false;
        double energy = 0.0;
        double sigma = 0.0;
    };
    // Consecutive nuclides of one element in a resolved composition.
    struct PhotonRun {
        std::size_t element;  // index into elements_
        std::size_t end;      // the run covers nuclides up to (not including) this index
    };
    // What one material layer has looked up so far.
    struct Resolved {
        NuclideFractions nuclides;
        std::vector<CurveRecord> removal;    // records of nuclides[0 .. removal.size())
        std::vector<PhotonRun> photon_runs;  // covering nuclides[0 .. photon_runs.back().end)
        bool has_last = false;               // the last Σ computed for this layer
        Particle last_particle = Particle::Neutron;
        double last_energy = 0.0;
        double last_sigma = 0.0;
    };

    Result<Resolved*> resolve(std::size_t i);
    static Result<double> neutron_sum(Resolved& r, double energy_ev, double ln_energy);
    Result<double> photon_sum(Resolved& r, double energy_ev);
    Result<double> element_sigma(std::size_t element, double energy_ev);
    Result<std::size_t> element_index(std::string_view element);
    double ln_energy(double energy_ev);

    struct Slot {
        const Layer* layer;
        std::optional<Resolved> resolved;  // filled when the layer is first needed
    };
    std::vector<Slot> slots_;
    std::vector<ElementCurve> elements_;  // every element met so far, in order met
    bool has_ln_energy_ = false;          // ln of the energy asked last
    double ln_energy_of_ = 0.0;
    double ln_energy_ = 0.0;
};

// Σ of one layer, resolving its composition afresh.
Result<double> macroscopic_cross_section(const Layer& layer, double energy_ev, Particle particle);

// exp(−τ) for one energy: no distance, build-up or spreading.
Result<double> transmission(LayerStack& stack, double energy_ev, Particle particle);
Result<double> transmission(std::span<const Layer> layers, double energy_ev, Particle particle);

// Weight-averaged exp(−τ_i) over the normalised lines.
Result<double> transmission_lines(LayerStack& stack, const EnergyLines& lines, Particle particle);
Result<double> transmission_lines(std::span<const Layer> layers, const EnergyLines& lines,
                                  Particle particle);

// Mono transmission or transmission_lines, for one energy or for lines.
Result<double> transmission(LayerStack& stack, const EnergySpec& energy, Particle particle);
Result<double> transmission(std::span<const Layer> layers, const EnergySpec& energy,
                            Particle particle);

// Flux record for one energy, dose absent.
Result<PointKernelResult> point_kernel_mono(LayerStack& stack, double energy_ev, Particle particle,
                                            const BuildupModel& model);
Result<PointKernelResult> point_kernel_mono(std::span<const Layer> layers, double energy_ev,
                                            Particle particle, const BuildupModel& model);

// Per-line records combined with the normalised weights, dose absent.
Result<PointKernelResult> point_kernel_lines_flux(LayerStack& stack, const EnergyLines& lines,
                                                  Particle particle, const BuildupModel& model);
Result<PointKernelResult> point_kernel_lines_flux(std::span<const Layer> layers,
                                                  const EnergyLines& lines, Particle particle,
                                                  const BuildupModel& model);

// As point_kernel_lines_flux, with the dose of every line added in.
Result<PointKernelResult> point_kernel_lines_dose(LayerStack& stack, const EnergyLines& lines,
                                                  Particle particle, const BuildupModel& model,
                                                  std::string_view geometry);
Result<PointKernelResult> point_kernel_lines_dose(std::span<const Layer> layers,
                                                  const EnergyLines& lines, Particle particle,
                                                  const BuildupModel& model,
                                                  std::string_view geometry);

// point_kernel_mono or point_kernel_lines_flux, for one energy or for lines.
Result<PointKernelResult> point_kernel_flux(LayerStack& stack, const EnergySpec& energy,
                                            Particle particle, const BuildupModel& model);
Result<PointKernelResult> point_kernel_flux(std::span<const Layer> layers, const EnergySpec& energy,
                                            Particle particle, const BuildupModel& model);

// Flux record with dose: one energy (coefficient × flux × 1e-12 Sv) or lines.
Result<PointKernelResult> point_kernel_dose(LayerStack& stack, const EnergySpec& energy,
                                            Particle particle, const BuildupModel& model,
                                            std::string_view geometry);
Result<PointKernelResult> point_kernel_dose(std::span<const Layer> layers, const EnergySpec& energy,
                                            Particle particle, const BuildupModel& model,
                                            std::string_view geometry);

}  // namespace tolvane
