#include "core/fit.h"

#include <string>

#include "core/error.h"
#include "core/fit_shin_ishii.h"
#include "core/fit_spline.h"

namespace tolvane::fit {

namespace {

constexpr std::string_view kCoupledPhotonSuffix = "-coupled-photon";

}  // namespace

bool ends_with_coupled_photon(std::string_view key) { return key.ends_with(kCoupledPhotonSuffix); }

double evaluate_fit(const FitModel& model, std::span<const double> point) {
    if (const auto* m = std::get_if<ShinIshii>(&model)) return shin_ishii_value(*m, point[0]);
    if (const auto* m = std::get_if<SaturatingPower>(&model)) return saturating_power_value(*m, point[0]);
    return evaluate_spline(std::get<ThinPlateSpline>(model), point);
}

std::variant<FitSet, FitError> fit_quantities(std::span<const std::string> axis_names,
                                              std::span<const double> points, std::size_t n_points,
                                              std::size_t n_dims,
                                              std::span<const QuantityData> quantities,
                                              FitModelChoice choice) {
    if (axis_names.size() != n_dims || points.size() != n_points * n_dims)
        throw InternalFault("fit_quantities: point array does not match its axes");
    for (const QuantityData& q : quantities)
        if (q.y.size() != n_points || q.s.size() != n_points)
            throw InternalFault("fit_quantities: quantity data does not match the points");
    if (choice == FitModelChoice::ShinIshii && n_dims != 1) {
        return FitError{"model='shin_ishii' is only valid for 1D fits; got n_dims=" +
                        std::to_string(n_dims)};
    }
    FitSet fits;
    for (const QuantityData& q : quantities) {
        FitModel model;
        if (n_dims == 1 && ends_with_coupled_photon(q.key)) {
            model = fit_saturating_power({points.first(n_points), q.y, q.s});
        } else if (choice == FitModelChoice::ShinIshii ||
                   (choice == FitModelChoice::Auto && n_dims == 1)) {
            model = fit_shin_ishii({points.first(n_points), q.y, q.s});
        } else {
            model = fit_thin_plate_spline(points, n_points, n_dims, q.y, q.s);
        }
        fits.insert_or_assign(q.key, std::move(model));
    }
    return fits;
}

}  // namespace tolvane::fit
