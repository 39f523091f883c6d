#include "core/photon_production.h"

#include <algorithm>
#include <iterator>

#include "core/error.h"
#include "core/interpolation.h"
#include "core/photon_spectrum_mix.h"
#include "tables/photon_production_image.h"
#include "tables/photon_production_index.h"

namespace tolvane {
namespace {

constexpr std::string_view key_of(const tables::ProductionRow& row) {
    std::size_t n = 0;
    while (n < tables::name_capacity && row.nuclide[n] != '\0') ++n;
    return {row.nuclide, n};
}

constexpr bool inside_image(std::size_t offset, std::size_t doubles) {
    return offset + doubles <= tables::production_image_doubles;
}

// Keys strictly ascending byte-wise; every record with lines or continuum;
// every row inside its array and the image; each line's stretch inside its
// record's grid with at least two points and a finite positive scale, its
// fraction curve (if any) with at least two points inside the image; spectra
// of a reaction by strictly increasing neutron energy, each with at least
// two points.
constexpr bool well_formed() {
    const auto& records = tables::production_rows;
    const auto& reactions = tables::production_continuum_rows;
    const auto& spectra = tables::production_spectrum_rows;
    const auto& lines = tables::production_line_rows;
    std::size_t next_reaction = 0, next_line = 0;
    for (std::size_t i = 0; i < std::size(records); ++i) {
        const auto& r = records[i];
        if (i > 0 && !(key_of(records[i - 1]) < key_of(r))) return false;
        if (r.continuum_count == 0 && r.line_count == 0) return false;
        if (r.first_continuum != next_reaction || r.first_line != next_line) return false;
        next_reaction += r.continuum_count;
        next_line += r.line_count;
        if (next_line > std::size(lines)) return false;
        if ((r.grid_count == 0) != (r.line_count == 0) || r.grid_count == 1) return false;
        if (!inside_image(r.line_offset, std::size_t{r.grid_count} + r.line_count)) return false;
        for (std::size_t k = r.first_line; k < next_line; ++k) {
            const auto& line = lines[k];
            if (line.count < 2 || std::size_t{line.first} + line.count > r.grid_count) return false;
            if (!(line.scale > 0.0 && line.scale < 1e300)) return false;
            if (!inside_image(line.offset, line.count)) return false;
            if (line.fraction_count == 1) return false;
            if (!inside_image(line.fraction_energies, line.fraction_count) ||
                !inside_image(line.fraction_values, line.fraction_count))
                return false;
        }
    }
    if (next_reaction != std::size(reactions) || next_line != std::size(lines)) return false;
    std::size_t next_spectrum = 0;
    for (const auto& c : reactions) {
        if (c.first_spectrum != next_spectrum || c.spectrum_count == 0) return false;
        next_spectrum += c.spectrum_count;
        if (next_spectrum > std::size(spectra)) return false;
        if (!inside_image(c.offset, 2 * std::size_t{c.count})) return false;
        for (std::size_t k = c.first_spectrum + 1; k < next_spectrum; ++k) {
            if (!(spectra[k - 1].incident_energy < spectra[k].incident_energy)) return false;
        }
    }
    if (next_spectrum != std::size(spectra)) return false;
    for (const auto& s : spectra) {
        if (s.count < 2 || !inside_image(s.offset, 2 * std::size_t{s.count})) return false;
    }
    return true;
}

static_assert(well_formed());

std::span<const double> image_span(std::size_t offset, std::size_t count) {
    return {tolvane_production_image + offset, count};
}

}  // namespace

std::span<const double> ContinuumReaction::energies() const { return image_span(row_->offset, row_->count); }

std::span<const double> ContinuumReaction::cross_sections() const {
    return image_span(std::size_t{row_->offset} + row_->count, row_->count);
}

std::size_t ContinuumReaction::spectrum_count() const { return row_->spectrum_count; }

OutgoingSpectrum ContinuumReaction::spectrum(std::size_t index) const {
    if (index >= row_->spectrum_count) throw InternalFault("ContinuumReaction::spectrum: index out of range");
    const auto& s = tables::production_spectrum_rows[row_->first_spectrum + index];
    return {image_span(s.offset, s.count), image_span(std::size_t{s.offset} + s.count, s.count), s.incident_energy};
}

std::string_view PhotonProductionRecord::name() const { return key_of(*row_); }

std::size_t PhotonProductionRecord::continuum_count() const { return row_->continuum_count; }

ContinuumReaction PhotonProductionRecord::continuum(std::size_t index) const {
    if (index >= row_->continuum_count) throw InternalFault("PhotonProductionRecord::continuum: index out of range");
    return ContinuumReaction(tables::production_continuum_rows[row_->first_continuum + index]);
}

double LineCrossSection::at(double e) const {
    const double v = interpolate(energies, cross_sections, e).value_or(0.0);
    if (fraction_energies.empty()) return v * scale;
    return v * interpolate_linear(fraction_energies, fraction_values, e).value_or(0.0) * scale;
}

std::optional<std::span<const double>> PhotonProductionRecord::line_grid() const {
    if (row_->grid_count == 0) return std::nullopt;
    return image_span(row_->line_offset, row_->grid_count);
}

std::span<const double> PhotonProductionRecord::line_energies() const {
    return image_span(std::size_t{row_->line_offset} + row_->grid_count, row_->line_count);
}

LineCrossSection PhotonProductionRecord::line_cross_section(std::size_t line) const {
    if (line >= row_->line_count) throw InternalFault("PhotonProductionRecord::line_cross_section: no such line");
    const auto& l = tables::production_line_rows[row_->first_line + line];
    return {image_span(std::size_t{row_->line_offset} + l.first, l.count), image_span(l.offset, l.count), l.scale,
            image_span(l.fraction_energies, l.fraction_count), image_span(l.fraction_values, l.fraction_count)};
}

std::optional<PhotonProductionRecord> find_production_record(std::string_view nuclide) {
    const auto& rows = tables::production_rows;
    const auto* it = std::lower_bound(std::begin(rows), std::end(rows), nuclide,
                                      [](const tables::ProductionRow& row, std::string_view k) { return key_of(row) < k; });
    if (it == std::end(rows) || key_of(*it) != nuclide) return std::nullopt;
    return PhotonProductionRecord(*it);
}

std::vector<PhotonLine> discrete_photon_lines(std::string_view nuclide, double energy_ev) {
    std::vector<PhotonLine> lines;
    const auto record = find_production_record(nuclide);
    if (!record) return lines;
    const auto energies = record->line_energies();
    for (std::size_t i = 0; i < energies.size(); ++i) {
        const LineCrossSection line = record->line_cross_section(i);
        const double v = line.at(energy_ev);
        if (v > 0.0) lines.push_back({energies[i], v});
    }
    return lines;
}

std::vector<PhotonSpectrum> continuum_photon_spectra(std::string_view nuclide, double energy_ev) {
    std::vector<PhotonSpectrum> spectra;
    const auto record = find_production_record(nuclide);
    if (!record) return spectra;
    for (std::size_t r = 0; r < record->continuum_count(); ++r) {
        const ContinuumReaction reaction = record->continuum(r);
        const double s = interpolate(reaction.energies(), reaction.cross_sections(), energy_ev).value_or(0.0);
        if (!(s > 0.0) || reaction.spectrum_count() == 0) continue;
        spectra.push_back(mix_spectra(
            reaction.spectrum_count(), [&reaction](std::size_t i) { return reaction.spectrum(i); }, s, energy_ev));
    }
    return spectra;
}

}  // namespace tolvane
