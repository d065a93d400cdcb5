/*
 * Converts unit names and resolutions into millimetres; millimetresPerStep strips the "1/" and
 * leaves the rest to millimetresPer, and both return nothing for what they do not know.
 */
#include "host/formats/inkml_units.h"

#include <array>
#include <cctype>
#include <cmath>
#include <string>

namespace zarn::ink::host::inkml {

namespace {

struct unit_length {
    const char* name;
    double millimetres;
};

// Names have to be in lower case, because the unit looked up is lowered before it is compared.
constexpr std::array<unit_length, 8> lengths{{
    {"mm", 1.0},
    {"cm", 10.0},
    {"m", 1000.0},
    {"in", 25.4},
    {"pt", 25.4 / 72.0},
    {"pc", 25.4 / 6.0},
    {"px", 25.4 / 96.0},
    {"himetric", 0.01},
}};

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::optional<double> millimetresPer(std::string_view unit) {
    std::string lower(trimmed(unit));
    for (char& c : lower) {
        // The cast to unsigned char is needed because tolower is undefined for negative values.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const unit_length& length : lengths) {
        if (lower == length.name) {
            return length.millimetres;
        }
    }
    return std::nullopt;
}

std::optional<double> millimetresPerStep(double value, std::string_view units) {
    units = trimmed(units);
    // The negated comparison also rejects NaN, and this test keeps the division below away from 0.
    if (!(value > 0.0) || !std::isfinite(value) || units.substr(0, 2) != "1/") {
        return std::nullopt;
    }
    auto length = millimetresPer(units.substr(2));
    if (!length) {
        return std::nullopt;
    }
    // For 1000 with "1/cm" this is 10 / 1000 = 0.01 mm.
    return *length / value;
}

}  // namespace zarn::ink::host::inkml
