// Thin-plate-spline radial basis fit of ln B over several axes, with a
// diagonal smoothing term from each point's relative uncertainty.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "core/fit.h"

namespace tolvane::fit {

inline constexpr double kPivotFloor = 1e-15;
inline constexpr double kKernelFloor = 1e-12;
inline constexpr double kLogFloor = 1e-30;
inline constexpr double kFloorLogSigma = 0.05;

// phi(r) = r^2 ln r, and 0 below 1e-12.
double thin_plate_kernel(double r);

// Solves the dense M x M system `a` (row-major) with right-hand side `b` in
// place by Gaussian elimination with partial pivoting (first row on ties).
// When a pivot's magnitude falls below 1e-15 the elimination stops there, back
// substitution is skipped and `b` holds the right-hand side as transformed so
// far. Returns false in that case, true when the system was solved.
bool solve_dense(std::vector<double>& a, std::vector<double>& b, std::size_t m);

// Fits n_points points of n_dims axes (`points` row-major) with build-up
// factors y and uncertainties s.
ThinPlateSpline fit_thin_plate_spline(std::span<const double> points, std::size_t n_points,
                                      std::size_t n_dims, std::span<const double> y,
                                      std::span<const double> s);

double evaluate_spline(const ThinPlateSpline& model, std::span<const double> point);

}  // namespace tolvane::fit
