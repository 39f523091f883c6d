// One-dimensional build-up fits: Shin-Ishii double exponential and the
// saturating power curve, each a weighted least-squares fit by multi-start
// downhill simplex.
#pragma once

#include <array>
#include <span>

#include "core/fit.h"
#include "core/fit_simplex.h"

namespace tolvane::fit {

inline constexpr double kObjectiveCeiling = 1e30;
inline constexpr double kNegativePenalty = 1000.0;
inline constexpr std::size_t kPenaltyGridPoints = 100;

// Training points of one quantity along one axis.
struct OneDimData {
    std::span<const double> x;
    std::span<const double> y;
    std::span<const double> s;
};

double shin_ishii_value(const ShinIshii& m, double x);
double saturating_power_value(const SaturatingPower& m, double x);

// Weighted chi-square plus the penalty on negative values over [0, 3 x_max].
class ShinIshiiObjective {
public:
    explicit ShinIshiiObjective(const OneDimData& data);
    double operator()(const Params3& p) const;

private:
    OneDimData data_;
    std::array<double, kPenaltyGridPoints> grid_{};
};

// Weighted chi-square, confined to c > 0, p >= 0, k > 0.
class SaturatingPowerObjective {
public:
    explicit SaturatingPowerObjective(const OneDimData& data) : data_(data) {}
    double operator()(const Params3& p) const;

private:
    OneDimData data_;
};

// The multi-start fits; they never fail (every run yields parameters).
ShinIshii fit_shin_ishii(const OneDimData& data);
SaturatingPower fit_saturating_power(const OneDimData& data);

// Largest value ignoring NaN, starting from minus infinity.
double nan_ignoring_max(std::span<const double> values);

}  // namespace tolvane::fit
