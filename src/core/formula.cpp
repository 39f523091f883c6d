#include "core/formula.h"

#include <charconv>
#include <limits>
#include <string>
#include <system_error>

#include "core/element_table.h"
#include "core/nuclide_data.h"

namespace tolvane {
namespace {

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool known_element(std::string_view symbol) {
    if (const ElementEntry* entry = find_element_entry(symbol)) return entry->is_element;
    return is_element(symbol);
}

// The UTF-8 bytes of the character starting at `pos` (one byte when the lead
// byte is malformed or the sequence is cut short).
std::string_view character_at(std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t len = 1;
    if (lead >= 0xF0 && lead <= 0xF7) {
        len = 4;
    } else if (lead >= 0xE0) {
        len = lead <= 0xEF ? 3 : 1;
    } else if (lead >= 0xC0) {
        len = 2;
    }
    if (pos + len > text.size()) len = 1;
    return text.substr(pos, len);
}

CalcError unexpected_character(std::string_view formula, std::size_t pos) {
    // Everything before `pos` was read as ASCII letters, digits and dots, so the
    // byte offset is also the character position.
    std::string detail = "unexpected character '";
    detail += character_at(formula, pos);
    detail += "' at position ";
    detail += std::to_string(pos);
    detail += " in '";
    detail += formula;
    detail += "'";
    return CalcError::formula_parse(std::move(detail));
}

CalcError invalid_number(std::string_view formula, std::string_view text) {
    std::string detail = "invalid number '";
    detail += text;
    detail += "' in '";
    detail += formula;
    detail += "'";
    return CalcError::formula_parse(std::move(detail));
}

// A run of digits and dots read as a decimal number: at least one digit and at
// most one dot ("2", "2.5", ".5", "5."). Runs too long for a double read as the
// value they round to (infinity, or zero for tiny fractions).
std::optional<double> parse_count(std::string_view run) {
    std::size_t dots = 0;
    bool nonzero_integer_part = false;
    for (char c : run) {
        if (c == '.') {
            ++dots;
        } else if (dots == 0 && c != '0') {
            nonzero_integer_part = true;
        }
    }
    if (dots > 1 || dots == run.size()) return std::nullopt;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(run.data(), run.data() + run.size(), value,
                                           std::chars_format::fixed);
    if (ec == std::errc::result_out_of_range) {
        return nonzero_integer_part ? std::numeric_limits<double>::infinity() : 0.0;
    }
    if (ec != std::errc() || end != run.data() + run.size()) return std::nullopt;
    return value;
}

}  // namespace

Result<FormulaTerm> read_formula_term(std::string_view formula, std::size_t& pos) {
    if (!is_upper(formula[pos])) return unexpected_character(formula, pos);
    const std::size_t start = pos++;
    while (pos < formula.size() && is_lower(formula[pos])) ++pos;
    const std::string_view symbol = formula.substr(start, pos - start);
    if (!known_element(symbol)) return CalcError::unknown_element(std::string(symbol));

    double count = 1.0;
    const std::size_t run_start = pos;
    while (pos < formula.size() && (is_digit(formula[pos]) || formula[pos] == '.')) ++pos;
    if (pos > run_start) {
        const std::string_view run = formula.substr(run_start, pos - run_start);
        const auto parsed = parse_count(run);
        if (!parsed) return invalid_number(formula, run);
        count = *parsed;
    }
    return FormulaTerm{symbol, count};
}

Result<std::vector<FormulaTerm>> parse_formula(std::string_view formula) {
    std::vector<FormulaTerm> terms;
    std::size_t pos = 0;
    while (pos < formula.size()) {
        auto term = read_formula_term(formula, pos);
        if (!term) return term.take_error();
        terms.push_back(*term);
    }
    if (terms.empty()) {
        std::string detail = "empty formula: '";
        detail += formula;
        detail += "'";
        return CalcError::formula_parse(std::move(detail));
    }
    return terms;
}

std::optional<CalcError> check_formula(std::string_view formula) {
    if (formula.empty()) return CalcError::formula_parse("empty formula: ''");
    std::size_t pos = 0;
    while (pos < formula.size()) {
        auto term = read_formula_term(formula, pos);
        if (!term) return term.take_error();
    }
    return std::nullopt;
}

}  // namespace tolvane
