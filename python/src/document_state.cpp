/*
 * Copies strokes into NumPy arrays, and turns whole documents into plain tuples and back for
 * pickling. documentState and documentFromStateOf mirror each other by position, so a field added
 * or moved in one must change in the other. Points travel as raw memory, which ties a state to the
 * layout and byte order of ink_point.
 */
#include "python/src/document_state.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <pybind11/stl.h>

#include "python/src/python_errors.h"

namespace zarn::ink::python {

namespace py = pybind11;

namespace {

// Must change with the tuple's or ink_point's layout, so that older states are refused instead of
// misread.
constexpr int documentStateVersion = 1;

std::shared_ptr<host::ink_document> documentFromStateOf(const py::tuple& state) {
    // The size is tested first, so state[0] is read only when it exists.
    if (state.size() != 5 || py::cast<int>(state[0]) != documentStateVersion) {
        raise(PyExc_ValueError, "not the state of an ink_renderer.Document of this version");
    }
    auto document = std::make_shared<host::ink_document>();
    for (py::handle item : py::cast<py::list>(state[1])) {
        auto fields = py::cast<py::tuple>(item);
        if (fields.size() != 5) {
            raise(PyExc_ValueError, "not the state of an ink_renderer.Document stroke");
        }
        const std::string bytes = py::cast<std::string>(fields[0]);
        // The division below rounds down while memcpy copies every byte, so a remainder would be
        // written past the vector's end.
        if (bytes.size() % sizeof(ink_point) != 0) {
            raise(PyExc_ValueError, "a Document stroke's points are not whole points");
        }
        std::vector<ink_point> points(bytes.size() / sizeof(ink_point));
        // An empty vector may give a null pointer, which memcpy does not allow even for zero
        // bytes.
        if (!points.empty()) {
            std::memcpy(points.data(), bytes.data(), bytes.size());
        }
        for (const ink_point& p : points) {
            // The tests are negated so that NaN, which fails every comparison, is refused as well.
            if (!(std::fabs(p.x) <= host::maxInkValue) || !(std::fabs(p.y) <= host::maxInkValue) ||
                !(p.pressure >= 0.0f && p.pressure <= host::maxInkValue)) {
                raise(PyExc_ValueError, "a Document stroke's point out of range");
            }
        }
        auto stroke = std::make_shared<host::ink_stroke>(
            py::cast<std::uint32_t>(fields[1]),
            std::make_shared<host::ink_point_list>(std::move(points)));
        // None leaves the stroke without a width, which is distinct from a width of 0.
        if (!fields[2].is_none()) {
            const double width = py::cast<double>(fields[2]);
            // Checked as a double, before narrowing to float could round it or overflow.
            if (!(width >= 0.0 && width <= host::maxInkValue)) {
                raise(PyExc_ValueError, "a Document stroke's width out of range");
            }
            stroke->setWidth(static_cast<float>(width));
        }
        stroke->setColor(py::cast<std::uint32_t>(fields[3]));
        stroke->setHighlighter(py::cast<bool>(fields[4]));
        document->strokes.push_back(std::move(stroke));
    }
    auto canvas = py::cast<py::tuple>(state[2]);
    if (canvas.size() != 5) {
        raise(PyExc_ValueError, "not the state of an ink_renderer.Document canvas");
    }
    document->canvas = {py::cast<float>(canvas[0]), py::cast<float>(canvas[1]),
                        py::cast<float>(canvas[2]), py::cast<float>(canvas[3]),
                        py::cast<bool>(canvas[4])};
    document->warnings = py::cast<std::vector<std::string>>(state[3]);
    document->notes = py::cast<std::vector<std::string>>(state[4]);
    return document;
}

}  // namespace

py::array_t<float> pointsArray(const host::ink_stroke& stroke, bool times) {
    const std::vector<ink_point>& points = stroke.points()->points();
    const py::ssize_t columns = 3;
    // The array owns new memory, so changing it from Python leaves the stroke as it was.
    py::array_t<float> array({static_cast<py::ssize_t>(points.size()), columns});
    // This view skips bounds checks; the loop stays inside because its limit is the size the array
    // was made with.
    auto view = array.mutable_unchecked<2>();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto row = static_cast<py::ssize_t>(i);
        view(row, 0) = points[i].x;
        view(row, 1) = points[i].y;
        // Times take the pressure's column, so one array never carries both.
        view(row, 2) = times ? static_cast<float>(points[i].aux1) : points[i].pressure;
    }
    return array;
}

py::list strokeArrays(const host::ink_document& document, bool times) {
    py::list strokes;
    for (const auto& stroke : document.strokes) {
        strokes.append(pointsArray(*stroke, times));
    }
    return strokes;
}

py::tuple documentState(const host::ink_document& document) {
    py::list strokes;
    for (const auto& stroke : document.strokes) {
        const std::vector<ink_point>& points = stroke->points()->points();
        // py::bytes copies the points, so the state outlives the document.
        strokes.append(py::make_tuple(
            py::bytes(reinterpret_cast<const char*>(points.data()),
                      points.size() * sizeof(ink_point)),
            stroke->getId(),
            stroke->hasWidth() ? py::object(py::float_(stroke->width())) : py::none(),
            stroke->getColor(), stroke->isHighlighter()));
    }
    const host::ink_canvas& c = document.canvas;
    return py::make_tuple(documentStateVersion, strokes,
                          py::make_tuple(c.x, c.y, c.width, c.height, c.given), document.warnings,
                          document.notes);
}

std::shared_ptr<host::ink_document> documentFromState(const py::tuple& state) {
    try {
        // A field of the wrong Python type makes py::cast throw cast_error, which becomes the same
        // ValueError as a wrong version.
        return documentFromStateOf(state);
    } catch (const py::cast_error&) {
        raise(PyExc_ValueError, "not the state of an ink_renderer.Document of this version");
    }
}

}  // namespace zarn::ink::python
