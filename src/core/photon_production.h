// Secondary photons that neutrons produce: the compiled-in production record
// of each nuclide, read in place, and its evaluation at a neutron energy.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tolvane {

namespace tables {
struct ProductionRow;
struct ContinuumRow;
}  // namespace tables

// A line's production cross section (barns) over the stretch of its record's
// line grid (eV) where it is tabulated: scale times the interpolated
// cross_sections, times the fraction read lin-lin at the neutron energy when
// the line has one (fraction_energies not empty). It is 0 elsewhere on the
// grid and outside the fraction's energies, and read with the same
// interpolation this stretch gives the same values as the whole grid would.
// The spans point into the static image (lines proportional to each other
// share their numbers; scale is 1 for the line that stores its own; lines
// with fractions share their product's yield times cross section).
struct LineCrossSection {
    std::span<const double> energies;
    std::span<const double> cross_sections;
    double scale;
    std::span<const double> fraction_energies;
    std::span<const double> fraction_values;

    // The cross section at neutron energy e; 0 outside the stretch.
    double at(double e) const;
};

// The continuum photons of a reaction at one tabulated neutron energy. The
// spans point into the static image.
struct OutgoingSpectrum {
    std::span<const double> energies;   // photon energies, eV, non-decreasing, at least 2
    std::span<const double> densities;  // per eV; the trapezoid rule over the grid gives 1
    double incident_energy;             // neutron energy, eV
};

// A reaction's continuum photons: production cross section (barns) over
// incident neutron energy (eV) and its spectra by increasing neutron energy.
class ContinuumReaction {
public:
    explicit ContinuumReaction(const tables::ContinuumRow& row) : row_(&row) {}
    std::span<const double> energies() const;
    std::span<const double> cross_sections() const;
    std::size_t spectrum_count() const;
    OutgoingSpectrum spectrum(std::size_t index) const;

private:
    const tables::ContinuumRow* row_;
};

// One nuclide's record: its continuum reactions and its discrete lines, the
// lines sharing one incident-energy grid.
class PhotonProductionRecord {
public:
    explicit PhotonProductionRecord(const tables::ProductionRow& row) : row_(&row) {}
    std::string_view name() const;
    std::size_t continuum_count() const;
    ContinuumReaction continuum(std::size_t index) const;
    // Incident neutron energies (eV) of the lines; none without lines.
    std::optional<std::span<const double>> line_grid() const;
    // Photon energy of each line (eV), ascending; empty without lines.
    std::span<const double> line_energies() const;
    // Production cross section of one line (index into line_energies()).
    LineCrossSection line_cross_section(std::size_t line) const;

private:
    const tables::ProductionRow* row_;
};

// The nuclide's record, matched exactly; nothing for a nuclide without one
// (it produces no photons, which is not an error).
std::optional<PhotonProductionRecord> find_production_record(std::string_view nuclide);

struct PhotonLine {
    double energy_ev;        // photon energy
    double cross_section_b;  // production cross section at the neutron energy, > 0
};

struct PhotonSpectrum {
    double cross_section_b;         // production cross section at the neutron energy, > 0
    std::vector<double> energies_ev;  // photon energy grid
    std::vector<double> densities;    // per eV, one per grid energy
};

// The nuclide's discrete lines produced at neutron energy energy_ev, in stored
// order, leaving out lines without production there. Never an error.
std::vector<PhotonLine> discrete_photon_lines(std::string_view nuclide, double energy_ev);

// The nuclide's continuum spectra at neutron energy energy_ev, one per
// reaction that produces photons there, each mixed linearly in neutron energy
// between the two tabulated spectra around it. Never an error.
std::vector<PhotonSpectrum> continuum_photon_spectra(std::string_view nuclide, double energy_ev);

}  // namespace tolvane
