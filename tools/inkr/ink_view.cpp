#include "tools/inkr/ink_view.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "tools/inkr/inkr_errors.h"

namespace zarn::ink::inkr {

float2 ink_view::shaderVector() const {
    return {2.0f * scale / static_cast<float>(size.width),
            2.0f * scale / static_cast<float>(size.height)};
}

image_size parseImageSize(const std::string& text, const std::string& option) {
    auto x = text.find_first_of("xX");
    image_size size;
    auto parse = [&](std::string_view part, std::uint32_t& value) {
        auto result = std::from_chars(part.data(), part.data() + part.size(), value);
        return result.ec == std::errc() && result.ptr == part.data() + part.size() && value >= 1 &&
               value <= maxOutputSide;
    };
    std::string_view view(text);
    if (x == std::string::npos || !parse(view.substr(0, x), size.width) ||
        !parse(view.substr(x + 1), size.height)) {
        throw usage_error(option + " " + text + ": expected WIDTHxHEIGHT, each from 1 to " +
                          std::to_string(maxOutputSide));
    }
    return size;
}

ink_view viewFor(const host::ink_canvas& canvas, const std::optional<image_size>& size,
                 const std::optional<float>& scale) {
    ink_view view;
    const double width = canvas.width;
    const double height = canvas.height;
    if (!(width > 0.0) || !(height > 0.0)) {
        throw usage_error("the ink's canvas is empty");
    }
    double offsetX = 0.0, offsetY = 0.0;
    if (size) {
        view.size = *size;
        const double fit = std::min(size->width / width, size->height / height);
        view.scale = static_cast<float>(fit);
        offsetX = (size->width / fit - width) / 2.0;
        offsetY = (size->height / fit - height) / 2.0;
    } else {
        const double factor = scale ? static_cast<double>(*scale) : 1.0;
        if (!std::isfinite(factor) || !(factor > 0.0)) {
            throw usage_error("--scale must be a finite number greater than 0");
        }
        const double w = std::ceil(width * factor);
        const double h = std::ceil(height * factor);
        if (!(w >= 1.0 && w <= maxOutputSide && h >= 1.0 && h <= maxOutputSide)) {
            auto whole = [](double value) {
                char text[64];
                std::snprintf(text, sizeof text, "%.0f", value);
                return std::string(text);
            };
            throw usage_error("an output of " + whole(w) + " x " + whole(h) + " pixels is beyond " +
                              std::to_string(maxOutputSide) +
                              " on a side; give --size or a smaller --scale");
        }
        view.size = {static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
        view.scale = static_cast<float>(factor);
    }
    view.translateX = static_cast<float>(offsetX - canvas.x);
    view.translateY = static_cast<float>(offsetY - canvas.y);
    return view;
}

ink_view viewForFile(const std::string& file, const host::ink_canvas& canvas,
                     const std::optional<image_size>& size, const std::optional<float>& scale) {
    try {
        return viewFor(canvas, size, scale);
    } catch (const usage_error& error) {
        throw usage_error(file + ": " + error.what());
    }
}

std::vector<std::shared_ptr<host::ink_stroke>> placeStrokes(
    const std::vector<std::shared_ptr<host::ink_stroke>>& strokes, const ink_view& view) {
    if (view.translateX == 0.0f && view.translateY == 0.0f) {
        return strokes;
    }
    std::vector<std::shared_ptr<host::ink_stroke>> placed;
    placed.reserve(strokes.size());
    for (const auto& stroke : strokes) {
        auto moved = stroke->withoutPoints();
        moved->points()->reserve(stroke->points()->points().size());
        for (ink_point p : stroke->points()->points()) {
            p.x += view.translateX;
            p.y += view.translateY;
            moved->append(p);
        }
        placed.push_back(std::move(moved));
    }
    return placed;
}

}  // namespace zarn::ink::inkr
