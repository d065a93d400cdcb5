/*
 * Turns colour text into channels from 0 to 1, and such a colour into one of six codes. parseColor
 * takes either the hex path or a table lookup on the lower-cased name, and an empty result means
 * the text was not understood. nearestColorCode settles greys first and then searches codedColors.
 * The two tables are independent, so a new name needs no code of its own.
 */
#include "host/color_codes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace zarn::ink::host {

namespace {

// Gives -1 for a character that is no hex digit; parseColor tests for it before any arithmetic
// uses the value.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

struct named_color {
    const char* name;
    rgb color;
};

// Names must be lower case, because parseColor lowers its input before comparing.
constexpr std::array<named_color, 18> namedColors{{
    {"black", {0.0f, 0.0f, 0.0f}},
    {"white", {1.0f, 1.0f, 1.0f}},
    {"gray", {0.5f, 0.5f, 0.5f}},
    {"red", {1.0f, 0.0f, 0.0f}},
    {"maroon", {0.5f, 0.0f, 0.0f}},
    {"yellow", {1.0f, 1.0f, 0.0f}},
    {"olive", {0.5f, 0.5f, 0.0f}},
    {"blue", {0.0f, 0.0f, 1.0f}},
    {"navy", {0.0f, 0.0f, 0.5f}},
    {"green", {0.0f, 0.5f, 0.0f}},
    {"lime", {0.0f, 1.0f, 0.0f}},
    {"magenta", {1.0f, 0.0f, 1.0f}},
    {"fuchsia", {1.0f, 0.0f, 1.0f}},
    {"purple", {0.5f, 0.0f, 0.5f}},
    {"cyan", {0.0f, 1.0f, 1.0f}},
    {"aqua", {0.0f, 1.0f, 1.0f}},
    {"teal", {0.0f, 0.5f, 0.5f}},
    {"orange", {1.0f, 0.647f, 0.0f}},
}};

struct coded_color {
    std::uint32_t code;
    rgb color;
};

// Code 1 is absent because nearestColorCode returns it before the search. At equal distances the
// earlier row wins.
constexpr std::array<coded_color, 5> codedColors{{
    {2, {1.0f, 0.0f, 0.0f}},
    {3, {1.0f, 1.0f, 0.0f}},
    {5, {0.0f, 0.0f, 1.0f}},
    {6, {0.0f, 0.5f, 0.0f}},
    {7, {1.0f, 0.0f, 1.0f}},
}};

}  // namespace

std::optional<rgb> parseColor(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    if (!text.empty() && text.front() == '#') {
        std::string_view hex = text.substr(1);
        for (char c : hex) {
            if (hexDigit(c) < 0) {
                return std::nullopt;
            }
        }
        // One digit over 15 equals the doubled digit over 255: #F80 gives 1, 8/15 = 136/255 =
        // 0.533, and 0.
        if (hex.size() == 3) {
            return rgb{hexDigit(hex[0]) / 15.0f, hexDigit(hex[1]) / 15.0f,
                       hexDigit(hex[2]) / 15.0f};
        }
        // In the eight-digit form the last two digits must be hex but are then dropped.
        if (hex.size() == 6 || hex.size() == 8) {
            auto byte = [&](std::size_t at) {
                return static_cast<float>(hexDigit(hex[at]) * 16 + hexDigit(hex[at + 1])) / 255.0f;
            };
            return rgb{byte(0), byte(2), byte(4)};
        }
        return std::nullopt;
    }
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const auto& named : namedColors) {
        if (lower == named.name) {
            return named.color;
        }
    }
    return std::nullopt;
}

std::uint32_t nearestColorCode(const rgb& color) {
    // With channels from 0 to 1, a colour that passes the grey test has high of at least 0.25, so
    // the divisions never meet zero.
    const float high = std::max({color.red, color.green, color.blue});
    const float low = std::min({color.red, color.green, color.blue});
    // Greys, white included, are drawn black: ink on a light page.
    if (high - low < 0.25f) {
        return 1;
    }
    // Compared at full brightness, so that dark shades (navy, maroon, purple) find their hue
    // instead of black.
    const rgb bright{color.red / high, color.green / high, color.blue / high};
    std::uint32_t best = 1;
    float bestDistance = 1.0e9f;
    // Distances are squared: orange (1, 0.647, 0) is 0.419 from red and 0.125 from yellow, so it
    // gets 3.
    for (const auto& coded : codedColors) {
        float dr = bright.red - coded.color.red;
        float dg = bright.green - coded.color.green;
        float db = bright.blue - coded.color.blue;
        float distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = coded.code;
        }
    }
    return best;
}

}  // namespace zarn::ink::host
