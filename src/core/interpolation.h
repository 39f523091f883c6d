// The one interpolation law of the tables: log-log per segment, linear where
// a bracketing energy or value is not positive, nothing outside the grid.
#pragma once

#include <optional>
#include <span>

namespace tolvane {

// Value of the curve (xs, ys) at x; none when xs has fewer than 2 points or x
// lies outside [xs.front(), xs.back()] (NaN included). xs is non-decreasing; a
// repeated energy is a step, and at the step energy the value after it is
// used. ys must hold at least as many values as xs.
std::optional<double> interpolate(std::span<const double> xs, std::span<const double> ys, double x);

// The same with ln x supplied by the caller (ln_x must be std::log(x)), for
// callers that evaluate many curves at one x: the result is the same bits.
std::optional<double> interpolate(std::span<const double> xs, std::span<const double> ys, double x,
                                  double ln_x);

// The same grid conventions read linearly on every segment: for tabulated
// fractions, which their evaluation interpolates lin-lin.
std::optional<double> interpolate_linear(std::span<const double> xs, std::span<const double> ys, double x);

}  // namespace tolvane
