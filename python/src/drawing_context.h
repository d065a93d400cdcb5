#pragma once

// One thread's means of drawing: a CPU engine that draws on that thread alone, a renderer on it,
// and a colour target kept while images keep their size. A context is used by one thread at a
// time; a batch gives each worker its own.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engines/cpu/cpu_engine.h"
#include "host/ink_configuration.h"
#include "host/ink_document.h"
#include "python/src/drawing_frame.h"
#include "python/src/geometry_capture.h"

namespace zarn::ink::python {

enum class pixel_format : std::uint8_t {
    grey,  // one byte a pixel: the luminance of the picture (ink dark on white)
    rgba,  // four bytes a pixel: red, green, blue, alpha (always 255)
};

struct render_request {
    frame_request frame;
    pixel_format format = pixel_format::grey;
    bool invert = false;  // grey only: 255 minus the luminance (ink light on black)
    bool smooth = true;   // the smoothed curve; false: straight segments
};

// Bytes of one image of `request`.
std::size_t imageBytes(const render_request& request);

class drawing_context {
public:
    drawing_context();

    // Draws `document` as `request` says into `destination`, which holds imageBytes(request)
    // bytes: rows top first, packed. Throws frame_error when the drawing cannot be framed, and
    // what the renderer or the engine throws (std::bad_alloc among them); `destination` is
    // then partly written or not at all.
    void render(const host::ink_document& document, const render_request& request,
                std::uint8_t* destination);

    // The strips of `strokes` as the renderer draws them, in stroke order: strips(k, vertices)
    // for each stroke k with geometry (a stroke's pieces in several bundles joined into one).
    void strips(const std::vector<std::shared_ptr<host::ink_stroke>>& strokes, bool smooth,
                const std::function<void(std::size_t, std::span<const strip_vertex>)>& sink);

private:
    // Strokes tessellated as addStroke takes them one by one onto a new ink data whose store is
    // reserved for them, by `renderer`, which continues on it.
    static void tessellate(iink_renderer& renderer, iink_renderer_configuration& configuration,
                           const std::vector<std::shared_ptr<host::ink_stroke>>& strokes);
    // The extent of the finite vertices of the strokes' strips, as inkr frames a drawing.
    std::optional<vertex_extent> extentOf(
        const std::vector<std::shared_ptr<host::ink_stroke>>& strokes, bool smooth);
    std::shared_ptr<graphics::isurface> targetOf(std::uint32_t width, std::uint32_t height);
    const std::shared_ptr<host::ink_configuration>& configuration(bool smooth) const {
        return smooth ? _smoothed : _simple;
    }

    std::shared_ptr<graphics::cpu::icpu_engine> _engine;
    std::shared_ptr<host::ink_configuration> _smoothed;
    std::shared_ptr<host::ink_configuration> _simple;
    geometry_capture _capture;
    std::shared_ptr<iink_renderer> _measure[2];  // on _capture's engine: simple, smoothed
    // On _simple and on _smoothed; made once, so that their vertex buffers are too.
    std::shared_ptr<iink_renderer> _renderer[2];
    std::shared_ptr<graphics::isurface> _target;
    std::uint32_t _targetWidth = 0;
    std::uint32_t _targetHeight = 0;
    std::vector<std::uint8_t> _rgba;  // read-back of a grey image
};

// The luminance of packed RGBA pixels, as whole bytes: (77 R + 150 G + 29 B + 128) / 256, which
// keeps a grey pixel's value.
void toGrey(const std::uint8_t* rgba, std::size_t pixels, bool invert, std::uint8_t* grey);

}  // namespace zarn::ink::python
