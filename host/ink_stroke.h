#pragma once

// A stroke and its point list over a vector of ink_point. A live stroke grows with append while
// the renderer holds it; the renderer reads each point at once, so growing between calls is safe.

#include <cstdint>
#include <memory>
#include <vector>

#include "ink_renderer/ink_renderer.h"

namespace zarn::ink::host {

class ink_point_list final : public iink_point_list {
public:
    ink_point_list() = default;
    explicit ink_point_list(std::vector<ink_point> points);

    std::uint32_t size() override { return static_cast<std::uint32_t>(_points.size()); }
    // Throws std::out_of_range when index >= size().
    const ink_point& at(std::uint32_t index) override;

    // Throws std::length_error when the list already holds 2^32 - 1 points (the count must fit
    // the 32-bit size()); the list is unchanged then.
    void append(const ink_point& point);
    void reserve(std::size_t count) { _points.reserve(count); }
    const std::vector<ink_point>& points() const { return _points; }

private:
    std::vector<ink_point> _points;
};

// Whether `points` is a tap: two or more points, all at one place, as Quick, Draw! and some pens
// record a dot. The tessellation gives a point whose neighbours coincide no extent, so a tap
// drawn as it is shows nothing; a stroke of its one point is drawn as a dot.
bool isTap(const std::vector<ink_point>& points);

class ink_stroke final : public iink_stroke {
public:
    // A stroke of width 1 (half width at pressure 1), colour code 1 (black), ballpen.
    explicit ink_stroke(std::uint32_t id = 0, std::shared_ptr<ink_point_list> points =
                                                  std::make_shared<ink_point_list>());

    std::uint32_t getId() override { return _id; }
    std::shared_ptr<iink_point_list> getPoints() override { return _points; }
    bool isHighlighter() override { return _highlighter; }
    std::uint32_t getColor() override { return _color; }
    float getWidth() override { return _width; }
    float width() const { return _width; }

    void setId(std::uint32_t id) { _id = id; }
    void setHighlighter(bool highlighter) { _highlighter = highlighter; }
    void setColor(std::uint32_t color) { _color = color; }
    // Throws std::invalid_argument for a width that is negative or not finite.
    void setWidth(float width);
    // Whether setWidth was called: readers set a width only when the file gives one, so a stroke
    // without one can be drawn with a tool's own pen (inkr draws it a fixed number of pixels wide).
    bool hasWidth() const { return _hasWidth; }

    // A stroke with the same id, width, colour and kind but a new, empty point list: the pen for
    // drawing this stroke again point by point, or with its points moved.
    std::shared_ptr<ink_stroke> withoutPoints() const;

    // This stroke for drawing at a picture's scale: its points moved to (x * scale + offsetX,
    // y * scale + offsetY), its half width `width`. A tap (isTap) becomes one point, the first
    // with the greatest pressure of them all, so that it is drawn as the dot it is.
    std::shared_ptr<ink_stroke> placed(float scale, float offsetX, float offsetY,
                                       float width) const;

    // The points, to read or to grow a live stroke.
    const std::shared_ptr<ink_point_list>& points() const { return _points; }
    void append(const ink_point& point) { _points->append(point); }
    void append(float x, float y, float pressure = 1.0f) { append({x, y, pressure, 0, 0}); }

private:
    std::uint32_t _id;
    std::shared_ptr<ink_point_list> _points;
    bool _highlighter = false;
    std::uint32_t _color = 1;
    float _width = 1.0f;
    bool _hasWidth = false;
};

}  // namespace zarn::ink::host
