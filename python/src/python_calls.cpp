/*
 * Carries out the module's calls: drawing to images, returning tessellated strips, finding strokes
 * in a rectangle and reading ink files. The drawing calls check options and turn Python drawings
 * into ink_documents while holding the GIL, release it for the drawing itself, and build the
 * Python result once it is held again. A drawing failure is carried out of the released part as a
 * value and raised afterwards, since setting a Python error needs the GIL. tessellate and hit
 * share one way of placing strokes unscaled, while render and renderMany share the request and
 * output checks.
 */
#include "python/src/python_calls.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "host/formats/format_registry.h"
#include "host/strip_hit_test.h"
#include "python/src/batch_render.h"
#include "python/src/drawing_context.h"
#include "python/src/python_arguments.h"
#include "python/src/python_errors.h"
#include "python/src/python_options.h"
#include "python/src/python_strokes.h"

namespace zarn::ink::python {

namespace {

// How tessellate and hit take a drawing: in its own coordinates, unscaled.
struct own_coordinates {
    tessellation_settings settings;
    frame_request frame;
};

// Called before the drawing is converted, so a bad option fails without the cost of reading the
// strokes.
own_coordinates ownCoordinatesOf(bool smooth, const py::object& dotSegments, double spacing,
                                 double penWidth, double minWidth) {
    own_coordinates own;
    own.settings = tessellationOf(smooth, dotSegments, spacing);
    own.frame.fit = false;
    own.frame.penWidth = widthOf(penWidth, "pen_width", false);
    own.frame.minWidth = widthOf(minWidth, "min_width", true);
    return own;
}

// The strokes placed as they are (widths decided, taps made dots), with the dot segments
// chosen for them when left to the width drawn.
std::vector<std::shared_ptr<host::ink_stroke>> placedAsGiven(const host::ink_document& document,
                                                             own_coordinates& own) {
    auto placed = placeStrokes(document.strokes, placement{}, own.frame);
    // Has to follow placement, since dotSegmentsFor looks at the placed strokes, whose widths are
    // decided by then. The choice is written into own, so callers must pass own.settings on only
    // after this call; a number given by the caller is left alone.
    if (own.settings.dotSegments == dotSegmentsAuto) {
        own.settings.dotSegments = dotSegmentsFor(placed);
    }
    return placed;
}

}  // namespace

py::array_t<std::uint8_t> render(py::handle drawing, py::handle size, const py::object& fit,
                                 double margin, double penWidth, double minWidth, bool invert,
                                 const std::string& mode, bool smooth,
                                 const py::object& dotSegments, std::optional<double> spacing,
                                 std::optional<bool> columns, const py::object& canvas,
                                 const py::object& out) {
    const render_request request = requestOf(
        size, fit, margin, penWidth, minWidth, invert, mode,
        tessellationOf(smooth, dotSegments, spacing.value_or(imageSampleSpacing)), canvas);
    const auto document = toDocument(drawing, columns, "");
    requirePoints(*document, "");
    py::array_t<std::uint8_t> image = outputOf(request, std::nullopt, out);
    // The pointer is taken while the GIL is held, as mutable_data checks that the array is
    // writeable. image keeps the memory alive while it is filled without the GIL.
    std::uint8_t* pixels = image.mutable_data();
    std::exception_ptr fault;
    {
        // No Python object may be touched until the closing brace, where the GIL is taken back.
        py::gil_scoped_release released;
        try {
            // Leased inside the try, so a failure to get a context is caught too, and the lease
            // ends before the GIL is taken back.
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
                                     bool smooth, const py::object& dotSegments,
                                     std::optional<double> spacing, std::optional<bool> columns,
                                     const py::object& canvas, const py::object& out) {
    const render_request request = requestOf(
        size, fit, margin, penWidth, minWidth, invert, mode,
        tessellationOf(smooth, dotSegments, spacing.value_or(imageSampleSpacing)), canvas);
    // Refused before any drawing is read. A negative count would also become huge in the cast to
    // unsigned below: -1 would be 4294967295.
    if (threads < 0 || threads > maxThreads) {
        raise(PyExc_ValueError,
              "threads must be from 0 (every core) to " + std::to_string(maxThreads));
    }
    std::vector<std::shared_ptr<const host::ink_document>> documents;
    // The length only serves to reserve space; a generator has none and is read all the same.
    if (py::hasattr(drawings, "__len__")) {
        documents.reserve(py::len(drawings));
    }
    for (py::handle drawing : py::iter(drawings)) {
        // Reading a long list of Python strokes holds the GIL for seconds: Ctrl-C must still stop
        // it (the check costs some 10 ns).
        if (documents.size() % 256 == 255 && PyErr_CheckSignals() != 0) {
            // The signal handler has already set the Python exception, usually KeyboardInterrupt,
            // and this passes it on. The first check comes before the drawing at index 255, the
            // next before 511.
            throw py::error_already_set();
        }
        // The size before the push is the index of the drawing being read, so an error names its
        // position, counting from 0.
        const std::string where = drawingWhere(documents.size());
        documents.push_back(toDocument(drawing, columns, where));
        requirePoints(*documents.back(), where);
    }
    // Borrowed pointers: documents owns the drawings and must stay unchanged until renderBatch
    // returns.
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
            // renderBatch runs without the GIL, and PyErr_CheckSignals needs it, so it is taken
            // just for the check. Python runs signal handlers only in its main thread, so a call
            // from another thread finds nothing here.
            py::gil_scoped_acquire acquired;
            if (PyErr_CheckSignals() != 0) {
                throw py::error_already_set();
            }
            return true;
        });
    }
    if (result.failure) {
        // The index kept with the failure lets the message name the drawing at fault.
        raiseDrawingFault(result.failure->error, drawingWhere(result.failure->index));
    }
    return images;
}

