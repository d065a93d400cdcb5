#pragma once

// Numbers as text, both ways: the one parser every text format reads its numbers with, and the
// writers' shortest form.

#include <string>
#include <string_view>

namespace zarn::ink::host {

enum class number_status {
    ok,
    not_a_number,  // the text is not a decimal number as described below
    out_of_range,  // a decimal whose magnitude is beyond the largest double
};

struct parsed_number {
    double value = 0.0;
    number_status status = number_status::not_a_number;
};

// A decimal number, the whole of `text`: an optional sign ('+' or '-'), digits with an optional
// decimal point (at least one digit, before or after it), and an optional exponent ('e' or 'E',
// an optional sign, at least one digit). No white space, hexadecimal, "inf" or "nan". The value
// is the nearest double, correctly rounded however many digits the text has; a decimal too small
// for the smallest subnormal is zero of its sign, one too large is out_of_range. The readers' own
// grammars (JSON's, stricter) are checked before this is called.
parsed_number parseDecimal(std::string_view text);

// Appends the shortest decimal text that reads back as the same float. Throws
// std::invalid_argument naming `what` for a value that is not finite or beyond maxInkValue in
// magnitude (host/ink_document.h), which the readers refuse.
void appendInkNumber(std::string& text, float value, const std::string& what);

// Appends the shortest decimal text that reads back as the same double (finite).
void appendShortestDouble(std::string& text, double value);

}  // namespace zarn::ink::host
