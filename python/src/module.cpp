// The Python bindings: argument checking, the GIL, and Python's exceptions. The drawing itself
// is plain C++ (drawing_context, batch_render); this file only moves between the two.

#include <Python.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include "engines/cpu/cpu_engine.h"
#include "host/formats/format_registry.h"
#include "host/ink_document.h"
#include "python/src/batch_render.h"
#include "python/src/docstrings.h"
#include "python/src/drawing_context.h"
#include "python/src/python_arguments.h"
#include "python/src/python_strokes.h"
#include "python/src/python_types.h"
#include "python/src/quickdraw_records.h"

namespace py = pybind11;
using namespace zarn::ink;
using namespace zarn::ink::python;

namespace {

// Most threads a batch takes: far beyond any machine's cores, it is a mistake.
constexpr long maxThreads = 1024;
// Largest curve sample spacing: a sample a whole image apart is a mistake.
constexpr double maxSampleSpacing = zarn::graphics::cpu::maxSurfaceSide;

// ink_renderer.InkFileError; kept for the life of the process (never released at exit, when the
// interpreter may already be gone).
PyObject* inkFileErrorType = nullptr;

// OSError(code, message, file): Python picks the subclass from the code.
[[noreturn]] void raiseOsError(PyObject* type, int code, const char* message,
                               const std::string& file) {
    PyErr_SetObject(type, py::make_tuple(code, message, file).ptr());
    throw py::error_already_set();
}

[[noreturn]] void raiseInkFileError(const host::ink_file_error& error) {
    py::object exception = py::reinterpret_borrow<py::object>(inkFileErrorType)(error.what());
    exception.attr("file") = error.file();
    exception.attr("place") = error.place();
    PyErr_SetObject(inkFileErrorType, exception.ptr());
    throw py::error_already_set();
}

[[noreturn]] void raise(PyObject* type, const std::string& message) {
    PyErr_SetString(type, message.c_str());
    throw py::error_already_set();
}

// A failure of drawing, as the Python exception it becomes, its message led by `where`.
[[noreturn]] void raiseDrawingFault(std::exception_ptr fault, const std::string& where) {
    try {
        std::rethrow_exception(fault);
    } catch (py::error_already_set&) {
        throw;
    } catch (const std::bad_alloc&) {
        raise(PyExc_MemoryError, where + "out of memory");
    } catch (const frame_error& error) {
        raise(PyExc_ValueError, where + error.what());
    } catch (const std::invalid_argument& error) {
        raise(PyExc_ValueError, where + error.what());
    } catch (const std::length_error& error) {
        raise(PyExc_ValueError, where + error.what());
    } catch (const std::out_of_range& error) {
        raise(PyExc_ValueError, where + error.what());
    } catch (const std::exception& error) {
        raise(PyExc_RuntimeError, where + error.what());
    }
}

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
    if (height < 1 || width < 1 || height > limit || width > limit) {
        raise(PyExc_ValueError, "size (" + std::to_string(height) + ", " + std::to_string(width) +
                                    "): each side must be from 1 to " + std::to_string(limit));
    }
    return {static_cast<std::uint32_t>(height), static_cast<std::uint32_t>(width)};
}

float widthOf(double value, const char* name, bool zeroAllowed) {
    const double limit = zarn::graphics::cpu::maxSurfaceSide;
    if (!std::isfinite(value) || value < 0.0 || (!zeroAllowed && value == 0.0) || value > limit) {
        raise(PyExc_ValueError, std::string(name) + " must be " +
                                    (zeroAllowed ? "from 0" : "greater than 0") + " and at most " +
                                    std::to_string(static_cast<long>(limit)) + " pixels");
    }
    return static_cast<float>(value);
}

// Dot segments: None chooses them by the width drawn (dotSegmentsAuto); otherwise as the host
// kit's configuration accepts them.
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
    if (!std::isfinite(spacing) || !(spacing > 0.0) || spacing > maxSampleSpacing) {
        raise(PyExc_ValueError, "spacing must be greater than 0 and at most " +
                                    std::to_string(static_cast<long>(maxSampleSpacing)) +
                                    " pixels");
    }
    settings.sampleSpacing = static_cast<float>(spacing);
    return settings;
}

