// Build-up factor fits over Monte Carlo points: the fitted model of one
// quantity, its evaluation, and the fit of every quantity of a point set.
#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace tolvane::fit {

// B(x) = A exp(-a1 x) + (1 - A) exp(-a2 x).
struct ShinIshii {
    double A = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
};

// B(x) = c max(x, 1e-12)^p (1 - exp(-k x)): zero at x = 0, for build-up of
// secondary photons referred to the neutron point-kernel value.
struct SaturatingPower {
    double c = 0.0;
    double p = 0.0;
    double k = 0.0;
};

// Radial basis fit of ln B over axis-scaled coordinates with an affine part.
struct ThinPlateSpline {
    std::vector<double> scales;   // d per-axis divisors
    std::vector<double> centres;  // N x d, row-major, scaled coordinates
    std::vector<double> weights;  // N radial weights
    std::vector<double> poly;     // a_0, then one coefficient per axis
    bool log_space = true;
};

using FitModel = std::variant<ShinIshii, SaturatingPower, ThinPlateSpline>;

// Value of the model at a query point (its coordinates in axis order). The
// one-dimensional models read only the first coordinate.
double evaluate_fit(const FitModel& model, std::span<const double> point);

enum class FitModelChoice { Auto, ShinIshii, ThinPlateSpline };

// Training data of one quantity: build-up factors and their one-sigma
// uncertainties, one per point.
struct QuantityData {
    std::string key;
    std::vector<double> y;
    std::vector<double> s;
};

// A refusal of the fitting inputs, carrying its message.
struct FitError {
    std::string message;
};

using FitSet = std::map<std::string, FitModel>;

// Fits every quantity independently over n_points points of n_dims axes
// (`points` row-major, n_points x n_dims). A 1-D quantity whose key ends in
// "-coupled-photon" always gets SaturatingPower; otherwise Auto picks
// Shin-Ishii in 1-D and the thin-plate spline in any other dimension.
std::variant<FitSet, FitError> fit_quantities(std::span<const std::string> axis_names,
                                              std::span<const double> points, std::size_t n_points,
                                              std::size_t n_dims,
                                              std::span<const QuantityData> quantities,
                                              FitModelChoice choice);

bool ends_with_coupled_photon(std::string_view key);

}  // namespace tolvane::fit
