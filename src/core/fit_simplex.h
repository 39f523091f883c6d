// Downhill-simplex (Nelder-Mead) minimiser over three parameters. The arithmetic
// is fixed (coefficients, tolerance, iteration limit, stable ordering) so that
// the same objective and start always give the same simplex to the last bit.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace tolvane::fit {

using Params3 = std::array<double, 3>;

// Four vertices and their objective values, in simplex order.
struct Simplex3 {
    std::array<Params3, 4> vertices{};
    std::array<double, 4> values{};
    int iterations = 0;  // completed reflection/expansion/contraction/shrink steps
};

inline constexpr double kReflection = 1.0;
inline constexpr double kExpansion = 2.0;
inline constexpr double kContraction = 0.5;
inline constexpr double kShrink = 0.5;
inline constexpr double kSimplexTolerance = 1e-10;
inline constexpr int kSimplexMaxIterations = 1000;

namespace detail {

// Stable ascending order by value (insertion sort keeps equal values in their
// previous relative order).
inline void order_simplex(Simplex3& s) {
    for (std::size_t i = 1; i < 4; ++i) {
        const Params3 v = s.vertices[i];
        const double f = s.values[i];
        std::size_t j = i;
        while (j > 0 && f < s.values[j - 1]) {
            s.vertices[j] = s.vertices[j - 1];
            s.values[j] = s.values[j - 1];
            --j;
        }
        s.vertices[j] = v;
        s.values[j] = f;
    }
}

}  // namespace detail

// Minimises `objective` (callable Params3 -> double that never returns NaN)
// starting from `start`; vertex m (m = 1..3) is the start with parameter m-1
// increased by steps[m-1]. Returns the final simplex. The fits always use the
// default iteration limit; a smaller one lets single steps be examined.
template <class Objective>
Simplex3 nelder_mead(Objective&& objective, const Params3& start, const Params3& steps,
                     int max_iterations = kSimplexMaxIterations) {
    Simplex3 s;
    s.vertices[0] = start;
    for (std::size_t m = 0; m < 3; ++m) {
        s.vertices[m + 1] = start;
        s.vertices[m + 1][m] = start[m] + steps[m];
    }
    for (std::size_t i = 0; i < 4; ++i) s.values[i] = objective(s.vertices[i]);

    for (int iter = 0; iter < max_iterations; ++iter) {
        detail::order_simplex(s);
        const double f_best = s.values[0];
        const double f_second = s.values[2];
        const double f_worst = s.values[3];
        if (std::fabs(f_worst - f_best) < kSimplexTolerance * (std::fabs(f_best) + 1.0)) break;

        const Params3& worst = s.vertices[3];
        Params3 c;
        for (std::size_t m = 0; m < 3; ++m)
            c[m] = (s.vertices[0][m] + s.vertices[1][m] + s.vertices[2][m]) / 3.0;

        Params3 xr;
        for (std::size_t m = 0; m < 3; ++m) xr[m] = c[m] + kReflection * (c[m] - worst[m]);
        const double fr = objective(xr);

        if (fr < f_best) {
            Params3 xe;
            for (std::size_t m = 0; m < 3; ++m) xe[m] = c[m] + kExpansion * (xr[m] - c[m]);
            const double fe = objective(xe);
            if (fe < fr) {
                s.vertices[3] = xe;
                s.values[3] = fe;
            } else {
                s.vertices[3] = xr;
                s.values[3] = fr;
            }
        } else if (fr < f_second) {
            s.vertices[3] = xr;
            s.values[3] = fr;
        } else {
            Params3 xc;
            for (std::size_t m = 0; m < 3; ++m) xc[m] = c[m] + kContraction * (worst[m] - c[m]);
            const double fc = objective(xc);
            if (fc < f_worst) {
                s.vertices[3] = xc;
                s.values[3] = fc;
            } else {
                const Params3 best = s.vertices[0];
                for (std::size_t i = 1; i < 4; ++i) {
                    for (std::size_t m = 0; m < 3; ++m)
                        s.vertices[i][m] = best[m] + kShrink * (s.vertices[i][m] - best[m]);
                    s.values[i] = objective(s.vertices[i]);
                }
            }
        }
        s.iterations = iter + 1;
    }
    return s;
}

// Index of the vertex with the smallest value, the first one on a tie.
inline std::size_t best_vertex(const Simplex3& s) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < 4; ++i)
        if (s.values[i] < s.values[best]) best = i;
    return best;
}

}  // namespace tolvane::fit