py::tuple tessellate(py::handle drawing, bool smooth, const py::object& dotSegments, double spacing,
                     double penWidth, double minWidth, std::optional<bool> columns) {
    own_coordinates own = ownCoordinatesOf(smooth, dotSegments, spacing, penWidth, minWidth);
    const auto document = toDocument(drawing, columns, "");
    // Plain vectors, because NumPy arrays cannot be made without the GIL. vertices holds the
    // strips end to end; blocks holds stroke index, first vertex and vertex count for each. Strips
    // of 4 and 6 vertices from strokes 0 and 1 give 0, 0, 4, 1, 4, 6.
    std::vector<strip_vertex> vertices;
    std::vector<std::uint32_t> blocks;
    std::exception_ptr fault;
    {
        py::gil_scoped_release released;
        try {
            context_lease context;
            const auto placed = placedAsGiven(*document, own);
            context->strips(placed, own.settings,
                            [&](std::size_t stroke, std::span<const strip_vertex> strip) {
                                // Starts and counts are stored in 32 bits. The test comes before
                                // anything is appended, so no block is left without its vertices.
                                if (vertices.size() + strip.size() > UINT32_MAX) {
                                    throw std::length_error("more than 2^32 - 1 vertices");
                                }
                                blocks.push_back(static_cast<std::uint32_t>(stroke));
                                // Taken before the insert below, so it is the index of this
                                // strip's first vertex.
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
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    // The result is then an array of shape (0, 4). Otherwise one copy is enough, as a strip_vertex
    // is exactly four floats.
    if (!vertices.empty()) {
        std::memcpy(vertexArray.mutable_data(), vertices.data(),
                    vertices.size() * sizeof(strip_vertex));
    }
    // Every three numbers make a row, so the 6 numbers of two strips give shape (2, 3).
    py::array_t<std::uint32_t> blockArray(
        {static_cast<py::ssize_t>(blocks.size() / 3), py::ssize_t{3}});
    if (!blocks.empty()) {
        std::memcpy(blockArray.mutable_data(), blocks.data(), blocks.size() * 4);
    }
    return py::make_tuple(vertexArray, blockArray);
}

std::vector<unsigned int> hit(py::handle drawing, py::handle rect, bool smooth,
                              const py::object& dotSegments, double spacing, double penWidth,
                              double minWidth, std::optional<bool> columns) {
    own_coordinates own = ownCoordinatesOf(smooth, dotSegments, spacing, penWidth, minWidth);
    const auto sides = fourNumbersOf(rect, "rect");
    // A rect that is not four numbers and one holding NaN or infinity get the same message.
    if (!sides ||
        !std::all_of(sides->begin(), sides->end(), [](double v) { return std::isfinite(v); })) {
        raise(PyExc_ValueError, "rect is (left, top, right, bottom), four finite numbers");
    }
    const host::hit_area area{(*sides)[0], (*sides)[1], (*sides)[2], (*sides)[3]};
    const auto document = toDocument(drawing, columns, "");
    std::map<unsigned int, bool> ids;
    std::exception_ptr fault;
    {
        py::gil_scoped_release released;
        try {
            context_lease context;
            const auto placed = placedAsGiven(*document, own);
            ids = context->strokesIn(placed, own.settings, area);
        } catch (...) {
            fault = std::current_exception();
        }
    }
    if (fault) {
        raiseDrawingFault(fault, "");
    }
    std::vector<unsigned int> found;
    // Only the keys are used. The map holds an id once and in order, so the list is ascending and
    // without repeats, even when strokes share an id.
    for (const auto& [id, present] : ids) {
        found.push_back(id);
    }
    return found;
}

host::ink_document readDocument(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    // With an error_code, exists and is_directory return false instead of throwing, so a path that
    // cannot be looked up is reported as missing.
    std::error_code error;
    const std::string name = path.string();
    if (!fs::exists(path, error)) {
        raiseOsError(PyExc_FileNotFoundError, ENOENT, "No such file or directory", name);
    }
    // Comes before the trial opening, because on Linux opening a directory for reading can
    // succeed.
    if (fs::is_directory(path, error)) {
        raiseOsError(PyExc_IsADirectoryError, EISDIR, "Is a directory", name);
    }
    // The temporary stream only tests that the file opens, and closes at once.
    if (!std::ifstream(path, std::ios::binary)) {
        raiseOsError(PyExc_PermissionError, EACCES, "cannot be opened for reading", name);
    }
    try {
        // Inside the try on purpose: unwinding destroys released before the handler runs, so the
        // GIL is held again when raiseInkFileError sets the Python error.
        py::gil_scoped_release released;
        return host::readInkFile(path);
    } catch (const host::ink_file_error& fault) {
        raiseInkFileError(fault);
    }
}

}  // namespace zarn::ink::python
