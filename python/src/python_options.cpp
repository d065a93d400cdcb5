/*
 * Checks the arguments given from Python and builds from them the plain C++ values the drawing
 * code works with. requestOf gathers most of the checks into one render_request, taking the
 * settings that tessellationOf has already made; outputOf then needs the finished request, because
 * the array's shape follows from its frame and format. Ranges are checked on the wide types, long
 * and double, before narrowing to 32 bits, and a bad value ends the call with a Python exception.
 */
#include "python/src/python_options.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engines/cpu/cpu_engine.h"
#include "host/ink_configuration.h"
#include "python/src/python_arguments.h"
#include "python/src/python_errors.h"

namespace zarn::ink::python {

namespace py = pybind11;

namespace {

// Largest curve sample spacing: a sample a whole image apart is a mistake.
constexpr double maxSampleSpacing = zarn::graphics::cpu::maxSurfaceSide;

}  // namespace

// Returns height first, as NumPy shapes do: 28 gives (28, 28), and (32, 64) is 32 rows of 64
// pixels. A bool passes Python's index check, so it is excluded by name and ends in the TypeError
// below; a str is likewise excluded because it counts as a sequence.
std::pair<std::uint32_t, std::uint32_t> sizeOf(py::handle size) {
    long height = 0, width = 0;
    if (PyIndex_Check(size.ptr()) && !PyBool_Check(size.ptr())) {
        height = width = wholeNumberOf(size, "size");
    } else {
        if (!PySequence_Check(size.ptr()) || PyUnicode_Check(size.ptr())) {
            throw py::type_error("size must be a whole number or (height, width), not " +
                                 std::string(py::str(py::type::handle_of(size).attr("__name__"))));
        }
        if (py::len(size) != 2) {
            raise(PyExc_ValueError, "size is (height, width) or one side for a square");
        }
        auto sides = py::reinterpret_borrow<py::sequence>(size);
        height = wholeNumberOf(sides[0], "size's height");
        width = wholeNumberOf(sides[1], "size's width");
    }
    const long limit = zarn::graphics::cpu::maxSurfaceSide;
    // Must come before the casts: a side of -1 would otherwise wrap to 4294967295.
    if (height < 1 || width < 1 || height > limit || width > limit) {
        raise(PyExc_ValueError, "size (" + std::to_string(height) + ", " + std::to_string(width) +
                                    "): each side must be from 1 to " + std::to_string(limit));
    }
    return {static_cast<std::uint32_t>(height), static_cast<std::uint32_t>(width)};
}

// `name` is the Python argument's name, used to start the message. Zero passes only with
// zeroAllowed: requestOf allows it for margin and min_width but not for pen_width.
float widthOf(double value, const char* name, bool zeroAllowed) {
    const double limit = zarn::graphics::cpu::maxSurfaceSide;
    if (!std::isfinite(value) || value < 0.0 || (!zeroAllowed && value == 0.0) || value > limit) {
        raise(PyExc_ValueError, std::string(name) + " must be " +
                                    (zeroAllowed ? "from 0" : "greater than 0") + " and at most " +
                                    std::to_string(static_cast<long>(limit)) + " pixels");
    }
    return static_cast<float>(value);
}

tessellation_settings tessellationOf(bool smooth, const py::object& dotSegments, double spacing) {
    tessellation_settings settings;
    settings.smooth = smooth;
    if (dotSegments.is_none()) {
        settings.dotSegments = dotSegmentsAuto;
    } else {
        const long count = wholeNumberOf(dotSegments, "dot_segments");
        if (count < 1 || count > static_cast<long>(host::ink_configuration::maxDotSegmentCount)) {
            raise(PyExc_ValueError,
                  "dot_segments must be None or from 1 to " +
                      std::to_string(host::ink_configuration::maxDotSegmentCount));
        }
        settings.dotSegments = static_cast<std::uint32_t>(count);
    }
    // The finite check also turns away NaN, which no range comparison could be relied on to order.
    if (!std::isfinite(spacing) || !(spacing > 0.0) || spacing > maxSampleSpacing) {
        raise(PyExc_ValueError, "spacing must be greater than 0 and at most " +
                                    std::to_string(static_cast<long>(maxSampleSpacing)) +
                                    " pixels");
    }
    settings.sampleSpacing = static_cast<float>(spacing);
    return settings;
}

// Separates two kinds of fault: a value of the wrong kind or length gives nullopt, so that the
// caller can word the message, while a bad element raises from realNumberOf, named by `what`.
// Ranges are left to the caller.
std::optional<std::array<double, 4>> fourNumbersOf(py::handle value, const std::string& what) {
    if (!PySequence_Check(value.ptr()) || PyUnicode_Check(value.ptr()) || py::len(value) != 4) {
        return std::nullopt;
    }
    std::array<double, 4> numbers{};
    auto sequence = py::reinterpret_borrow<py::sequence>(value);
    for (std::size_t i = 0; i < 4; ++i) {
        numbers[i] = realNumberOf(sequence[i], what);
    }
    return numbers;
}

std::optional<host::ink_canvas> canvasOf(const py::object& canvas) {
    if (canvas.is_none()) {
        return std::nullopt;
    }
    const auto sides = fourNumbersOf(canvas, "canvas");
    // `!sides` comes first because the later terms dereference it. The comparisons are written as
    // negated passes so that NaN fails: for (0, 0, 256, nan), nan > 0.0 is false, its negation
    // true, and the canvas is refused.
    if (!sides || !(std::fabs((*sides)[0]) <= host::maxInkValue) ||
        !(std::fabs((*sides)[1]) <= host::maxInkValue) || !((*sides)[2] > 0.0) ||
        !((*sides)[3] > 0.0) || !((*sides)[2] <= host::maxCanvasSide) ||
        !((*sides)[3] <= host::maxCanvasSide)) {
        raise(PyExc_ValueError,
              "canvas is (x, y, width, height): finite, the sides greater "
              "than 0 and at most 1e6");
    }
    return host::ink_canvas{static_cast<float>((*sides)[0]), static_cast<float>((*sides)[1]),
                            static_cast<float>((*sides)[2]), static_cast<float>((*sides)[3]), true};
}

// Arguments are checked in the order below, so with several bad ones the first reached is
// reported. Without a canvas the request's canvas stays empty.
render_request requestOf(py::handle size, const py::object& fit, double margin, double penWidth,
                         double minWidth, bool invert, const std::string& mode,
                         const tessellation_settings& tessellation, const py::object& canvas) {
    render_request request;
    std::tie(request.frame.height, request.frame.width) = sizeOf(size);
    // Only Python's own True and False count here; 1 or 0 falls through to the error. The two
    // names set a flag of their own and leave frame.fit at its default.
    if (PyBool_Check(fit.ptr())) {
        request.frame.fit = fit.ptr() == Py_True;
    } else if (py::isinstance<py::str>(fit) && py::cast<std::string>(fit) == "points") {
        request.frame.byPoints = true;
    } else if (py::isinstance<py::str>(fit) && py::cast<std::string>(fit) == "inkr") {
        request.frame.asInkr = true;
    } else {
        raise(PyExc_ValueError,
              "fit is True (framed by the strokes drawn), \"points\" (by the "
              "points and pens), \"inkr\" (by the strokes drawn, as inkr frames) or False");
    }
    request.frame.margin = widthOf(margin, "margin", true);
    request.frame.penWidth = widthOf(penWidth, "pen_width", false);
    request.frame.minWidth = widthOf(minWidth, "min_width", true);
    if (mode == "L") {
        request.format = pixel_format::grey;
    } else if (mode == "RGBA") {
        request.format = pixel_format::rgba;
        if (invert) {
            raise(PyExc_ValueError, "invert applies to mode \"L\" only");
        }
    } else {
        raise(PyExc_ValueError, "mode must be \"L\" (grey) or \"RGBA\", not \"" + mode + "\"");
    }
    request.invert = invert;
    request.tessellation = tessellation;
    request.frame.canvas = canvasOf(canvas);
    return request;
}

// The shape is built from the outside in: count, height, width, then 4 channels for RGBA. Five
// RGBA images of 32 x 64 need (5, 32, 64, 4); one grey image needs (32, 64). A new array's bytes
// are not set here, so the caller has to write all of them.
py::array_t<std::uint8_t> outputOf(const render_request& request, std::optional<std::size_t> count,
                                   const py::object& out) {
    std::vector<py::ssize_t> shape;
    if (count) {
        shape.push_back(static_cast<py::ssize_t>(*count));
    }
    shape.push_back(request.frame.height);
    shape.push_back(request.frame.width);
    if (request.format == pixel_format::rgba) {
        shape.push_back(4);
    }
    if (out.is_none()) {
        return py::array_t<std::uint8_t>(shape);
    }
    if (!py::isinstance<py::array>(out)) {
        raise(PyExc_TypeError, "out must be a NumPy array");
    }
    auto array = py::reinterpret_borrow<py::array>(out);
    // The dimension count is compared first, so that std::equal never reads past the end of the
    // array's shape.
    const bool rightShape = array.ndim() == static_cast<py::ssize_t>(shape.size()) &&
                            std::equal(shape.begin(), shape.end(), array.shape());
    // Nothing is converted or copied to fit, since the results must land in the caller's own
    // memory. A slice with a step, such as every second column, therefore fails as not contiguous.
    if (!array.dtype().is(py::dtype::of<std::uint8_t>()) || !rightShape ||
        !(array.flags() & py::array::c_style) || !array.writeable()) {
        std::string wanted;
        for (py::ssize_t side : shape) {
            wanted += (wanted.empty() ? "" : ", ") + std::to_string(side);
        }
        raise(PyExc_ValueError,
              "out must be a writable, C-contiguous uint8 array of shape (" + wanted + ")");
    }
    return py::reinterpret_borrow<py::array_t<std::uint8_t>>(out);
}

std::string drawingWhere(std::size_t index) {
    return "drawing " + std::to_string(index) + ": ";
}

}  // namespace zarn::ink::python
