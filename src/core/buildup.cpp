// Build-up factor models.
#include "core/buildup.h"

#include <cmath>

#include "core/format.h"

namespace tolvane {
namespace {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

double evaluate_buildup(const BuildupModel& model, double mu_t) {
    const double t = mu_t;
    return std::visit(
        Overloaded{
            [](const BuildupModel::None&) { return 1.0; },
            [t](const BuildupModel::Linear& m) { return m.a * t + 1.0; },
            [t](const BuildupModel::Polynomial& m) {
                // Powers accumulated from the first coefficient on, not Horner's
                // rule, so the rounding follows the sum term by term.
                double b = 1.0;
                double p = t;
                for (double c : m.coeffs) {
                    b = b + p * c;
                    p = t * p;
                }
                return b;
            },
            [t](const BuildupModel::Taylor& m) {
                const double d = std::exp(-m.alpha1 * t);
                const double f = std::exp(-m.alpha2 * t);
                return f * (1.0 - m.a) + d * m.a;
            },
            [](const BuildupModel::Constant& m) { return m.value; },
        },
        model.form);
}

std::string buildup_repr(const BuildupModel& model) {
    std::string out = "BuildupModel.";
    std::visit(Overloaded{
                   [&](const BuildupModel::None&) { out += "none()"; },
                   [&](const BuildupModel::Linear& m) {
                       out += "linear(a=";
                       fmt::append_plain(out, m.a);
                       out += ')';
                   },
                   [&](const BuildupModel::Polynomial& m) {
                       out += "polynomial(coeffs=[";
                       for (std::size_t i = 0; i < m.coeffs.size(); ++i) {
                           if (i) out += ", ";
                           out += fmt::list_float(m.coeffs[i]);
                       }
                       out += "])";
                   },
                   [&](const BuildupModel::Taylor& m) {
                       out += "taylor(a=";
                       fmt::append_plain(out, m.a);
                       out += ", alpha1=";
                       fmt::append_plain(out, m.alpha1);
                       out += ", alpha2=";
                       fmt::append_plain(out, m.alpha2);
                       out += ')';
                   },
                   [&](const BuildupModel::Constant& m) {
                       out += "constant(value=";
                       fmt::append_plain(out, m.value);
                       out += ')';
                   },
               },
               model.form);
    return out;
}

}  // namespace tolvane
