// Chemical formulas as composition keys: a sequence of element symbols, each
// with an optional decimal count ("H2O", "C2.5H", "SiO2"). No parentheses,
// hydrate dots, charges, isotope labels or whitespace.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace tolvane {

// One symbol of a formula with its atom count, in the order written. `symbol`
// views into the formula text it was read from.
struct FormulaTerm {
    std::string_view symbol;
    double count;
};

// The terms of `formula`, or the first error: FormulaParse (unexpected
// character, invalid number, empty formula) or UnknownElement for a symbol that
// is not one of the element symbols.
Result<std::vector<FormulaTerm>> parse_formula(std::string_view formula);

// Reads the term that starts at byte offset `pos` (which must be before the
// end) and moves `pos` past it. The building block of parse_formula, for callers
// that walk a formula without collecting its terms.
Result<FormulaTerm> read_formula_term(std::string_view formula, std::size_t& pos);

// Walks the whole formula once and reports the error parse_formula would give,
// or nothing when every term reads.
std::optional<CalcError> check_formula(std::string_view formula);

}  // namespace tolvane