// (x, y, width, height), finite, the sides greater than 0 and at most the readers' largest.
std::optional<host::ink_canvas> canvasOf(const py::object& canvas) {
    if (canvas.is_none()) {
        return std::nullopt;
    }
    std::vector<double> sides;
    if (PySequence_Check(canvas.ptr()) && !PyUnicode_Check(canvas.ptr())) {
        for (py::handle side : py::reinterpret_borrow<py::sequence>(canvas)) {
            sides.push_back(realNumberOf(side, "canvas"));
        }
    }
    if (sides.size() != 4 || !(std::fabs(sides[0]) <= host::maxInkValue) ||
        !(std::fabs(sides[1]) <= host::maxInkValue) || !(sides[2] > 0.0) || !(sides[3] > 0.0) ||
        !(sides[2] <= host::maxCanvasSide) || !(sides[3] <= host::maxCanvasSide)) {
        raise(PyExc_ValueError,
              "canvas is (x, y, width, height): finite, the sides greater "
              "than 0 and at most 1e6");
    }
    return host::ink_canvas{static_cast<float>(sides[0]), static_cast<float>(sides[1]),
                            static_cast<float>(sides[2]), static_cast<float>(sides[3]), true};
}

render_request requestOf(py::handle size, const py::object& fit, double margin, double penWidth,
                         double minWidth, bool invert, const std::string& mode,
                         const tessellation_settings& tessellation, const py::object& canvas) {
    render_request request;
    std::tie(request.frame.height, request.frame.width) = sizeOf(size);
    if (PyBool_Check(fit.ptr())) {
        request.frame.fit = fit.ptr() == Py_True;
    } else if (py::isinstance<py::str>(fit) && py::cast<std::string>(fit) == "points") {
        request.frame.byPoints = true;
    } else {
        raise(PyExc_ValueError,
              "fit is True (framed by the strokes drawn), \"points\" (by the "
              "points and pens, faster) or False");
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

// The output array: `out` when given (checked), else a new one of `count` images.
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
    const bool rightShape = array.ndim() == static_cast<py::ssize_t>(shape.size()) &&
                            std::equal(shape.begin(), shape.end(), array.shape());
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

py::array_t<std::uint8_t> render(py::handle drawing, py::handle size, const py::object& fit,
                                 double margin, double penWidth, double minWidth, bool invert,
                                 const std::string& mode, bool smooth,
                                 const py::object& dotSegments, double spacing,
                                 std::optional<bool> columns, const py::object& canvas,
                                 const py::object& out) {
    const render_request request = requestOf(size, fit, margin, penWidth, minWidth, invert, mode,
                                             tessellationOf(smooth, dotSegments, spacing), canvas);
    const auto document = toDocument(drawing, columns, "");
    requirePoints(*document, "");
    py::array_t<std::uint8_t> image = outputOf(request, std::nullopt, out);
    std::uint8_t* pixels = image.mutable_data();
    std::exception_ptr fault;
    {
        py::gil_scoped_release released;
        try {
            context_lease context;
            context->render(*document, request, pixels);
        } catch (...) {
            fault = std::current_exception();
        }
    }
    if (fault) {
        raiseDrawingFault(fault, "");
    }
    return image;
}

py::array_t<std::uint8_t> renderMany(py::handle drawings, py::handle size, long threads,
                                     const py::object& fit, double margin, double penWidth,
                                     double minWidth, bool invert, const std::string& mode,
                                     bool smooth, const py::object& dotSegments, double spacing,
                                     std::optional<bool> columns, const py::object& canvas,
                                     const py::object& out) {
    const render_request request = requestOf(size, fit, margin, penWidth, minWidth, invert, mode,
                                             tessellationOf(smooth, dotSegments, spacing), canvas);
    if (threads < 0 || threads > maxThreads) {
        raise(PyExc_ValueError,
              "threads must be from 0 (every core) to " + std::to_string(maxThreads));
    }
    std::vector<std::shared_ptr<const host::ink_document>> documents;
    if (py::hasattr(drawings, "__len__")) {
        documents.reserve(py::len(drawings));
    }
    for (py::handle drawing : py::iter(drawings)) {
        const std::string where = drawingWhere(documents.size());
        documents.push_back(toDocument(drawing, columns, where));
        requirePoints(*documents.back(), where);
    }
    std::vector<const host::ink_document*> pointers;
    pointers.reserve(documents.size());
    for (const auto& document : documents) {
        pointers.push_back(document.get());
    }
    py::array_t<std::uint8_t> images = outputOf(request, documents.size(), out);
    std::uint8_t* pixels = images.mutable_data();
    batch_result result;
    {
        py::gil_scoped_release released;
        result = renderBatch(pointers, request, static_cast<unsigned>(threads), pixels, [] {
            py::gil_scoped_acquire acquired;
            if (PyErr_CheckSignals() != 0) {
                throw py::error_already_set();
            }
            return true;
        });
    }
    if (result.failure) {
        raiseDrawingFault(result.failure->error, drawingWhere(result.failure->index));
    }
    return images;
}

// Vertices (M x 4 float32: x, y, pressure, edge) and blocks (K x 3 uint32: stroke index, first
// vertex, vertex count) of a drawing tessellated in its own coordinates.
py::tuple tessellate(py::handle drawing, bool smooth, const py::object& dotSegments, double spacing,
                     double penWidth, double minWidth, std::optional<bool> columns) {
    tessellation_settings settings = tessellationOf(smooth, dotSegments, spacing);
    frame_request frame;
    frame.fit = false;
    frame.penWidth = widthOf(penWidth, "pen_width", false);
    frame.minWidth = widthOf(minWidth, "min_width", true);
    const auto document = toDocument(drawing, columns, "");
    std::vector<strip_vertex> vertices;
    std::vector<std::uint32_t> blocks;
    std::exception_ptr fault;
    {
        py::gil_scoped_release released;
        try {
            context_lease context;
            const auto placed = placeStrokes(document->strokes, placement{}, frame);
            if (settings.dotSegments == dotSegmentsAuto) {
                settings.dotSegments = dotSegmentsFor(placed);
            }
            context->strips(placed, settings,
                            [&](std::size_t stroke, std::span<const strip_vertex> strip) {
                                if (vertices.size() + strip.size() > UINT32_MAX) {
                                    throw std::length_error("more than 2^32 - 1 vertices");
                                }
                                blocks.push_back(static_cast<std::uint32_t>(stroke));
                                blocks.push_back(static_cast<std::uint32_t>(vertices.size()));
                                blocks.push_back(static_cast<std::uint32_t>(strip.size()));
                                vertices.insert(vertices.end(), strip.begin(), strip.end());
                            });
        } catch (...) {
            fault = std::current_exception();
        }
    }
    if (fault) {
        raiseDrawingFault(fault, "");
    }
    py::array_t<float> vertexArray({static_cast<py::ssize_t>(vertices.size()), py::ssize_t{4}});
    if (!vertices.empty()) {
        std::memcpy(vertexArray.mutable_data(), vertices.data(),
                    vertices.size() * sizeof(strip_vertex));
    }
    py::array_t<std::uint32_t> blockArray(
        {static_cast<py::ssize_t>(blocks.size() / 3), py::ssize_t{3}});
    if (!blocks.empty()) {
        std::memcpy(blockArray.mutable_data(), blocks.data(), blocks.size() * 4);
    }
    return py::make_tuple(vertexArray, blockArray);
}

// The ids of the strokes of a drawing (tessellated in its own coordinates) that touch the
// rectangle (left, top, right, bottom), sorted.
std::vector<unsigned int> hit(py::handle drawing, py::handle rect, bool smooth,
                              const py::object& dotSegments, double spacing, double penWidth,
                              double minWidth, std::optional<bool> columns) {
    tessellation_settings settings = tessellationOf(smooth, dotSegments, spacing);
    frame_request frame;
    frame.fit = false;
    frame.penWidth = widthOf(penWidth, "pen_width", false);
    frame.minWidth = widthOf(minWidth, "min_width", true);
    std::vector<double> sides;
    if (PySequence_Check(rect.ptr()) && !PyUnicode_Check(rect.ptr())) {
        for (py::handle side : py::reinterpret_borrow<py::sequence>(rect)) {
            sides.push_back(realNumberOf(side, "rect"));
        }
    }
    if (sides.size() != 4 ||
        !std::all_of(sides.begin(), sides.end(), [](double v) { return std::isfinite(v); })) {
        raise(PyExc_ValueError, "rect is (left, top, right, bottom), four finite numbers");
    }
    const host::hit_area area{sides[0], sides[1], sides[2], sides[3]};
    const auto document = toDocument(drawing, columns, "");
    std::map<unsigned int, bool> ids;
    std::exception_ptr fault;
    {
        py::gil_scoped_release released;
        try {
            context_lease context;
            const auto placed = placeStrokes(document->strokes, placement{}, frame);
            if (settings.dotSegments == dotSegmentsAuto) {
                settings.dotSegments = dotSegmentsFor(placed);
            }
            ids = context->strokesIn(placed, settings, area);
        } catch (...) {
            fault = std::current_exception();
        }
    }
    if (fault) {
        raiseDrawingFault(fault, "");
    }
    std::vector<unsigned int> found;
    for (const auto& [id, present] : ids) {
        found.push_back(id);
    }
    return found;
}

host::ink_document readDocument(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const std::string name = path.string();
    if (!fs::exists(path, error)) {
        raiseOsError(PyExc_FileNotFoundError, ENOENT, "No such file or directory", name);
    }
    if (fs::is_directory(path, error)) {
        raiseOsError(PyExc_IsADirectoryError, EISDIR, "Is a directory", name);
    }
    if (!std::ifstream(path, std::ios::binary)) {
        raiseOsError(PyExc_PermissionError, EACCES, "cannot be opened for reading", name);
    }
    try {
        py::gil_scoped_release released;
        return host::readInkFile(path);
    } catch (const host::ink_file_error& fault) {
        raiseInkFileError(fault);
    }
}

py::array_t<float> pointsArray(const host::ink_stroke& stroke, bool times) {
    const std::vector<ink_point>& points = stroke.points()->points();
    const py::ssize_t columns = 3;
    py::array_t<float> array({static_cast<py::ssize_t>(points.size()), columns});
    auto view = array.mutable_unchecked<2>();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto row = static_cast<py::ssize_t>(i);
        view(row, 0) = points[i].x;
        view(row, 1) = points[i].y;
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

// A document as pickle keeps it: per stroke its points as raw ink_point bytes (aux values, such
// as Quick, Draw! times, kept), id, width (None without), colour code and kind; the canvas; the
// warnings and notes.
constexpr int documentStateVersion = 1;

py::tuple documentState(const host::ink_document& document) {
    py::list strokes;
    for (const auto& stroke : document.strokes) {
        const std::vector<ink_point>& points = stroke->points()->points();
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

std::shared_ptr<host::ink_document> documentFromStateOf(const py::tuple& state);

std::shared_ptr<host::ink_document> documentFromState(const py::tuple& state) {
    try {
        return documentFromStateOf(state);
    } catch (const py::cast_error&) {
        raise(PyExc_ValueError, "not the state of an ink_renderer.Document of this version");
    }
}

std::shared_ptr<host::ink_document> documentFromStateOf(const py::tuple& state) {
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
        if (bytes.size() % sizeof(ink_point) != 0) {
            raise(PyExc_ValueError, "a Document stroke's points are not whole points");
        }
        std::vector<ink_point> points(bytes.size() / sizeof(ink_point));
        if (!points.empty()) {
            std::memcpy(points.data(), bytes.data(), bytes.size());
        }
        for (const ink_point& p : points) {
            if (!(std::fabs(p.x) <= host::maxInkValue) || !(std::fabs(p.y) <= host::maxInkValue) ||
                !(p.pressure >= 0.0f && p.pressure <= host::maxInkValue)) {
                raise(PyExc_ValueError, "a Document stroke's point out of range");
            }
        }
        auto stroke = std::make_shared<host::ink_stroke>(
            py::cast<std::uint32_t>(fields[1]),
            std::make_shared<host::ink_point_list>(std::move(points)));
        if (!fields[2].is_none()) {
            const double width = py::cast<double>(fields[2]);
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

// The iterator quickdraw() returns.
struct quickdraw_iterator {
    explicit quickdraw_iterator(const std::filesystem::path& path) : file(path) {}
    quickdraw_file file;
};

}  // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "The ink renderer's drawing core; use the package ink_renderer.";
    inkFileErrorType = PyErr_NewExceptionWithDoc(
        "ink_renderer.InkFileError",
        "An ink file the readers cannot use: the message names the file, the place (LINE, "
        "LINE:COLUMN or an element) and the fault; the attributes file and place hold the first "
        "two.",
        PyExc_ValueError, nullptr);
    if (inkFileErrorType == nullptr) {
        throw py::error_already_set();
    }
    m.attr("InkFileError") = py::reinterpret_borrow<py::object>(inkFileErrorType);
    m.attr("MAX_SIDE") = zarn::graphics::cpu::maxSurfaceSide;

    py::class_<document_object>(m, "Document", docs::document)
        .def(py::init([](py::handle strokes, std::optional<bool> columns) {
                 return document_object{toDocument(strokes, columns, "")};
             }),
             py::arg("strokes"), py::arg("columns") = py::none())
        .def_property_readonly(
            "strokes",
            [](const document_object& self) { return strokeArrays(*self.document, false); })
        .def_property_readonly(
            "widths",
            [](const document_object& self) {
                py::list widths;
                for (const auto& stroke : self.document->strokes) {
                    widths.append(stroke->hasWidth() ? py::object(py::float_(2.0 * stroke->width()))
                                                     : py::object(py::none()));
                }
                return widths;
            })
        .def_property_readonly("colors",
                               [](const document_object& self) {
                                   py::list colors;
                                   for (const auto& stroke : self.document->strokes) {
                                       colors.append(stroke->getColor());
                                   }
                                   return colors;
                               })
        .def_property_readonly("highlighters",
                               [](const document_object& self) {
                                   py::list kinds;
                                   for (const auto& stroke : self.document->strokes) {
                                       kinds.append(stroke->isHighlighter());
                                   }
                                   return kinds;
                               })
        .def_property_readonly("ids",
                               [](const document_object& self) {
                                   py::list ids;
                                   for (const auto& stroke : self.document->strokes) {
                                       ids.append(stroke->getId());
                                   }
                                   return ids;
                               })
        .def_property_readonly("canvas",
                               [](const document_object& self) -> py::object {
                                   const host::ink_canvas& c = self.document->canvas;
                                   if (!c.given) {
                                       return py::none();
                                   }
                                   return py::make_tuple(c.x, c.y, c.width, c.height);
                               })
        .def_property_readonly("warnings",
                               [](const document_object& self) { return self.document->warnings; })
        .def_property_readonly("notes",
                               [](const document_object& self) { return self.document->notes; })
        .def_property_readonly("point_count",
                               [](const document_object& self) {
                                   std::size_t count = 0;
                                   for (const auto& stroke : self.document->strokes) {
                                       count += stroke->points()->points().size();
                                   }
                                   return count;
                               })
        .def("__len__", [](const document_object& self) { return self.document->strokes.size(); })
        .def(py::pickle(
            [](const document_object& self) { return documentState(*self.document); },
            [](const py::tuple& state) { return document_object{documentFromState(state)}; }))
        .def("__repr__", [](const document_object& self) {
            std::size_t points = 0;
            for (const auto& stroke : self.document->strokes) {
                points += stroke->points()->points().size();
            }
            return "<ink_renderer.Document: " + std::to_string(self.document->strokes.size()) +
                   " strokes, " + std::to_string(points) + " points>";
        });

    py::class_<quickdraw_object>(m, "QuickDrawRecord", docs::quickdrawRecord)
        .def_property_readonly("word",
                               [](const quickdraw_object& self) { return self.record.word; })
        .def_property_readonly("countrycode",
                               [](const quickdraw_object& self) { return self.record.countrycode; })
        .def_property_readonly("recognized",
                               [](const quickdraw_object& self) { return self.record.recognized; })
        .def_property_readonly("key_id",
                               [](const quickdraw_object& self) { return self.record.keyId; })
        .def_property_readonly("timestamp",
                               [](const quickdraw_object& self) { return self.record.timestamp; })
        .def_property_readonly("raw",
                               [](const quickdraw_object& self) { return self.record.hasTimes; })
        .def_property_readonly(
            "strokes",
            [](const quickdraw_object& self) {
                py::list strokes;
                for (const auto& stroke : self.record.drawing->strokes) {
                    py::array_t<float> points = pointsArray(*stroke, self.record.hasTimes);
                    if (!self.record.hasTimes) {
                        // x and y only: the file has no pressure
                        points = py::array_t<float>(
                            points[py::make_tuple(py::slice(0, {}, {}), py::slice(0, 2, {}))].attr(
                                "copy")());
                    }
                    strokes.append(points);
                }
                return strokes;
            })
        .def_property_readonly(
            "drawing",
            [](const quickdraw_object& self) { return document_object{self.record.drawing}; })
        .def(py::pickle(
            [](const quickdraw_object& self) {
                const quickdraw_record& r = self.record;
                return py::make_tuple(r.word, r.countrycode, r.keyId, r.timestamp, r.recognized,
                                      r.hasTimes, documentState(*r.drawing));
            },
            [](const py::tuple& state) {
                if (state.size() != 7) {
                    raise(PyExc_ValueError, "not the state of an ink_renderer.QuickDrawRecord");
                }
                quickdraw_object made;
                made.record.word = py::cast<std::string>(state[0]);
                made.record.countrycode = py::cast<std::string>(state[1]);
                made.record.keyId = py::cast<std::string>(state[2]);
                made.record.timestamp = py::cast<std::string>(state[3]);
                made.record.recognized = py::cast<std::optional<bool>>(state[4]);
                made.record.hasTimes = py::cast<bool>(state[5]);
                made.record.drawing = documentFromState(py::cast<py::tuple>(state[6]));
                return made;
            }))
        .def("__repr__", [](const quickdraw_object& self) {
            return "<ink_renderer.QuickDrawRecord " + self.record.word + " " + self.record.keyId +
                   ": " + std::to_string(self.record.drawing->strokes.size()) + " strokes>";
        });

    py::class_<quickdraw_iterator>(m, "QuickDrawReader", docs::quickdrawReader)
        .def("__iter__", [](py::object self) { return self; })
        .def("__next__",
             [](quickdraw_iterator& self) {
                 std::optional<quickdraw_record> record;
                 try {
                     record = self.file.next();
                 } catch (const host::ink_file_error& fault) {
                     raiseInkFileError(fault);
                 }
                 if (!record) {
                     throw py::stop_iteration();
                 }
                 return quickdraw_object{std::move(*record)};
             })
        .def_property_readonly(
            "line", [](const quickdraw_iterator& self) { return self.file.lineNumber(); });

    m.def(
        "read",
        [](const std::filesystem::path& path) {
            return document_object{std::make_shared<const host::ink_document>(readDocument(path))};
        },
        docs::read, py::arg("path"));
    m.def(
        "quickdraw",
        [](const std::filesystem::path& path) {
            try {
                return std::make_unique<quickdraw_iterator>(path);
            } catch (const host::ink_file_error& fault) {
                if (!std::filesystem::exists(path)) {
                    raiseOsError(PyExc_FileNotFoundError, ENOENT, "No such file or directory",
                                 path.string());
                }
                raiseInkFileError(fault);
            }
        },
        docs::quickdraw, py::arg("path"));
    m.def("render", &render, docs::render, py::arg("drawing"),
          py::arg("size") = py::make_tuple(256, 256), py::kw_only(), py::arg("fit") = true,
          py::arg("margin") = 2.0, py::arg("pen_width") = 2.0, py::arg("min_width") = 1.0,
          py::arg("invert") = false, py::arg("mode") = "L", py::arg("smooth") = true,
          py::arg("dot_segments") = py::none(), py::arg("spacing") = 1.0,
          py::arg("columns") = py::none(), py::arg("canvas") = py::none(),
          py::arg("out") = py::none());
    m.def("render_many", &renderMany, docs::renderMany, py::arg("drawings"),
          py::arg("size") = py::make_tuple(256, 256), py::kw_only(), py::arg("threads") = 0,
          py::arg("fit") = true, py::arg("margin") = 2.0, py::arg("pen_width") = 2.0,
          py::arg("min_width") = 1.0, py::arg("invert") = false, py::arg("mode") = "L",
          py::arg("smooth") = true, py::arg("dot_segments") = py::none(), py::arg("spacing") = 1.0,
          py::arg("columns") = py::none(), py::arg("canvas") = py::none(),
          py::arg("out") = py::none());
    m.def("tessellate", &tessellate, docs::tessellate, py::arg("drawing"), py::kw_only(),
          py::arg("smooth") = true, py::arg("dot_segments") = py::none(), py::arg("spacing") = 1.0,
          py::arg("pen_width") = 2.0, py::arg("min_width") = 0.0, py::arg("columns") = py::none());
    m.def("hit", &hit, docs::hit, py::arg("drawing"), py::arg("rect"), py::kw_only(),
          py::arg("smooth") = true, py::arg("dot_segments") = py::none(), py::arg("spacing") = 1.0,
          py::arg("pen_width") = 2.0, py::arg("min_width") = 0.0, py::arg("columns") = py::none());
    m.def("available_threads", &availableThreads, docs::availableThreads);
}
