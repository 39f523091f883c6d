// Text forms of numbers and strings used in messages and reprs. All float forms
// are built on std::to_chars (shortest round-trip digits).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolvane::fmt {

// Shortest round-trip digits, positional notation, no exponent, no trailing
// ".0": 1.0 -> "1", 1e-7 -> "0.0000001", 1e21 -> "1000000000000000000000",
// -0.0 -> "-0", NaN -> "NaN", inf -> "inf" / "-inf".
std::string plain(double x);
void append_plain(std::string& out, double x);

// List/fraction form: shortest round-trip digits, always with a fractional part
// or exponent; positional when 1e-4 <= |x| < 1e16 or x == 0 ("1.0", "0.25"),
// else exponent form with lower-case e and no plus sign ("1e-5", "2e16").
std::string list_float(double x);

// Exactly three digits after the point in exponent form, correctly rounded:
// 1.0 -> "1.000e0", 0.0007957747154594767 -> "7.958e-4", 0.0 -> "0.000e0".
std::string exp3(double x);

// Fixed-point with exactly three decimals: 5.1249 -> "5.125".
std::string fixed3(double x);

// Rounded to a whole number, ties to even, no decimals: 2.5 -> "2", 3.5 -> "4".
std::string whole_even(double x);

// A double-quoted string literal with backslash escapes for quotes, backslashes
// and control characters.
std::string quoted(std::string_view s);
// ["a", "b"] with each item quoted().
std::string quoted_list(const std::vector<std::string>& items);

}  // namespace tolvane::fmt
