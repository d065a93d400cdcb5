/*
 * Decodes the text forms of a segment's points into x, y, z in doubles. Two of the forms pass
 * through base64Bytes to little-endian floats, as whole triples or as a first point with running
 * differences; the third reads the base64 alphabet directly as 5-bit digits of integers and sums
 * them twice. The decoders return nothing for malformed text and leave the message to the caller,
 * while empty text gives an empty list.
 */
#include "host/formats/tldraw_paths.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace zarn::ink::host {

namespace {

constexpr double unpressed = 0.5;  // tldraw's z where the device gave no pressure

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

// Bytes of standard base64 (padding allowed at the end); nothing for another character.
std::optional<std::vector<std::uint8_t>> base64Bytes(std::string_view text) {
    while (!text.empty() && text.back() == '=') {
        text.remove_suffix(1);
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() * 3 / 4);
    // Older bits are shifted out at the top without harm, as at most 12 unread bits are held at
    // once; fewer than eight left at the end are dropped.
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const int value = base64Value(c);
        if (value < 0) {
            return std::nullopt;
        }
        bits = bits << 6 | static_cast<std::uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<std::uint8_t>((bits >> count) & 0xFF));
        }
    }
    return bytes;
}

// A sign, 5 exponent bits and 10 fraction bits: 0x3C00 has exponent 15 and fraction 0, so 1024 x
// 2^-10 = 1. Exponent 0 has no implied leading bit, hence the bare fraction.
double halfFloat(const std::uint8_t* at) {
    const unsigned bits = static_cast<unsigned>(at[0] | at[1] << 8);
    const int exponent = (bits >> 10) & 0x1F;
    const int fraction = bits & 0x3FF;
    double magnitude;
    if (exponent == 0) {
        magnitude = std::ldexp(fraction, -24);
    } else if (exponent == 31) {
        magnitude = fraction != 0 ? std::numeric_limits<double>::quiet_NaN()
                                  : std::numeric_limits<double>::infinity();
    } else {
        magnitude = std::ldexp(1024 + fraction, exponent - 25);
    }
    return (bits >> 15) != 0 ? -magnitude : magnitude;
}

double singleFloat(const std::uint8_t* at) {
    const std::uint32_t bits =
        static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
        static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
    float value;
    // Copying the bits reinterprets them without breaking the aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool finite(const tldraw_point& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

std::optional<std::vector<tldraw_point>> tldrawHalfTriples(std::string_view text) {
    const auto bytes = base64Bytes(text);
    if (!bytes || bytes->size() % 6 != 0) {
        return std::nullopt;
    }
    std::vector<tldraw_point> points;
    points.reserve(bytes->size() / 6);
    for (std::size_t at = 0; at < bytes->size(); at += 6) {
        const std::uint8_t* p = bytes->data() + at;
        points.push_back({halfFloat(p), halfFloat(p + 2), halfFloat(p + 4)});
        if (!finite(points.back())) {
            return std::nullopt;
        }
    }
    return points;
}

std::optional<std::vector<tldraw_point>> tldrawDeltaPath(std::string_view text, unsigned dim) {
    const auto bytes = base64Bytes(text);
    if (!bytes || (dim != 2 && dim != 3)) {
        return std::nullopt;
    }
    std::vector<tldraw_point> points;
    if (bytes->empty()) {
        return points;
    }
    const std::size_t first = 4 * dim, step = 2 * dim;
    // The size is compared before the subtraction, which would wrap below zero as std::size_t.
    // With dim 3, 24 bytes are 12 for the first point and two steps of 6, so three points.
    if (bytes->size() < first || (bytes->size() - first) % step != 0) {
        return std::nullopt;
    }
    const std::uint8_t* b = bytes->data();
    tldraw_point p{singleFloat(b), singleFloat(b + 4), dim == 3 ? singleFloat(b + 8) : unpressed};
    points.reserve(1 + (bytes->size() - first) / step);
    points.push_back(p);
    for (std::size_t at = first; at < bytes->size(); at += step) {
        p.x += halfFloat(b + at);
        p.y += halfFloat(b + at + 2);
        if (dim == 3) {
            p.z += halfFloat(b + at + 4);
        }
        points.push_back(p);
    }
    for (const tldraw_point& q : points) {
        if (!finite(q)) {
            return std::nullopt;
        }
    }
    return points;
}

std::optional<std::vector<tldraw_point>> tldrawResidualPath(std::string_view text, unsigned dim,
                                                            double limit) {
    if (dim != 2 && dim != 3) {
        return std::nullopt;
    }
    constexpr double grid = 100.0;
    constexpr int digitsAtMost = 11;  // what tldraw writes for the largest value it keeps
    const double bound = limit * grid;
    std::size_t at = 0;
    // One zigzag-signed number, or nothing where the text is not one.
    auto residual = [&]() -> std::optional<std::int64_t> {
        std::uint64_t value = 0;
        for (int digit = 0; digit < digitsAtMost && at < text.size(); ++digit) {
            const int c = base64Value(text[at++]);
            if (c < 0) {
                return std::nullopt;
            }
            // Eleven digits fill at most 55 bits, so neither the shift nor the signed conversion
            // overflows. "gB" is the digits 32 and 1: the value is 0 + (1 << 5) = 32, whose low
            // bit is clear, so the number is 16.
            value |= static_cast<std::uint64_t>(c & 31) << (5 * digit);
            if ((c & 32) == 0) {
                const auto half = static_cast<std::int64_t>(value >> 1);
                return (value & 1) != 0 ? -half - 1 : half;
            }
        }
        return std::nullopt;  // ended inside a number, or one too long
    };
    struct axis {
        std::int64_t value = 0, step = 0;
        // The last step is the prediction for the next one and r corrects it: residuals 100, 0, 0
        // give values 100, 200, 300, which are 1, 2, 3 units. Two values within bound differ by at
        // most twice bound, hence the limit on step.
        bool advance(std::int64_t r, double bound) {
            step += r;
            value += step;
            return std::fabs(static_cast<double>(value)) <= bound &&
                   std::fabs(static_cast<double>(step)) <= 2.0 * bound;
        }
    };
    axis x, y, z;
    std::vector<tldraw_point> points;
    while (at < text.size()) {
        for (axis* a : {&x, &y, &z}) {
            if (a == &z && dim == 2) {
                break;
            }
            const auto r = residual();
            // Two steps within 2 x bound differ by at most 4 x bound, so a larger residual cannot
            // belong to a valid path; testing it first also keeps huge numbers out of the sums in
            // advance.
            if (!r || std::fabs(static_cast<double>(*r)) > 4.0 * bound || !a->advance(*r, bound)) {
                return std::nullopt;
            }
        }
        points.push_back({static_cast<double>(x.value) / grid, static_cast<double>(y.value) / grid,
                          dim == 3 ? static_cast<double>(z.value) / grid : unpressed});
    }
    return points;
}

}  // namespace zarn::ink::host
