#include "core/interpolation.h"

#include <algorithm>
#include <cmath>

#include "core/error.h"

namespace tolvane {
namespace {

// LnX yields ln x when the log-log law needs it; it is asked at most once.
template <bool Linear, class LnX>
inline std::optional<double> interpolate_with(std::span<const double> xs, std::span<const double> ys,
                                              double x, LnX ln_x) {
    const std::size_t n = xs.size();
    if (n < 2) return std::nullopt;
    if (!(x >= xs[0] && x <= xs[n - 1])) return std::nullopt;
    if (ys.size() < n) throw InternalFault("interpolate: fewer values than energies");

    // Last index with xs[k] <= x, so a step resolves to its right-hand value.
    std::size_t k = static_cast<std::size_t>(std::upper_bound(xs.begin(), xs.end(), x) - xs.begin()) - 1;
    if (k > n - 2) k = n - 2;

    const double x0 = xs[k], x1 = xs[k + 1], y0 = ys[k], y1 = ys[k + 1];
    // A grid closing on a repeated energy leaves a zero-wide last segment:
    // its value is the closing one.
    if (x1 == x0) return y1;
    if (Linear || x0 <= 0.0 || x1 <= 0.0 || y0 <= 0.0 || y1 <= 0.0) {
        return (y1 - y0) * ((x - x0) / (x1 - x0)) + y0;
    }
    // Each logarithm taken once: the library call may set errno, so the
    // compiler would otherwise call it again for every repeated ln.
    const double ln_x0 = std::log(x0);
    const double ln_x1 = std::log(x1);
    const double ln_y0 = std::log(y0);
    const double ln_y1 = std::log(y1);
    return std::exp((ln_y1 - ln_y0) * ((ln_x() - ln_x0) / (ln_x1 - ln_x0)) + ln_y0);
}

}  // namespace

std::optional<double> interpolate(std::span<const double> xs, std::span<const double> ys, double x) {
    return interpolate_with<false>(xs, ys, x, [x] { return std::log(x); });
}

std::optional<double> interpolate(std::span<const double> xs, std::span<const double> ys, double x,
                                  double ln_x) {
    return interpolate_with<false>(xs, ys, x, [ln_x] { return ln_x; });
}

std::optional<double> interpolate_linear(std::span<const double> xs, std::span<const double> ys, double x) {
    return interpolate_with<true>(xs, ys, x, [] { return 0.0; });
}

}  // namespace tolvane
