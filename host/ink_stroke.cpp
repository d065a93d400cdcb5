/*
 * Holds strokes and their points and makes copies for drawing again: placed takes the pen from
 * withoutPoints, then adds the moved points, or one dot when isTap finds them coincident. Such
 * copies own a new point list, while a stroke built on a given list shares it with that list's
 * other holders.
 */
#include "host/ink_stroke.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace zarn::ink::host {

namespace {
// One point more and the cast in size() would wrap to 0.
constexpr std::size_t maxPointCount = std::numeric_limits<std::uint32_t>::max();
}

ink_point_list::ink_point_list(std::vector<ink_point> points) : _points(std::move(points)) {
    if (_points.size() > maxPointCount) {
        throw std::length_error("a point list holds at most 2^32 - 1 points");
    }
}

const ink_point& ink_point_list::at(std::uint32_t index) {
    if (index >= _points.size()) {
        throw std::out_of_range("point index beyond the end of the point list");
    }
    return _points[index];
}

void ink_point_list::append(const ink_point& point) {
    if (_points.size() >= maxPointCount) {
        throw std::length_error("a point list holds at most 2^32 - 1 points");
    }
    _points.push_back(point);
}

// A null list becomes an empty one, so the methods can use _points unchecked.
ink_stroke::ink_stroke(std::uint32_t id, std::shared_ptr<ink_point_list> points)
    : _id(id), _points(points ? std::move(points) : std::make_shared<ink_point_list>()) {}

void ink_stroke::setWidth(float width) {
    // NaN passes the comparison with 0, hence isfinite; a width of 0 is accepted.
    if (!std::isfinite(width) || width < 0.0f) {
        throw std::invalid_argument("a stroke's width must be finite and not negative");
    }
    _width = width;
    _hasWidth = true;
}

bool isTap(const std::vector<ink_point>& points) {
    // The size test comes first, so front() is not reached on an empty list. Coordinates must
    // match exactly.
    return points.size() > 1 && std::all_of(points.begin(), points.end(), [&](const ink_point& p) {
               return p.x == points.front().x && p.y == points.front().y;
           });
}

std::shared_ptr<ink_stroke> ink_stroke::placed(float scale, float offsetX, float offsetY,
                                               float width) const {
    // Not moved at all, the coordinates stay as they are to the bit (x * 1 + 0 turns -0 into 0).
    const bool moves = scale != 1.0f || offsetX != 0.0f || offsetY != 0.0f;
    // Works on its own copy of the point, leaving pressure and the aux values alone; scale 2 and
    // offsetX 5 take x 10 to 25.
    auto place = [&](ink_point p) {
        if (moves) {
            p.x = p.x * scale + offsetX;
            p.y = p.y * scale + offsetY;
        }
        return p;
    };
    auto copy = withoutPoints();
    // Replaces the copied width and makes hasWidth() true even if this stroke had none.
    copy->setWidth(width);
    const std::vector<ink_point>& points = _points->points();
    if (isTap(points)) {
        ink_point dot = points.front();
        for (const ink_point& p : points) {
            // Pressures 0.2, 0.9 and 0.4 give one dot of 0.9.
            dot.pressure = std::max(dot.pressure, p.pressure);
        }
        copy->append(place(dot));
        return copy;
    }
    copy->points()->reserve(points.size());
    for (const ink_point& p : points) {
        copy->append(place(p));
    }
    return copy;
}

std::shared_ptr<ink_stroke> ink_stroke::withoutPoints() const {
    auto copy = std::make_shared<ink_stroke>(_id);
    copy->_highlighter = _highlighter;
    copy->_color = _color;
    // Copied directly, since setWidth would mark a default width as given.
    copy->_width = _width;
    copy->_hasWidth = _hasWidth;
    return copy;
}

}  // namespace zarn::ink::host
