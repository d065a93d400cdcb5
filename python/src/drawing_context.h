#pragma once

// One thread's means of drawing: a CPU engine that draws on that thread alone, a renderer on it,
// and a colour target kept while images keep their size. A context is used by one thread at a
// time; a batch gives each worker its own.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engines/cpu/cpu_engine.h"
#include "host/ink_configuration.h"
#include "host/ink_document.h"
#include "host/strip_hit_test.h"
#include "python/src/drawing_frame.h"
#include "python/src/geometry_capture.h"

namespace zarn::ink::python {

enum class pixel_format : std::uint8_t {
    grey,  // one byte a pixel: the luminance of the picture (ink dark on white)
    rgba,  // four bytes a pixel: red, green, blue, alpha (always 255)
};

// How strokes become triangles: the configuration values a drawing is tessellated with.
struct tessellation_settings {
    bool smooth = true;  // the smoothed curve; false: straight segments
    std::uint32_t dotSegments = host::ink_configuration::defaultDotSegmentCount;
    float sampleSpacing = host::ink_configuration::defaultSampleSpacing;  // pixels
    auto operator<=>(const tessellation_settings&) const = default;
};

struct render_request {
    frame_request frame;
    tessellation_settings tessellation;
    pixel_format format = pixel_format::grey;
    bool invert = false;  // grey only: 255 minus the luminance (ink light on black)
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
    void strips(const std::vector<std::shared_ptr<host::ink_stroke>>& strokes,
                const tessellation_settings& settings,
                const std::function<void(std::size_t, std::span<const strip_vertex>)>& sink);

    // The ids (getId) of the strokes whose strips share a point with `area` (in the strokes'
    // coordinates), found by the host kit's exact test on the triangles.
    std::map<unsigned int, bool> strokesIn(
        const std::vector<std::shared_ptr<host::ink_stroke>>& strokes,
        const tessellation_settings& settings, const host::hit_area& area);

private:
    // A configuration with a renderer on each engine, made once for each settings used.
    struct pen {
        std::shared_ptr<host::ink_configuration> configuration;
        std::shared_ptr<iink_renderer> renderer;  // on _engine: draws
        std::shared_ptr<iink_renderer> measure;   // on _capture's engine: hands out strips
    };
    pen& penFor(const tessellation_settings& settings);

    // Where a picture is moved to when drawn, in pixels.
    struct shift {
        float x = 0.0f;
        float y = 0.0f;
    };
    // Frames a drawing as framesOnce says, tessellating it once into pen.renderer (`placed`
    // gets its strokes in pixels, `measured` their placement and extents): the shift that centres
    // its vertices' extent, or nothing when that extent misses the room or reaches within a pixel
    // of the image's edges (then it is refitted from `measured`).
    std::optional<shift> framedOnce(const host::ink_document& document,
                                    const frame_request& request, pen& pen,
                                    std::vector<std::shared_ptr<host::ink_stroke>>& placed,
                                    measured_strokes& measured);

    // Strokes tessellated as addStroke takes them one by one onto a new ink data whose store is
    // reserved for them, by `renderer`, which continues on it.
    static void tessellate(iink_renderer& renderer, iink_renderer_configuration& configuration,
                           const std::vector<std::shared_ptr<host::ink_stroke>>& strokes);
    // Each stroke's extent of the finite vertices of its geometry, as inkr frames a drawing.
    std::vector<std::optional<host::vertex_extent>> extentsOf(
        const std::vector<std::shared_ptr<host::ink_stroke>>& strokes, pen& pen);
    std::shared_ptr<graphics::isurface> targetOf(std::uint32_t width, std::uint32_t height);

    std::shared_ptr<graphics::cpu::icpu_engine> _engine;
    geometry_capture _capture;
    std::map<tessellation_settings, pen> _pens;
    std::shared_ptr<graphics::isurface> _target;
    std::uint32_t _targetWidth = 0;
    std::uint32_t _targetHeight = 0;
};

// The luminance of packed RGBA pixels, as whole bytes: (77 R + 150 G + 29 B + 128) / 256, which
// keeps a grey pixel's value.
void toGrey(const std::uint8_t* rgba, std::size_t pixels, bool invert, std::uint8_t* grey);

}  // namespace zarn::ink::python
