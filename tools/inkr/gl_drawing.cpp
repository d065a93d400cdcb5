/*
 * Draws tessellated ink off-screen, either into a picture or through the ids pass that tells which
 * strokes show in a rectangle. Both ways make a renderer for the call on the one engine the object
 * keeps, so each call brings its own ink, view and configuration. Rendering clears a new target
 * once and draws the batches over each other before the pixels are taken, in place where the
 * engine allows it and by copying otherwise.
 */
#include "tools/inkr/gl_drawing.h"

namespace zarn::ink::inkr {

namespace {

// A renderer on the engine that continues on the tessellated ink, sharing its vectors.
std::shared_ptr<iink_renderer> rendererWith(
    const std::shared_ptr<iink_data>& ink,
    const std::shared_ptr<host::ink_configuration>& configuration,
    const std::shared_ptr<graphics::iengine>& engine) {
    auto renderer = createInkRenderer(configuration, engine);
    renderer->setInkData(ink);
    return renderer;
}

graphics::viewport viewportOf(const ink_view& view) {
    graphics::viewport viewport;
    viewport.width = static_cast<float>(view.size.width);
    viewport.height = static_cast<float>(view.size.height);
    return viewport;
}

}  // namespace

gl_drawing::gl_drawing(const std::string& engineName, unsigned threads)
    : _drawing(makeDrawingEngine(engineName, threads)) {}

drawn_picture gl_drawing::render(const std::shared_ptr<iink_data>& ink, const ink_view& view,
                                 const std::shared_ptr<host::ink_configuration>& configuration,
                                 std::uint32_t background) {
    // A source of one batch: the first call gives the ink and the second an empty pointer, which
    // ends the drawing loop.
    bool given = false;
    return render(
        [&]() -> std::shared_ptr<iink_data> {
            if (given) {
                return nullptr;
            }
            given = true;
            return ink;
        },
        view, configuration, background);
}

drawn_picture gl_drawing::render(const std::function<std::shared_ptr<iink_data>()>& nextBatch,
                                 const ink_view& view,
                                 const std::shared_ptr<host::ink_configuration>& configuration,
                                 std::uint32_t background) {
    auto target = std::make_shared<graphics::render_target>();
    target->viewport = viewportOf(view);
    const std::shared_ptr<graphics::iengine>& engine = _drawing.engine;
    target->colorSurface = _drawing.colorTarget(view.size.width, view.size.height);
    // The target and viewport are set before the clear, which happens once, so later batches add
    // to the picture instead of wiping it.
    engine->setRenderSurfaces(target->colorSurface, nullptr, false);
    engine->setViewport(target, false);
    engine->clear(1, background, 1.0f, 0);

    std::shared_ptr<iink_renderer> renderer;
    for (std::shared_ptr<iink_data> batch = nextBatch(); batch; batch = nextBatch()) {
        // Made with the first batch, since it needs ink to start from; when no batch comes, the
        // picture is the plain background.
        if (!renderer) {
            renderer = rendererWith(batch, configuration, engine);
        } else {
            renderer->setInkData(batch);  // reads nothing of the batch before
        }
        renderer->drawInk(engine, view.shaderVector(), target->viewport, 0, 0, false, false);
    }
    renderer.reset();

    drawn_picture picture;
    picture.width = view.size.width;
    picture.height = view.size.height;
    if (_drawing.drawnPixels) {
        // In place: no copy of the picture, nor memory first touched for one.
        picture.target = target->colorSurface;
        // Points into the target's pixels, which is why the picture holds the target as well.
        picture.drawn = _drawing.drawnPixels(picture.target);
        return picture;
    }
    // Not zeroed first: the read-back writes every byte (on the CPU engine's threads, which
    // first touch the pages there).
    picture.pixels = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t{picture.width} *
                                                                    picture.height * 4);
    auto texture = std::dynamic_pointer_cast<graphics::itexture>(target->colorSurface);
    texture->readPixels(0, 0, 0, picture.width, picture.height, picture.pixels.get());
    return picture;
}

host::parallel_runner gl_drawing::engineThreads() const {
    // An empty runner, which callers can test for, rather than one that fails when run.
    if (!_drawing.onThreads) {
        return {};
    }
    // Copies the function instead of capturing this object, so the runner stays usable after the
    // drawing is gone.
    return [run = _drawing.onThreads](std::size_t count,
                                      const std::function<void(std::size_t)>& task) {
        // The engine counts in 32 bits; no caller here comes near that.
        run(static_cast<std::uint32_t>(count), [&task](std::uint32_t i) { task(i); });
    };
}

std::map<unsigned int, bool> gl_drawing::hit(
    const std::shared_ptr<iink_data>& ink, const ink_view& view,
    const std::shared_ptr<host::ink_configuration>& configuration, const pixel_rect& rect) {
    const std::shared_ptr<graphics::iengine>& engine = _drawing.engine;
    auto renderer = rendererWith(ink, configuration, engine);
    const graphics::viewport viewport = viewportOf(view);
    // The last argument picks the ids pass, which must run before the map is asked for.
    renderer->drawInk(engine, view.shaderVector(), viewport, 0, 0, false, true);
    auto map = renderer->getIdsMap(view.size.width, view.size.height, 0);
    std::map<unsigned int, bool> ids;
    map->findIds(rect.x1, rect.y1, rect.x2, rect.y2, ids);
    return ids;
}

}  // namespace zarn::ink::inkr
