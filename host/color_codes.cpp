/*
 * Turns colour text into channels from 0 to 1, and reduces a colour to one of the renderer's
 * codes. parseColorWithAlpha trims the text and tries hex, then the functional notation, then the
 * name table; parseColor goes through it. nearestColorCode and inkLook compare colours in OKLab by
 * way of toOklab, and inkLook adds opacity and the page's colour to settle a stroke's look. The
 * tables are constant, so no call depends on an earlier one.
 */
#include "host/color_codes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "host/formats/number_text.h"

namespace zarn::ink::host {

namespace {

// Gives -1 for anything but a hex digit. parseColorWithAlpha tests the whole text for that first,
// so its arithmetic sees 0 to 15 only.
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

// Names are in lower case because the text is lowered before the comparison; an entry with a
// capital would never match. The array's size has to equal the number of entries, since a larger
// one would leave a null name at the end.
constexpr std::array<named_color, 29> namedColors{{
    {"black", {0.0f, 0.0f, 0.0f}},
    {"white", {1.0f, 1.0f, 1.0f}},
    {"gray", {channel(128), channel(128), channel(128)}},
    {"grey", {channel(128), channel(128), channel(128)}},
    {"silver", {channel(192), channel(192), channel(192)}},
    {"red", {1.0f, 0.0f, 0.0f}},
    {"maroon", {channel(128), 0.0f, 0.0f}},
    {"yellow", {1.0f, 1.0f, 0.0f}},
    {"olive", {channel(128), channel(128), 0.0f}},
    {"gold", {1.0f, channel(215), 0.0f}},
    {"orange", {1.0f, channel(165), 0.0f}},
    {"brown", {channel(165), channel(42), channel(42)}},
    {"pink", {1.0f, channel(192), channel(203)}},
    {"blue", {0.0f, 0.0f, 1.0f}},
    {"navy", {0.0f, 0.0f, channel(128)}},
    {"lightblue", {channel(173), channel(216), channel(230)}},
    {"green", {0.0f, channel(128), 0.0f}},
    {"lime", {0.0f, 1.0f, 0.0f}},
    {"lightgreen", {channel(144), channel(238), channel(144)}},
    {"darkgreen", {0.0f, channel(100), 0.0f}},
    {"magenta", {1.0f, 0.0f, 1.0f}},
    {"fuchsia", {1.0f, 0.0f, 1.0f}},
    {"purple", {channel(128), 0.0f, channel(128)}},
    {"violet", {channel(238), channel(130), channel(238)}},
    {"cyan", {0.0f, 1.0f, 1.0f}},
    {"aqua", {0.0f, 1.0f, 1.0f}},
    {"teal", {0.0f, channel(128), channel(128)}},
    {"darkgray", {channel(169), channel(169), channel(169)}},
    {"lightgray", {channel(211), channel(211), channel(211)}},
}};

struct lab {
    double l, a, b;
};

// Undoes the sRGB transfer curve, since OKLab's matrices expect linear light: 0.5 becomes about
// 0.214. Near black the curve is a straight line.
double linear(float channel) {
    const double c = std::clamp(static_cast<double>(channel), 0.0, 1.0);
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// OKLab of an sRGB colour.
lab toOklab(const rgb& color) {
    const double r = linear(color.red), g = linear(color.green), b = linear(color.blue);
    // The first matrix mixes linear light into three cone responses, and the second turns their
    // cube roots into lightness and two colour axes. Equal channels give a and b close to 0, which
    // is how greys are told.
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

// The colours the renderer draws its chromatic codes in.
struct coded_color {
    std::uint32_t code;
    rgb color;
};
// Code 1 is missing because nearestColorCode settles neutral colours before it searches here.
constexpr std::array<coded_color, 5> codedColors{{
    {2, {1.0f, 0.0f, 0.0f}},
    {3, {1.0f, 1.0f, 0.0f}},
    {5, {0.0f, 0.0f, 1.0f}},
    {6, {0.0f, 0.5f, 0.0f}},
    {7, {1.0f, 0.0f, 1.0f}},
}};

// Lightness counts this much against the hue and chroma axes.
constexpr double lightnessWeight = 0.25;

// CSS's rgb() and rgba(): three channels of 0 to 255 or percentages, then an optional opacity of
// 0 to 1 or a percentage, separated by commas, or by spaces with "/" before the opacity.
std::optional<rgba> functionalColor(std::string_view text) {
    const std::size_t open = text.find('(');
    // Finding a "(" proves the text is not empty, so the npos test has to come before back().
    if (open == std::string_view::npos || text.back() != ')') {
        return std::nullopt;
    }
    std::string name(text.substr(0, open));
    for (char& c : name) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (name != "rgb" && name != "rgba") {
        return std::nullopt;
    }
    std::vector<std::string_view> parts;
    // Leaves what stands between the parentheses: "rgb(1,2,3)" has its "(" at 3 and 10 characters,
    // so 5 are taken from index 4.
    std::string_view rest = text.substr(open + 1, text.size() - open - 2);
    std::size_t i = 0;
    while (i < rest.size()) {
        // A run of separators counts as one, so "1, 2" gives two parts.
        while (i < rest.size() && (rest[i] == ' ' || rest[i] == ',' || rest[i] == '/')) {
            ++i;
        }
        std::size_t end = i;
        while (end < rest.size() && rest[end] != ' ' && rest[end] != ',' && rest[end] != '/') {
            ++end;
        }
        // Separators at the end leave an empty piece, which is no part.
        if (end > i) {
            parts.push_back(rest.substr(i, end - i));
        }
        i = end;
    }
    if (parts.size() != 3 && parts.size() != 4) {
        return std::nullopt;
    }
    // The fourth value stays 1, opaque, when three parts are given.
    float values[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (std::size_t k = 0; k < parts.size(); ++k) {
        std::string_view part = parts[k];
        const bool percent = !part.empty() && part.back() == '%';
        const parsed_number parsed = parseDecimal(percent ? part.substr(0, part.size() - 1) : part);
        if (parsed.status != number_status::ok) {
            return std::nullopt;
        }
        // "50%" gives 0.5 in any place, while a plain 51 gives 0.2 as a channel and, clamped, 1 as
        // the opacity.
        const double scale = percent ? 100.0 : (k < 3 ? 255.0 : 1.0);
        values[k] = static_cast<float>(std::clamp(parsed.value / scale, 0.0, 1.0));
    }
    return rgba{values[0], values[1], values[2], values[3]};
}

}  // namespace

std::optional<rgba> parseColorWithAlpha(std::string_view text) {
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
        if (hex.size() == 3) {
            // Dividing by 15 equals doubling the digit: 8 / 15 is 0x88 / 255.
            return rgba{hexDigit(hex[0]) / 15.0f, hexDigit(hex[1]) / 15.0f,
                        hexDigit(hex[2]) / 15.0f, 1.0f};
        }
        if (hex.size() == 6 || hex.size() == 8) {
            auto pair = [&](std::size_t at) {
                return channel(hexDigit(hex[at]) * 16 + hexDigit(hex[at + 1]));
            };
            return rgba{pair(0), pair(2), pair(4), hex.size() == 8 ? pair(6) : 1.0f};
        }
        return std::nullopt;
    }
    // Nothing here may also mean a malformed rgb(), which then fails the name lookup too.
    if (auto functional = functionalColor(text)) {
        return functional;
    }
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const auto& named : namedColors) {
        if (lower == named.name) {
            return rgba{named.color.red, named.color.green, named.color.blue, 1.0f};
        }
    }
    return std::nullopt;
}

std::optional<rgb> parseColor(std::string_view text) {
    if (auto color = parseColorWithAlpha(text)) {
        return color->opaque();
    }
    return std::nullopt;
}

std::uint32_t nearestColorCode(const rgb& color) {
    const lab c = toOklab(color);
    // This has to precede the search, which would give even a grey some chromatic code.
    if (std::hypot(c.a, c.b) < neutralChroma) {
        return 1;
    }
    std::uint32_t best = 1;
    // Distances stay squared, as that ranks them alike.
    double bestDistance = 1.0e9;
    for (const auto& coded : codedColors) {
        const lab k = toOklab(coded.color);
        // Weighted before squaring: a lightness difference of 0.4 adds 0.1 squared, 0.01.
        const double dl = lightnessWeight * (c.l - k.l);
        const double distance = dl * dl + (c.a - k.a) * (c.a - k.a) + (c.b - k.b) * (c.b - k.b);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = coded.code;
        }
    }
    return best;
}

ink_look inkLook(const rgba& ink, const rgb& page, float opacity, bool highlighterTool) {
    ink_look look;
    // The two opacities multiply: 0.8 and 0.7 give 0.56, under highlighterOpacity.
    const float alpha = std::clamp(ink.alpha, 0.0f, 1.0f) * std::clamp(opacity, 0.0f, 1.0f);
    const lab c = toOklab(ink.opaque());
    const lab p = toOklab(page);
    // Lightness counts in full here, unlike in nearestColorCode, because black and white differ in
    // hardly anything else.
    const double distance = std::sqrt((c.l - p.l) * (c.l - p.l) + (c.a - p.a) * (c.a - p.a) +
                                      (c.b - p.b) * (c.b - p.b));
    if (alpha <= 0.0f || distance < hiddenDistance) {
        look.hidden = true;
        return look;
    }
    look.color = nearestColorCode(ink.opaque());
    look.highlighter = (highlighterTool || alpha < highlighterOpacity) && look.color != 1;
    return look;
}

}  // namespace zarn::ink::host
