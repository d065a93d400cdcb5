#include "python/src/drawing_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engines/cpu/engine_access.h"
#include "host/drawing_fit.h"
#include "host/parallel_tessellation.h"

// INK_NO_SIMD: the scalar loop on every target (the sanitizer build compiles it, so that it is
// tested too).
#if !defined(INK_NO_SIMD) && \
    (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#include <emmintrin.h>
#define INK_PYTHON_SSE2 1
#endif

namespace zarn::ink::python {

namespace {

// White, opaque: packed alpha, red, green, blue from the top byte.
constexpr std::uint32_t background = 0xFFFFFFFFu;

// How far framing in one tessellation lets the strokes drawn reach past the margin or stay short
// of it, pixels: the curve's overshoot beyond its points and pens narrower at the drawing's
// edges than at their highest pressure, which inkr's framing takes into the scale.
constexpr double overshootAllowed = 0.5;

// Most pens a context keeps: settings beyond that are made again when used.
constexpr std::size_t maxPens = 32;

// The store reserved for a drawing: what handwriting needs at one sample per pixel, without the
// host kit's floor for whole files, since a small drawing's store is made and zeroed each time.
std::uint32_t storeFor(const std::vector<std::shared_ptr<host::ink_stroke>>& strokes) {
    constexpr std::uint64_t perPoint = 12;
    constexpr std::uint64_t perStroke = 48;
    constexpr std::uint64_t smallest = 64;
    constexpr std::uint64_t largest = std::uint64_t{1} << 26;
    std::uint64_t points = 0;
    for (const auto& stroke : strokes) {
        points += stroke->points()->points().size();
    }
    return static_cast<std::uint32_t>(
        std::clamp(points * perPoint + strokes.size() * perStroke, smallest, largest));
}

}  // namespace

std::size_t imageBytes(const render_request& request) {
    const std::size_t pixels = std::size_t{request.frame.width} * request.frame.height;
    return request.format == pixel_format::rgba ? pixels * 4 : pixels;
}

drawing_context::drawing_context() : _engine(graphics::cpu::createCpuEngine(1)) {}

drawing_context::pen& drawing_context::penFor(const tessellation_settings& settings) {
    auto found = _pens.find(settings);
    if (found != _pens.end()) {
        return found->second;
    }
    if (_pens.size() >= maxPens) {
        _pens.clear();
    }
    pen made;
    made.configuration = std::make_shared<host::ink_configuration>();
    made.configuration->setSmoothing(settings.smooth);
    made.configuration->setDotSegmentCount(settings.dotSegments);
    made.configuration->setSampleSpacing(settings.sampleSpacing);
    made.renderer = createInkRenderer(made.configuration, _engine);
    made.measure = createInkRenderer(made.configuration, _capture.engine());
    return _pens.emplace(settings, std::move(made)).first->second;
}

std::shared_ptr<graphics::isurface> drawing_context::targetOf(std::uint32_t width,
                                                              std::uint32_t height) {
    if (!_target || width != _targetWidth || height != _targetHeight) {
        _target.reset();
        _target = _engine->createColorTarget(width, height);
        _targetWidth = width;
        _targetHeight = height;
    }
    return _target;
}

void drawing_context::tessellate(iink_renderer& renderer,
                                 iink_renderer_configuration& configuration,
                                 const std::vector<std::shared_ptr<host::ink_stroke>>& strokes) {
    std::shared_ptr<iink_renderer_configuration> shared(std::shared_ptr<void>(), &configuration);
    renderer.setInkData(createInkData(host::withInitialVertexCount(shared, storeFor(strokes))));
    for (const auto& stroke : strokes) {
        renderer.addStroke(stroke);
    }
}

std::vector<std::optional<host::vertex_extent>> drawing_context::extentsOf(
    const std::vector<std::shared_ptr<host::ink_stroke>>& strokes, pen& pen) {
    // All the strokes into one store, each measured on its own blocks there (a stroke's
    // geometry is its own), without drawing them.
    tessellate(*pen.measure, *pen.configuration, strokes);
    return host::strokeExtentsIn(*pen.measure->getInkData(), strokes);
}

void drawing_context::strips(
    const std::vector<std::shared_ptr<host::ink_stroke>>& strokes,
    const tessellation_settings& settings,
    const std::function<void(std::size_t, std::span<const strip_vertex>)>& sink) {
    pen& pen = penFor(settings);
    iink_renderer& renderer = *pen.measure;
    std::vector<strip_vertex> joined;
    for (std::size_t k = 0; k < strokes.size(); ++k) {
        // One stroke at a time, so that every strip drawn is known to be this stroke's; its
        // vertices are those of all strokes taken together (a stroke's geometry is its own).
        tessellate(renderer, *pen.configuration, {strokes[k]});
        joined.clear();
        _capture.capture(renderer, [&](std::span<const strip_vertex> strip) {
            // A stroke continued into the next bundle repeats the two vertices it ended with.
            const std::size_t skip = joined.empty() ? 0 : std::min<std::size_t>(2, strip.size());
            joined.insert(joined.end(), strip.begin() + static_cast<std::ptrdiff_t>(skip),
                          strip.end());
        });
        if (!joined.empty()) {
            sink(k, joined);
        }
    }
}

std::map<unsigned int, bool> drawing_context::strokesIn(
    const std::vector<std::shared_ptr<host::ink_stroke>>& strokes,
    const tessellation_settings& settings, const host::hit_area& area) {
    pen& pen = penFor(settings);
    tessellate(*pen.measure, *pen.configuration, strokes);
    std::map<unsigned int, bool> ids;
    host::findStrokesInArea(*pen.measure->getInkData(), area, ids);
    return ids;
}

std::optional<drawing_context::shift> drawing_context::framedOnce(
    const host::ink_document& document, const frame_request& request, pen& pen,
    std::vector<std::shared_ptr<host::ink_stroke>>& placed, measured_strokes& measured) {
    frame_request byPoints = request;
    byPoints.byPoints = true;
    measured.where = frameDrawing(document, byPoints, pointExtents);
    placed = placeStrokes(document.strokes, measured.where, request);
    tessellate(*pen.renderer, *pen.configuration, placed);
    measured.extents = host::strokeExtentsIn(*pen.renderer->getInkData(), placed);
    host::drawing_box drawn;
    for (const auto& extent : measured.extents) {
        if (extent) {
            drawn.add(extent->left, extent->top);
            drawn.add(extent->right, extent->bottom);
        }
    }
    const double width = request.width;
    const double height = request.height;
    if (!drawn.any) {
        return shift{};
    }
    // Moved by a fraction of a pixel in practice; kept a pixel inside the image on every side
    // before and after the move, so that the drawing area's rounding to whole pixels cuts nothing.
    const double x = (width - drawn.left - drawn.right) / 2.0;
    const double y = (height - drawn.top - drawn.bottom) / 2.0;
    // As inkr's framing would place it within overshootAllowed: inside the room, and filling it
    // on one side (pens narrower at the ends than at their highest pressure leave it smaller).
    const double roomX = width - 2.0 * request.margin;
    const double roomY = height - 2.0 * request.margin;
    const double slack = 2.0 * overshootAllowed;
    const bool fits = drawn.width() <= roomX + slack && drawn.height() <= roomY + slack &&
                      (drawn.width() >= roomX - slack || drawn.height() >= roomY - slack);
    const bool inside = drawn.left >= 1.0 && drawn.top >= 1.0 && drawn.right <= width - 1.0 &&
                        drawn.bottom <= height - 1.0 && drawn.left + x >= 1.0 &&
                        drawn.top + y >= 1.0;
    if (!fits || !inside) {
        return std::nullopt;
    }
    return shift{static_cast<float>(x), static_cast<float>(y)};
}

void drawing_context::render(const host::ink_document& document, const render_request& request,
                             std::uint8_t* destination) {
    tessellation_settings settings = request.tessellation;
    if (settings.dotSegments == dotSegmentsAuto) {
        settings.dotSegments = dotSegmentsFor(document, request.frame);
    }
    pen& pen = penFor(settings);
    // The geometry refers to its strokes weakly: they live until it has been drawn.
    std::vector<std::shared_ptr<host::ink_stroke>> placed;
    std::optional<shift> moved;
    const bool once = framesOnce(document, request.frame);
    measured_strokes measured;
    if (once) {
        moved = framedOnce(document, request.frame, pen, placed, measured);
    }
    if (!moved) {
        // Framed by the extent of the vertices drawn, as inkr frames (the renderer's running
        // bounds may reach past them); where one tessellation did not frame it, refitted from
        // that tessellation's measurement.
        const auto extentOf = [&](const auto& strokes) {
            return request.frame.byPoints ? pointExtents(strokes) : extentsOf(strokes, pen);
        };
        const placement where = once ? refitDrawing(document, request.frame, measured, extentOf)
                                     : frameDrawing(document, request.frame, extentOf);
        placed = placeStrokes(document.strokes, where, request.frame);
        tessellate(*pen.renderer, *pen.configuration, placed);
        moved = shift{};
    }

    const std::uint32_t width = request.frame.width;
    const std::uint32_t height = request.frame.height;
    auto target = std::make_shared<graphics::render_target>();
    target->viewport.width = static_cast<float>(width);
    target->viewport.height = static_cast<float>(height);
    target->colorSurface = targetOf(width, height);
    _engine->setRenderSurfaces(target->colorSurface, nullptr, false);
    _engine->setViewport(target, false);
    _engine->clear(1, background, 1.0f, 0);

    const float2 shaderVector{2.0f / static_cast<float>(width), 2.0f / static_cast<float>(height)};
    if (moved->x != 0.0f || moved->y != 0.0f) {
        // The viewport's corner is where the drawing's origin lands: the picture moves with it.
        // The drawing area it also sets is a pixel wider and taller than the image, so that only
        // its top and left edges, which framedOnce keeps clear of ink, can cut anything.
        target->viewport.left = moved->x;
        target->viewport.top = moved->y;
        target->viewport.width = static_cast<float>(width) + 2.0f;
        target->viewport.height = static_cast<float>(height) + 2.0f;
        _engine->setViewport(target, false);
        const float2 wider{2.0f / target->viewport.width, 2.0f / target->viewport.height};
        pen.renderer->drawInk(_engine, wider, target->viewport, 0, 0, false, false);
    } else {
        pen.renderer->drawInk(_engine, shaderVector, target->viewport, 0, 0, false, false);
    }

    // Read in place: the engine's pixels, rows top first, turned grey or copied straight into
    // the array.
    const std::uint8_t* drawn = graphics::cpu::drawnPixels(*_engine, target->colorSurface);
    const std::size_t pixels = std::size_t{width} * height;
    if (request.format == pixel_format::grey) {
        toGrey(drawn, pixels, request.invert, destination);
    } else {
        std::memcpy(destination, drawn, pixels * 4);
        // The ink effects write colour only; the alpha holds what the clear left.
        for (std::size_t i = 3; i < pixels * 4; i += 4) {
            destination[i] = 0xFF;
        }
    }
}

void toGrey(const std::uint8_t* rgba, std::size_t pixels, bool invert, std::uint8_t* grey) {
    const std::uint32_t flip = invert ? 255u : 0u;
    std::size_t i = 0;
#if defined(INK_PYTHON_SSE2)
    // Sixteen pixels at a time: each pixel's bytes widened to words and multiplied by the
    // weights in pairs (77 R + 150 G and 29 B + 0 A), the pairs added: the same integers.
    const __m128i weights = _mm_setr_epi16(77, 150, 29, 0, 77, 150, 29, 0);
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(128);
    const __m128i flipped = _mm_set1_epi8(static_cast<char>(flip));
    const auto four = [&](const std::uint8_t* at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128 low =
            _mm_castsi128_ps(_mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), weights));
        const __m128 high =
            _mm_castsi128_ps(_mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), weights));
        const __m128i sums =
            _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0))),
                          _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1))));
        return _mm_srli_epi32(_mm_add_epi32(sums, round), 8);
    };
    const __m128i white = _mm_set1_epi32(-1);
    const __m128i whiteGrey = _mm_xor_si128(white, flipped);
    for (; i + 16 <= pixels; i += 16) {
        const std::uint8_t* at = rgba + 4 * i;
        // Sixteen white pixels (most of an image is background) are 255 each: (77 + 150 + 29)
        // * 255 + 128, shifted, is 255.
        const __m128i whole = _mm_and_si128(
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16))),
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 32)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 48))));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(whole, white)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(grey + i), whiteGrey);
            continue;
        }
        const __m128i first = _mm_packs_epi32(four(at), four(at + 16));
        const __m128i second = _mm_packs_epi32(four(at + 32), four(at + 48));
        const __m128i values = _mm_xor_si128(_mm_packus_epi16(first, second), flipped);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(grey + i), values);
    }
#endif
    // Whole pixels as 32-bit words, so that the compiler reads them four or eight at a time.
    for (; i < pixels; ++i) {
        std::uint32_t word;
        std::memcpy(&word, rgba + 4 * i, 4);
        const std::uint32_t r = word & 0xFFu;
        const std::uint32_t g = (word >> 8) & 0xFFu;
        const std::uint32_t b = (word >> 16) & 0xFFu;
        grey[i] = static_cast<std::uint8_t>(((77u * r + 150u * g + 29u * b + 128u) >> 8) ^ flip);
    }
}

}  // namespace zarn::ink::python
