#pragma once

// The library drawing through an engine under test: a renderer on the shared engine, strokes
// added whole, colour passes into an RGBA8 target and ids passes read back as a map.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine_test_support.h"
#include "ink_renderer/ink_renderer.h"
#include "tests/support/test_host.h"

namespace zarn::graphics::test {

class ink_scene {
public:
    ink_scene(const engine_kind& kind, std::uint32_t width, std::uint32_t height,
              std::uint32_t verticesPerBundle = 4096)
        : _width(width), _height(height), _kind(kind), _engine(kind.engine) {
        _configuration->maxVerticesPerBundle = verticesPerBundle;
        _configuration->initialVertexCount = 4096;
        _renderer = ink::createInkRenderer(_configuration, _engine);
    }

    // A straight stroke through `points` (x, y, pressure), added whole.
    std::shared_ptr<ink::test::test_stroke> add(std::vector<ink::ink_point> points, float width,
                                                std::uint32_t id, std::uint32_t color = 1,
                                                bool highlighter = false) {
        auto stroke = ink::test::makeStroke(std::move(points), width, id);
        stroke->color = color;
        stroke->highlighter = highlighter;
        _renderer->addStroke(stroke);
        _strokes.push_back(stroke);
        return stroke;
    }

    graphics::viewport area() const {
        return {0.0f, 0.0f, static_cast<float>(_width), static_cast<float>(_height), 0.0f, 1.0f};
    }
    ink::float2 scale() const {
        return {2.0f / static_cast<float>(_width), 2.0f / static_cast<float>(_height)};
    }

    // Draws all ink over `background` (packed ARGB) and returns the RGBA8 pixels, top row first.
    std::vector<std::uint32_t> colours(std::uint32_t background = 0xffffffffu) {
        auto target = _kind.colorTarget(_width, _height);
        bindTarget(*_engine, target, _width, _height);
        _engine->clear(1, background, 1.0f, 0);
        _renderer->drawInk(_engine, scale(), area(), 0, 0, false, false);
        return readAll(target, _width, _height);
    }

    std::shared_ptr<ink::iink_ids_map> ids() {
        _renderer->drawInk(_engine, scale(), area(), 0, 0, false, true);
        return _renderer->getIdsMap(_width, _height, 0);
    }

    const std::shared_ptr<ink::iink_renderer>& renderer() const { return _renderer; }

private:
    std::uint32_t _width;
    std::uint32_t _height;
    const engine_kind& _kind;
    std::shared_ptr<iengine> _engine;
    std::shared_ptr<ink::test::test_configuration> _configuration =
        std::make_shared<ink::test::test_configuration>();
    std::shared_ptr<ink::iink_renderer> _renderer;
    std::vector<std::shared_ptr<ink::test::test_stroke>> _strokes;
};

// The ids found in the one cell (x, y).
inline std::map<unsigned int, bool> idsAt(ink::iink_ids_map& map, std::uint32_t x,
                                          std::uint32_t y) {
    std::map<unsigned int, bool> found;
    map.findIds(x, y, x, y, found);
    return found;
}

}  // namespace zarn::graphics::test
