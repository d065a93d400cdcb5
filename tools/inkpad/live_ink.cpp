/*
 * Keeps a stroke in progress and its provisional tail as geometry relative to the view's frame,
 * and draws both. update() chooses the stroke and feeds its new points to the first renderer;
 * setTail() builds a throwaway stroke for the second one, and draw() puts the tail on after the
 * stroke. The tail borrows its pen from the stroke that update() stored, so update() must come
 * before setTail().
 */
#include "tools/inkpad/live_ink.h"

namespace zarn::ink::inkpad {

// Members are initialized in the order the class declares them: the engine must come before both
// renderers, and the tail renderer last, because it moves the configuration that the first one
// copies.
live_ink::live_ink(std::shared_ptr<host::ink_configuration> configuration,
                   std::shared_ptr<graphics::gl::igl_engine> engine)
    : _engine(std::move(engine)),
      _renderer(createInkRenderer(configuration, _engine)),
      _tailRenderer(createInkRenderer(std::move(configuration), _engine)) {}

void live_ink::setTail(const std::vector<ink_point>& tail, const canvas_view& view) {
    // One point makes no tail, and without a live stroke there is no pen to copy.
    if (tail.size() < 2 || !_source) {
        _tail.reset();
        return;
    }
    _tail = _source->withoutPoints();
    _tail->points()->reserve(tail.size());
    for (const ink_point& p : tail) {
        _tail->append({static_cast<float>(p.x - view.frameX()),
                       static_cast<float>(p.y - view.frameY()), p.pressure, p.aux1, p.aux2});
    }
    _tailRenderer->reset(_tail);
    _tailRenderer->updateStroke(_tail);
}

void live_ink::update(const stroke_ptr& stroke, const canvas_view& view) {
    if (!stroke) {
        _source.reset();
        _framed.reset();
        _tail.reset();
        return;
    }
    const bool framed = view.frameX() != 0.0 || view.frameY() != 0.0;
    // A new stroke or a moved frame makes the old geometry useless, so the copy and the renderer
    // both start again.
    if (stroke != _source || view.frameSerial() != _frame) {
        _source = stroke;
        _frame = view.frameSerial();
        _framed = framed ? stroke->withoutPoints() : stroke;
        _taken = framed ? 0 : stroke->points()->points().size();
        if (framed) {
            for (const ink_point& p : stroke->points()->points()) {
                _framed->append({static_cast<float>(p.x - view.frameX()),
                                 static_cast<float>(p.y - view.frameY()), p.pressure, p.aux1,
                                 p.aux2});
            }
            _taken = stroke->points()->points().size();
        }
        _renderer->reset(_framed);
    } else if (framed) {
        // Copies only what arrived since the last call: with 40 points taken and 43 in the stroke,
        // points 40 to 42 are added. This relies on the stroke only growing, as a change to an
        // earlier point would not reach the copy.
        const auto& points = stroke->points()->points();
        for (; _taken < points.size(); ++_taken) {
            const ink_point& p = points[_taken];
            _framed->append({static_cast<float>(p.x - view.frameX()),
                             static_cast<float>(p.y - view.frameY()), p.pressure, p.aux1, p.aux2});
        }
    }
    _renderer->updateStroke(_framed);
}

void live_ink::draw(const canvas_view& view) {
    if (!_framed) {
        return;
    }
    auto area = std::make_shared<graphics::render_target>();
    area->viewport = view.viewport();
    _engine->setViewport(area, false);
    std::shared_ptr<graphics::iengine> engine = _engine;
    _renderer->drawInk(engine, view.shaderVector(), area->viewport, 0, 0, false, false);
    if (_tail) {
        _tailRenderer->drawInk(engine, view.shaderVector(), area->viewport, 0, 0, false, false);
    }
}

}  // namespace zarn::ink::inkpad
