#include "python/src/drawing_context.h"

#include <algorithm>
#include <cstring>

#include "host/parallel_tessellation.h"

namespace zarn::ink::python {

namespace {

// White, opaque: packed alpha, red, green, blue from the top byte.
constexpr std::uint32_t background = 0xFFFFFFFFu;

// Pixels read back at a time for a grey image: 64 KiB of colour, well inside a core's L2.
constexpr std::uint32_t greyBandPixels = 16384;

// Bundles of framing's throwaway renderers: the extent does not depend on them.
constexpr std::uint32_t framingBundleVertices = 4096;

std::shared_ptr<host::ink_configuration> configurationFor(bool smooth,
                                                          std::uint32_t bundleVertices) {
    auto configuration = std::make_shared<host::ink_configuration>();
    configuration->setSmoothing(smooth);
    configuration->setMaxVerticesPerBundle(bundleVertices);
    return configuration;
}

}  // namespace

std::size_t imageBytes(const render_request& request) {
    const std::size_t pixels = std::size_t{request.frame.width} * request.frame.height;
    return request.format == pixel_format::rgba ? pixels * 4 : pixels;
}

drawing_context::drawing_context()
    : _engine(graphics::cpu::createCpuEngine(1)),
      _smoothed(configurationFor(true, host::ink_configuration::defaultMaxVerticesPerBundle)),
      _simple(configurationFor(false, host::ink_configuration::defaultMaxVerticesPerBundle)),
      _framing{configurationFor(false, framingBundleVertices),
               configurationFor(true, framingBundleVertices)} {
    _renderer[0] = createInkRenderer(_simple, _engine);
    _renderer[1] = createInkRenderer(_smoothed, _engine);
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

std::shared_ptr<iink_data> drawing_context::tessellate(
    const std::vector<std::shared_ptr<host::ink_stroke>>& strokes, bool smooth) {
    std::uint64_t points = 0;
    for (const auto& stroke : strokes) {
        points += stroke->points()->points().size();
    }
    auto data = createInkData(host::withInitialVertexCount(
        configuration(smooth), host::reservedVertexCount(points, strokes.size(), smooth)));
    const std::shared_ptr<iink_renderer>& renderer = _renderer[smooth ? 1 : 0];
    renderer->setInkData(data);
    for (const auto& stroke : strokes) {
        renderer->addStroke(stroke);
    }
    return data;
}

void drawing_context::render(const host::ink_document& document, const render_request& request,
                             std::uint8_t* destination) {
    // Framing asks the host kit for the extent of the vertices, as inkr does (the renderer's
    // running bounds may reach past them). Its renderers are made anew for each pass: on a
    // configuration with small bundles, their vertex buffers cost little.
    host::tessellation_options options;
    options.makeEngine = [this] { return std::shared_ptr<graphics::iengine>(_engine); };
    const placement where = frameDrawing(document, request.frame, [&](const auto& placed) {
        const auto found =
            host::tessellatedExtent(placed, _framing[request.smooth ? 1 : 0], options);
        return found ? std::optional<vertex_extent>(
                           {found->left, found->top, found->right, found->bottom})
                     : std::nullopt;
    });
    // The geometry refers to its strokes weakly: they live until it has been drawn.
    const auto placed = placeStrokes(document.strokes, where, request.frame);
    tessellate(placed, request.smooth);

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
    _renderer[request.smooth ? 1 : 0]->drawInk(_engine, shaderVector, target->viewport, 0, 0, false,
                                               false);

    auto texture = std::dynamic_pointer_cast<graphics::itexture>(target->colorSurface);
    const std::size_t pixels = std::size_t{width} * height;
    if (request.format == pixel_format::grey) {
        // A band of rows at a time, so that the colour pixels stay in the cache between reading
        // them back and turning them grey.
        const std::uint32_t band = std::max<std::uint32_t>(1, greyBandPixels / width);
        _rgba.resize(std::size_t{band} * width * 4);
        for (std::uint32_t y = 0; y < height; y += band) {
            const std::uint32_t rows = std::min(band, height - y);
            texture->readPixels(0, 0, y, width, rows, _rgba.data());
            toGrey(_rgba.data(), std::size_t{rows} * width, request.invert,
                   destination + std::size_t{y} * width);
        }
    } else {
        texture->readPixels(0, 0, 0, width, height, destination);
        // The ink effects write colour only; the alpha holds what the clear left.
        for (std::size_t i = 3; i < pixels * 4; i += 4) {
            destination[i] = 0xFF;
        }
    }
}

void toGrey(const std::uint8_t* rgba, std::size_t pixels, bool invert, std::uint8_t* grey) {
    // Whole pixels as 32-bit words, so that the compiler reads them four or eight at a time.
    const std::uint32_t flip = invert ? 255u : 0u;
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint32_t word;
        std::memcpy(&word, rgba + 4 * i, 4);
        const std::uint32_t r = word & 0xFFu;
        const std::uint32_t g = (word >> 8) & 0xFFu;
        const std::uint32_t b = (word >> 16) & 0xFFu;
        grey[i] = static_cast<std::uint8_t>(((77u * r + 150u * g + 29u * b + 128u) >> 8) ^ flip);
    }
}

}  // namespace zarn::ink::python
