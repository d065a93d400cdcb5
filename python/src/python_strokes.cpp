#include "python/src/python_strokes.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <pybind11/numpy.h>

#include "host/color_codes.h"
#include "python/src/python_arguments.h"
#include "python/src/python_types.h"

namespace zarn::ink::python {

namespace py = pybind11;

namespace {

using number_array = py::array_t<double, py::array::c_style | py::array::forcecast>;

// A stroke checked but not yet read as points or columns. Both tests can hold at once: shape (50,
// 2) can only be points, (2, 50) only columns, (2, 3) either, and (5, 5) neither. An empty stroke
// has rows and cols 0 and fits both, so it never influences the choice.
struct stroke_input {
    number_array values;  // two dimensions, or one of size 0 for an empty stroke
    std::size_t rows = 0;
    std::size_t cols = 0;
    std::optional<float> width;  // full width
    std::uint32_t color = 1;
    bool highlighter = false;
    bool canBePoints() const { return rows == 0 || cols == 2 || cols == 3; }
    bool canBeColumns() const { return rows == 0 || rows == 2 || rows == 3; }
};

// Writes a shape as Python prints a tuple, hence the trailing comma for one dimension: "(5,)" but
// "(2, 50)".
std::string shapeText(const py::array& array) {
    std::string text = "(";
    for (py::ssize_t d = 0; d < array.ndim(); ++d) {
        text += (d ? ", " : "") + std::to_string(array.shape(d));
    }
    return text + (array.ndim() == 1 ? ",)" : ")");
}

// `value` as a two-dimensional array of doubles.
number_array numbersOf(py::handle value, const std::string& where) {
    // Never released: a static's destructor would run after the interpreter has finished.
    static auto* asarray = new py::object(py::module_::import("numpy").attr("asarray"));
    py::array array;
    if (py::isinstance<py::array>(value)) {
        array = py::reinterpret_borrow<py::array>(value);
    } else {
        try {
            array = (*asarray)(value);
        } catch (py::error_already_set& error) {
            // Only the errors that tell of unsuitable data, such as rows of unequal length, are
            // reworded; others, such as a KeyboardInterrupt, pass through as they are.
            if (!error.matches(PyExc_ValueError) && !error.matches(PyExc_TypeError)) {
                throw;
            }
            throw py::value_error(where + "not a rectangular array of numbers (" +
                                  std::string(py::str(error.value())) + ")");
        }
    }
    // Checked before the conversion to double, because forcecast would also accept bools and turn
    // them into numbers.
    const char kind = array.dtype().kind();
    if (kind != 'f' && kind != 'i' && kind != 'u') {
        throw py::type_error(where + "expected numbers (integers or floats), found dtype " +
                             std::string(py::str(array.dtype())));
    }
    // An empty list becomes a one-dimensional array of size 0; it is let through as an empty
    // stroke.
    if (array.ndim() == 1 && array.size() == 0) {
        return number_array::ensure(array);
    }
    if (array.ndim() != 2) {
        throw py::value_error(where +
                              "expected N x 2 or N x 3 points, or [xs, ys] columns; "
                              "found shape " +
                              shapeText(array));
    }
    return number_array::ensure(array);
}

// A bare array-like is all points, with width unset, colour 1 and no highlighter; a mapping may
// override these. For width and colour, None means the same as leaving the key out.
stroke_input strokeOf(py::handle stroke, const std::string& where) {
    stroke_input input;
    py::handle points = stroke;
    // Owns the object taken from the mapping, since `points` is a plain handle that keeps nothing
    // alive.
    py::object held;
    if (py::isinstance<py::dict>(stroke)) {
        auto mapping = py::reinterpret_borrow<py::dict>(stroke);
        if (!mapping.contains("points")) {
            throw py::value_error(where + "a stroke given as a mapping needs \"points\"");
        }
        held = mapping["points"];
        points = held;
        if (mapping.contains("width") && !mapping["width"].is_none()) {
            const double width = realNumberOf(mapping["width"], where + "width");
            if (!std::isfinite(width) || width <= 0.0 || width > host::maxInkValue) {
                throw py::value_error(where + "width must be greater than 0 and at most 1e7");
            }
            input.width = static_cast<float>(width);
        }
        if (mapping.contains("color") && !mapping["color"].is_none()) {
            py::object color = mapping["color"];
            if (py::isinstance<py::str>(color)) {
                const auto text = py::cast<std::string>(color);
                auto parsed = host::parseColor(text);
                if (!parsed) {
                    throw py::value_error(where + "color " + text +
                                          ": not #RRGGBB, #RGB or a colour name");
                }
                // Strokes store a colour code, not RGB, so a colour given as text is replaced by
                // the nearest code.
                input.color = host::nearestColorCode(*parsed);
            } else {
                const long code = wholeNumberOf(color, where + "color");
                if (code < 1 || code > 7) {
                    throw py::value_error(where + "a colour code is 1 to 7");
                }
                input.color = static_cast<std::uint32_t>(code);
            }
        }
        if (mapping.contains("highlighter")) {
            input.highlighter = flagOf(mapping["highlighter"], where + "highlighter");
        }
    }
    input.values = numbersOf(points, where);
    if (input.values.ndim() == 2) {
        input.rows = static_cast<std::size_t>(input.values.shape(0));
        input.cols = static_cast<std::size_t>(input.values.shape(1));
        // A shape such as (0, 2) or (4, 0) holds no numbers; clearing both counts makes it an
        // ordinary empty stroke that passes either layout test.
        if (input.rows == 0 || input.cols == 0) {
            input.rows = input.cols = 0;
        }
    }
    if (!input.canBePoints() && !input.canBeColumns()) {
        throw py::value_error(where +
                              "expected N x 2 or N x 3 points, or [xs, ys] columns; "
                              "found shape " +
                              shapeText(input.values));
    }
    return input;
}

// Expects a layout that documentOf has already checked against the stroke's shape, as the indexing
// below does no bounds checks. `id` is the stroke's position in the drawing. Columns get pressure
// 1, so a third row is never read.
std::shared_ptr<host::ink_stroke> inkStrokeOf(const stroke_input& input, bool columns,
                                              std::uint32_t id, const std::string& where) {
    auto stroke = std::make_shared<host::ink_stroke>(id);
    stroke->setColor(input.color);
    stroke->setHighlighter(input.highlighter);
    if (input.width) {
        // The input holds the full width and the stroke is given half: 3 becomes 1.5.
        stroke->setWidth(*input.width / 2.0f);
    }
    if (input.rows == 0) {
        return stroke;
    }
    const double* v = input.values.data();
    const std::size_t count = columns ? input.cols : input.rows;
    const bool pressures = !columns && input.cols == 3;
    auto at = [&](std::size_t point, std::size_t channel) {
        // The values lie row by row. With 2 x 5 columns, y of point 3 is v[1 * 5 + 3] = v[8]; with
        // 5 x 3 points, the pressure of point 1 is v[1 * 3 + 2] = v[5].
        return columns ? v[channel * input.cols + point] : v[point * input.cols + channel];
    };
    stroke->points()->reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double x = at(i, 0);
        const double y = at(i, 1);
        const double p = pressures ? at(i, 2) : 1.0;
        // Tested as doubles, before the narrowing to float, and negated so that NaN is refused
        // too.
        if (!(std::fabs(x) <= host::maxInkValue) || !(std::fabs(y) <= host::maxInkValue)) {
            throw py::value_error(
                where + "point " + std::to_string(i) + ": coordinates " +
                (std::isfinite(x) && std::isfinite(y) ? "beyond 1e7" : "not finite"));
        }
        if (!(p >= 0.0 && p <= host::maxInkValue)) {
            throw py::value_error(where + "point " + std::to_string(i) +
                                  ": pressure must be a finite number from 0 to 1e7");
        }
        stroke->append(static_cast<float>(x), static_cast<float>(y), static_cast<float>(p));
    }
    return stroke;
}

// The first pass notes the first stroke that can only be columns and the first that can only be
// points, so that a conflict can name both. Strokes are numbered from 0 in messages.
std::shared_ptr<const host::ink_document> documentOf(py::handle strokes,
                                                     std::optional<bool> columns,
                                                     const std::string& where) {
    // Text and bytes are sequences to Python, so they are refused by name rather than taken apart
    // character by character. Iterators and generators are no sequences and are refused too.
    if (py::isinstance<py::str>(strokes) || py::isinstance<py::bytes>(strokes) ||
        !PySequence_Check(strokes.ptr())) {
        throw py::type_error(where +
                             "expected a Document, a Quick, Draw! record or a sequence "
                             "of strokes, found " +
                             std::string(py::str(py::type::handle_of(strokes).attr("__name__"))));
    }
    auto sequence = py::reinterpret_borrow<py::sequence>(strokes);
    std::vector<stroke_input> inputs;
    inputs.reserve(sequence.size());
    bool columnsOnly = false, pointsOnly = false;
    std::size_t columnsAt = 0, pointsAt = 0;
    for (std::size_t k = 0; k < sequence.size(); ++k) {
        inputs.push_back(strokeOf(sequence[k], where + "stroke " + std::to_string(k) + ": "));
        const stroke_input& input = inputs.back();
        if (input.canBeColumns() && !input.canBePoints() && !columnsOnly) {
            columnsOnly = true;
            columnsAt = k;
        }
        if (input.canBePoints() && !input.canBeColumns() && !pointsOnly) {
            pointsOnly = true;
            pointsAt = k;
        }
    }
    // With `columns` open, a single stroke of shape (2, 50) makes a (2, 2) stroke beside it
    // columns as well; without such a stroke, the (2, 2) one is read as points.
    bool asColumns = columns.value_or(columnsOnly);
    if (!columns && columnsOnly && pointsOnly) {
        throw py::value_error(where + "stroke " + std::to_string(columnsAt) +
                              " is [xs, ys] columns but stroke " + std::to_string(pointsAt) +
                              " is N x 2 points; give columns=True or False");
    }
    auto document = std::make_shared<host::ink_document>();
    document->strokes.reserve(inputs.size());
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const std::string at = where + "stroke " + std::to_string(k) + ": ";
        // Can fail only when `columns` was given, for example True with a (50, 2) stroke: an open
        // choice has already been checked for conflicts.
        if (asColumns ? !inputs[k].canBeColumns() : !inputs[k].canBePoints()) {
            throw py::value_error(at + "shape " + shapeText(inputs[k].values) + " is not " +
                                  (asColumns ? "[xs, ys] columns" : "N x 2 or N x 3 points"));
        }
        document->strokes.push_back(
            inkStrokeOf(inputs[k], asColumns, static_cast<std::uint32_t>(k), at));
    }
    document->canvas = host::canvasAroundInk(document->strokes);
    return document;
}

}  // namespace

