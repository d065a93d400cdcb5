#include "host/formats/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <type_traits>

#include "host/ink_document.h"

namespace zarn::ink::host {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

#if defined(__cpp_lib_to_chars)

// Where the first significant digit of a decimal stands: 0 for the units, 1 for the tens, -1 for
// the tenths. The exponent's digits are read with saturation, which keeps the sign right.
long long leadingDigitPlace(std::string_view text) {
    std::size_t i = text.front() == '+' || text.front() == '-' ? 1 : 0;
    long long integerDigits = 0;
    bool significant = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        significant = significant || text[i] != '0';
        integerDigits += significant ? 1 : 0;
    }
    long long place = integerDigits - 1;
    if (integerDigits == 0 && i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] == '0'; ++i) {
            --place;
        }
    }
    while (i < text.size() && text[i] != 'e' && text[i] != 'E') {
        ++i;
    }
    if (i < text.size()) {
        ++i;
        const bool negative = i < text.size() && text[i] == '-';
        i += i < text.size() && (text[i] == '+' || text[i] == '-') ? 1 : 0;
        long long exponent = 0;
        for (; i < text.size(); ++i) {
            exponent = std::min(exponent * 10 + (text[i] - '0'), 1000000000000LL);
        }
        place += negative ? -exponent : exponent;
    }
    return place;
}
#endif

}  // namespace

parsed_number parseDecimal(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    std::size_t digits = 0;
    for (; i < n && isDigit(text[i]); ++i) {
        ++digits;
    }
    if (i < n && text[i] == '.') {
        for (++i; i < n && isDigit(text[i]); ++i) {
            ++digits;
        }
    }
    if (digits == 0) {
        return {};
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        const std::size_t exponentStart = i;
        for (; i < n && isDigit(text[i]); ++i) {
        }
        if (i == exponentStart) {
            return {};
        }
    }
    if (i != n) {
        return {};
    }
    // Neither conversion below takes a leading '+'.
    const std::string_view unsigned_ = text.front() == '+' ? text.substr(1) : text;
    parsed_number result{0.0, number_status::ok};
#if defined(__cpp_lib_to_chars)
    const auto converted =
        std::from_chars(unsigned_.data(), unsigned_.data() + unsigned_.size(), result.value);
    if (converted.ec == std::errc::result_out_of_range) {
        // from_chars says so for a decimal that rounds to zero as well as for one too large,
        // and leaves the value alone.
        if (leadingDigitPlace(text) < 0) {
            result.value = text.front() == '-' ? -0.0 : 0.0;
        } else {
            result.status = number_status::out_of_range;
        }
    }
#else
    // libc++ before 17 (the WebAssembly build's) has no floating-point from_chars; its C
    // library's strtod rounds correctly too, in the C locale a browser runs in.
    const std::string copy(unsigned_);
    result.value = std::strtod(copy.c_str(), nullptr);
    if (!std::isfinite(result.value)) {
        result.status = number_status::out_of_range;
    }
#endif
    return result;
}

namespace {

// The shortest decimal that reads back as the same value of type T (float or double).
template <typename T>
void appendShortest(std::string& text, T value) {
    char buffer[40];
#if defined(_LIBCPP_VERSION)
    // libc++ (the WebAssembly build's) has no floating-point to_chars: the shortest of the
    // precisions that reads back as the same value.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, static_cast<double>(value));
        const T back = std::is_same_v<T, float> ? std::strtof(buffer, nullptr)
                                                : static_cast<T>(std::strtod(buffer, nullptr));
        if (back == value) {
            break;
        }
    }
    text += buffer;
#else
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.append(buffer, result.ptr);
#endif
}

}  // namespace

void appendShortestDouble(std::string& text, double value) {
    appendShortest(text, value);
}

void appendInkNumber(std::string& text, float value, const std::string& what) {
    if (!std::isfinite(value) || std::fabs(static_cast<double>(value)) > maxInkValue) {
        throw std::invalid_argument(what + " is not a finite number of at most 1e7 in magnitude");
    }
    if (value == 0.0f) {
        // The readers keep no sign of zero; "0" avoids writing "-0".
        text += '0';
        return;
    }
    appendShortest(text, value);
}

}  // namespace zarn::ink::host
