/*
 * Parameterised tests pin the formula grammar that parse_formula reads. Each accepted formula must
 * give its (symbol, count) terms in written order, with repeated symbols kept apart, and
 * check_formula must report nothing for it. Each rejected formula must fail in parse_formula and
 * check_formula alike, with the same error kind and the same name payload. That payload belongs to
 * the first error met scanning left to right. Parse messages quote the whole formula and give
 * positions counted in characters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/formula.h"

namespace tolvane {
namespace {

// One expected term; the count is a double because fractional, zero and infinite counts are all
// accepted.
struct Term {
    std::string symbol;
    double count;
};

struct ParseCase {
    std::string formula;
    std::vector<Term> terms;
};

// Lets gtest print a case as its quoted formula when an assertion fails.
std::ostream& operator<<(std::ostream& os, const ParseCase& c) { return os << '"' << c.formula << '"'; }

class FormulaParses : public ::testing::TestWithParam<ParseCase> {};

TEST_P(FormulaParses, GivesTermsInWrittenOrder) {
    const ParseCase& c = GetParam();
    auto terms = parse_formula(c.formula);
    // On failure the error's name, its detail text, is printed so the case explains itself.
    ASSERT_TRUE(terms.ok()) << terms.error().name;
    ASSERT_EQ(terms->size(), c.terms.size());
    for (std::size_t i = 0; i < c.terms.size(); ++i) {
        EXPECT_EQ((*terms)[i].symbol, c.terms[i].symbol) << "term " << i;
        // Counts are compared exactly, so "U0.1O" requires the parser to round the digits to the
        // same double as the literal 0.1.
        EXPECT_EQ((*terms)[i].count, c.terms[i].count) << "term " << i;
    }
    // An empty optional from check_formula means accepted, so both entry points must agree on
    // every accepted formula.
    EXPECT_FALSE(check_formula(c.formula).has_value());
}

// An upper-case letter starts a symbol and a following lower-case letter joins it ("CO" against
// "Co"). A missing count is 1. A count may have an empty side of its dot ("H.5", "H5."), leading
// zeros and the value zero. Repeats stay separate ("HOH"), and 400 nines overflow to infinity
// instead of failing.
INSTANTIATE_TEST_SUITE_P(
    Grammar, FormulaParses,
    ::testing::Values(
        ParseCase{"H2O", {{"H", 2.0}, {"O", 1.0}}},
        ParseCase{"CO", {{"C", 1.0}, {"O", 1.0}}},
        ParseCase{"Co", {{"Co", 1.0}}},
        ParseCase{"HOH", {{"H", 1.0}, {"O", 1.0}, {"H", 1.0}}},
        ParseCase{"SiO2", {{"Si", 1.0}, {"O", 2.0}}},
        ParseCase{"CaCO3", {{"Ca", 1.0}, {"C", 1.0}, {"O", 3.0}}},
        ParseCase{"C2.5H", {{"C", 2.5}, {"H", 1.0}}},
        ParseCase{"H.5", {{"H", 0.5}}},
        ParseCase{"H5.", {{"H", 5.0}}},
        ParseCase{"Fe007", {{"Fe", 7.0}}},
        ParseCase{"H0", {{"H", 0.0}}},
        ParseCase{"TcO2", {{"Tc", 1.0}, {"O", 2.0}}},   // a symbol without natural isotopes still parses
        ParseCase{"Fe55", {{"Fe", 55.0}}},
        ParseCase{"U0.1O", {{"U", 0.1}, {"O", 1.0}}},
        ParseCase{"H" + std::string(400, '9'), {{"H", std::numeric_limits<double>::infinity()}}}));

struct ErrorCase {
    std::string formula;
    ErrorKind kind;
    std::string payload;   // the detail of FormulaParse, the symbol of UnknownElement
};

std::ostream& operator<<(std::ostream& os, const ErrorCase& c) { return os << '"' << c.formula << '"'; }

class FormulaFails : public ::testing::TestWithParam<ErrorCase> {};

// Both functions must stop at the same first error, not merely report some error.
TEST_P(FormulaFails, WithTheFirstErrorMet) {
    const ErrorCase& c = GetParam();
    auto terms = parse_formula(c.formula);
    ASSERT_FALSE(terms.ok());
    EXPECT_EQ(terms.error().kind, c.kind);
    // The name field carries the payload for both kinds: the message for FormulaParse, the bare
    // symbol for UnknownElement.
    EXPECT_EQ(terms.error().name, c.payload);

    const auto checked = check_formula(c.formula);
    ASSERT_TRUE(checked.has_value());
    EXPECT_EQ(checked->kind, c.kind);
    EXPECT_EQ(checked->name, c.payload);
}

// Short aliases keep each case of the table on one line.
constexpr ErrorKind kParse = ErrorKind::FormulaParse;
constexpr ErrorKind kElement = ErrorKind::UnknownElement;

// A character that cannot start or continue a term fails with its position, including a leading
// digit, a sign, a parenthesis or an exponent letter. A run with two dots fails as an invalid
// number quoting the whole run. An unknown symbol is reported as soon as it ends, so "XxH2 O"
// gives the symbol while "H2 Xx" gives the space. "HXx." and "H.Xx" show that a symbol is checked
// before its count is read.
INSTANTIATE_TEST_SUITE_P(
    Grammar, FormulaFails,
    ::testing::Values(
        ErrorCase{"", kParse, "empty formula: ''"},
        ErrorCase{"h2o", kParse, "unexpected character 'h' at position 0 in 'h2o'"},
        ErrorCase{"H2 O", kParse, "unexpected character ' ' at position 2 in 'H2 O'"},
        ErrorCase{" H", kParse, "unexpected character ' ' at position 0 in ' H'"},
        ErrorCase{"H1e5", kParse, "unexpected character 'e' at position 2 in 'H1e5'"},
        ErrorCase{"H-2", kParse, "unexpected character '-' at position 1 in 'H-2'"},
        ErrorCase{"(OH)2", kParse, "unexpected character '(' at position 0 in '(OH)2'"},
        ErrorCase{"2H", kParse, "unexpected character '2' at position 0 in '2H'"},
        // Positions count characters; the character is echoed whole.
        ErrorCase{"CuSO4\u00b75H2O", kParse,
                  "unexpected character '\u00b7' at position 5 in 'CuSO4\u00b75H2O'"},
        ErrorCase{"H2O\u2082", kParse, "unexpected character '\u2082' at position 3 in 'H2O\u2082'"},
        ErrorCase{"H2.5.1O", kParse, "invalid number '2.5.1' in 'H2.5.1O'"},
        ErrorCase{"H.", kParse, "invalid number '.' in 'H.'"},
        ErrorCase{"H..", kParse, "invalid number '..' in 'H..'"},
        ErrorCase{"OH1.2.3", kParse, "invalid number '1.2.3' in 'OH1.2.3'"},
        ErrorCase{"D2O", kElement, "D"},
        ErrorCase{"Xx", kElement, "Xx"},
        ErrorCase{"HXx2", kElement, "Xx"},
        ErrorCase{"Heavy", kElement, "Heavy"},   // every following lower-case letter joins the symbol
        ErrorCase{"XxH2 O", kElement, "Xx"},     // the unknown symbol comes before the space
        ErrorCase{"H2 Xx", kParse, "unexpected character ' ' at position 2 in 'H2 Xx'"},
        ErrorCase{"HXx.", kElement, "Xx"},       // the symbol is checked before its count
        ErrorCase{"H.Xx", kParse, "invalid number '.' in 'H.Xx'"}));

}  // namespace
}  // namespace tolvane
