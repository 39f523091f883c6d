// Analytic build-up factor models, evaluated at the optical thickness.
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tolvane {

struct BuildupModel {
    struct None {};
    struct Linear {
        double a;
    };
    struct Polynomial {
        std::vector<double> coeffs;  // a1, a2, ... for mu_t, mu_t^2, ...
    };
    struct Taylor {
        double a;  // A
        double alpha1;
        double alpha2;
    };
    struct Constant {
        double value;
    };
    // The variant index is the model's tag: none 0, linear 1, polynomial 2,
    // taylor 3, constant 4. Parameters are never validated.
    using Form = std::variant<None, Linear, Polynomial, Taylor, Constant>;

    Form form;

    static BuildupModel none() { return {None{}}; }
    static BuildupModel linear(double a) { return {Linear{a}}; }
    static BuildupModel polynomial(std::vector<double> coeffs) { return {Polynomial{std::move(coeffs)}}; }
    static BuildupModel taylor(double a, double alpha1, double alpha2) { return {Taylor{a, alpha1, alpha2}}; }
    static BuildupModel constant(double value) { return {Constant{value}}; }
};

// B at optical thickness mu_t; never fails (NaN parameters give NaN).
double evaluate_buildup(const BuildupModel& model, double mu_t);

// The repr text, which reads back as the factory call, e.g.
// "BuildupModel.linear(a=0.5)", "BuildupModel.polynomial(coeffs=[1.0, 0.5])".
std::string buildup_repr(const BuildupModel& model);

}  // namespace tolvane