// The first two kinds share the existing document instead of copying it, and `columns` has no
// effect on them. A mapping defaults to columns, so its (2, 2) strokes are read as [xs, ys], where
// the same strokes in a bare sequence would be points.
std::shared_ptr<const host::ink_document> toDocument(py::handle drawing,
                                                     std::optional<bool> columns,
                                                     const std::string& where) {
    if (py::isinstance<document_object>(drawing)) {
        return py::cast<const document_object&>(drawing).document;
    }
    if (py::isinstance<quickdraw_object>(drawing)) {
        return py::cast<const quickdraw_object&>(drawing).record.drawing;
    }
    if (py::isinstance<py::dict>(drawing)) {
        auto mapping = py::reinterpret_borrow<py::dict>(drawing);
        if (!mapping.contains("drawing")) {
            throw py::value_error(where +
                                  "a drawing given as a mapping needs \"drawing\" (a "
                                  "Quick, Draw! record)");
        }
        return documentOf(mapping["drawing"], columns.value_or(true), where);
    }
    return documentOf(drawing, columns, where);
}

void requirePoints(const host::ink_document& document, const std::string& where) {
    for (const auto& stroke : document.strokes) {
        if (!stroke->points()->points().empty()) {
            return;
        }
    }
    throw py::value_error(where + "a drawing without points");
}

}  // namespace zarn::ink::python
