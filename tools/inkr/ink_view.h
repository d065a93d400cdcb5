#pragma once

// Where ink lands in an output image: the image's size, and the scale and translation that take
// the ink's canvas onto it. render and hit use the same view, so hit's pixel coordinates are
// those of the PNG that render writes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/ink_document.h"
#include "ink_renderer/ink_renderer.h"

namespace zarn::ink::inkr {

// Largest output side accepted.
constexpr std::uint32_t maxOutputSide = 16384;

struct image_size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct ink_view {
    image_size size;
    float scale = 1.0f;       // output pixels per canvas unit
    float translateX = 0.0f;  // added to the ink's coordinates, in canvas units
    float translateY = 0.0f;
    // The renderer's shaderVector for this view: (2 * scale / width, 2 * scale / height).
    float2 shaderVector() const;
};

// "WxH" with both from 1 to maxOutputSide. Throws usage_error naming `option`.
image_size parseImageSize(const std::string& text, const std::string& option);

// The canvas's size times `scale` (1 without one), rounded up; or, with `size`, that size with
// the canvas scaled uniformly to fit and centred. Throws usage_error when the result is empty,
// not finite or larger than maxOutputSide on a side.
ink_view viewFor(const host::ink_canvas& canvas, const std::optional<image_size>& size,
                 const std::optional<float>& scale);

// viewFor, with a fault's message prefixed by `file`, the ink file whose canvas it is.
ink_view viewForFile(const std::string& file, const host::ink_canvas& canvas,
                     const std::optional<image_size>& size, const std::optional<float>& scale);

// The strokes moved by the view's translation (the same strokes when it is zero); ids, widths,
// colours and the host's aux values are kept.
std::vector<std::shared_ptr<host::ink_stroke>> placeStrokes(
    const std::vector<std::shared_ptr<host::ink_stroke>>& strokes, const ink_view& view);

}  // namespace zarn::ink::inkr
